// Regression tests of the UI widgets: faults found after they were built, run under AddressSanitizer too.
#include "gx/actions/transitions.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/platform/linux/input_replay_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scene/scene.h"
#include "gx/ui/edit_box.h"
#include "tests/support/base/log_capture.h"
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

// A scripted text-typed line longer than the edit box's maximum length was logged as "no edit box is being edited":
// each text the replay cannot hand over is dropped with a line that names its own cause, and text taken logs nothing.
TEST(Regression, Issue181_ScriptedTextABoxDoesNotTakeIsLoggedWithItsCause)
{
    test::ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    Scene* scene = Scene::create();
    screen.run(scene);
    const struct
    {
        const char* what;
        bool editing;
        int maxLength;
        const char* typedBefore;
        const char* line;
        const char* logged;  // null: nothing is logged
        const char* holds;
    } cases[] = {
        {"no box is being edited", false, -1, "", "0 text-typed Ada Lovelace",
         "InputReplay: no edit box is being edited at frame 0; the scripted text is dropped", ""},
        {"text within the maximum length", true, 12, "", "0 text-typed Ada Lovelace", nullptr, "Ada Lovelace"},
        {"text past the maximum length", true, 5, "", "0 text-typed Ada Lovelace",
         "InputReplay: line 1: the edit box being edited refuses the typed text: with it the box would hold 12 "
         "characters (UTF-16 units), more than its maximum length; the scripted text is dropped",
         ""},
        {"text that is not UTF-8", true, -1, "", "0 text-typed Ada \xFF",
         "InputReplay: line 1: the typed text is not UTF-8; it is dropped", ""},
        {"a line break past a multi-line box's maximum length", true, 3, "abc", "0 text-return",
         "InputReplay: line 1: the edit box being edited refuses the line break: with it the box would hold 4 "
         "characters (UTF-16 units), more than its maximum length; the scripted text is dropped",
         "abc"},
        {"a line break within it", true, 4, "abc", "0 text-return", nullptr, "abc\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EditBox* box = EditBox::create(Size(200.0f, 40.0f), "");
        box->setPosition(Vec2(240.0f, 160.0f));
        box->setMaxLength(c.maxLength);
        scene->addChild(box);
        screen.drawFrame();
        if (c.editing) {
            box->openKeyboard();
            ASSERT_TRUE(StandInControl::typeEditBoxText(c.typedBefore));
        }
        InputReplay replay;
        ASSERT_TRUE(replay.load(c.line, "script"));
        test::LogCapture log;
        replay.deliver(0);
        const std::string text = log.text();
        if (c.logged) {
            EXPECT_NE(text.find(c.logged), std::string::npos) << text;
            EXPECT_EQ(text.find("InputReplay: "), text.rfind("InputReplay: ")) << "one line\n" << text;
        } else {
            EXPECT_EQ(text.find("InputReplay: "), std::string::npos) << text;
        }
        EXPECT_STREQ(box->getText(), c.holds);
        StandInControl::tapOutsideEditBox();
        box->removeFromParent();
        screen.drawFrame();
    }
}

} // namespace
} // namespace gx::ui
