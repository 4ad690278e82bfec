// Regression tests of the UI widgets: faults found after they were built, run under AddressSanitizer too.
#include "gx/actions/transitions.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scene/scene.h"
#include "gx/ui/edit_box.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gx::ui {
namespace {

// A box being edited when its scene was replaced through a transition kept the keyboard while the transition ran:
// typed text reached it and its handler from a scene on its way out. A box leaving the running scene now ends its
// editing as one removed from its parent does.
TEST(Regression, Issue169_AnEditBoxWhoseSceneIsReplacedEndsItsEditing)
{
    const struct
    {
        const char* what;
        std::function<Scene*(Scene*)> next;
    } cases[] = {
        {"replaced", [](Scene* scene) { return scene; }},
        {"replaced through a transition",
         [](Scene* scene) -> Scene* { return TransitionFade::create(0.5f, scene); }},
        {"pushed over through a transition",
         [](Scene* scene) -> Scene* { return TransitionSlideInR::create(0.5f, scene); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::ScreenDirector screen(480.0f, 320.0f);
        GX_REQUIRE_GL(screen.isValid());
        test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
        Director* director = screen.director();
        Scene* scene = Scene::create();
        screen.run(scene);
        EditBox* box = EditBox::create(Size(200.0f, 40.0f), "");
        box->setPosition(Vec2(240.0f, 160.0f));
        scene->addChild(box);
        box->registerScriptEditBoxHandler(7);
        screen.drawFrame();
        box->openKeyboard();
        ASSERT_TRUE(StandInControl::typeEditBoxText("a"));

        if (std::string(c.what).rfind("pushed", 0) == 0)
            director->pushScene(c.next(Scene::create()));
        else
            director->replaceScene(c.next(Scene::create()));
        screen.drawFrame();
        EXPECT_EQ(nullptr, StandInControl::getEditingTextView()) << "the keyboard is closed";
        EXPECT_FALSE(StandInControl::typeEditBoxText("b"));
        std::vector<std::string> names;
        for (const auto& event : engine->commonEvents)
            names.push_back(event.name);
        EXPECT_EQ((std::vector<std::string>{"began", "changed", "ended", "return"}), names);
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
}

} // namespace
} // namespace gx::ui
