// The director's scene stack: switches with and without transitions, pops, purge and restart.
#include "gx/director/director.h"

#include "gx/actions/action_manager.h"
#include "gx/actions/transition_scene.h"
#include "gx/files/file_utils.h"
#include "gx/base/script_event.h"
#include "tests/support/director_test_support.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace gx::test {
namespace {

class CountingActionManager : public ActionManager
{
public:
    void update(float dt) override
    {
        ++updates;
        ActionManager::update(dt);
    }
    int updates = 0;
};

class DirectorScenes : public DirectorTest
{
protected:
    LoggingScene* scene(const std::string& name) { return m_script.scene(name); }

    // Runs a script of words: "run A", "push A", "replace A", "pop", "popTo N", "popToRoot", "frame".
    void perform(const std::string& script) { m_script.perform(script); }

    // The log without the view's calls.
    CallLog lifeCycle() const
    {
        CallLog calls;
        for (const std::string& entry : m_log)
            if (entry.rfind("view.", 0) != 0)
                calls.push_back(entry);
        return calls;
    }

    SceneScript m_script{&m_log};
};

// A scene the frame lets go is destroyed when the frame's turn ends, after the scene that replaces it entered.
TEST_F(DirectorScenes, SwitchesScenesWithTheirLifeCycleCalls)
{
    struct Case
    {
        const char* script;
        CallLog log;
        const char* running;
        // Reference counts of scenes still alive at the end.
        std::map<std::string, unsigned int> counts;
    };
    const Case cases[] = {
        {"run A frame", {"A.onEnter", "A.onEnterTransitionDidFinish"}, "A", {{"A", 2}}},
        {"run A frame push B frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish"},
         "B",
         {{"A", 1}, {"B", 2}}},
        {"run A frame push B frame pop frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish", "B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "A.onEnter",
          "A.onEnterTransitionDidFinish", "B.destroyed"},
         "A",
         {{"A", 2}}},
        {"run A frame replace B frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "A.cleanup",
          "B.onEnter", "B.onEnterTransitionDidFinish", "A.destroyed"},
         "B",
         {{"B", 2}}},
        // The pending scene is dropped unentered (its last reference was the frame's autorelease); the running one
        // stays on the stack under the scene that replaced the pushed one, so it is not cleaned.
        {"run A frame push B replace C frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "B.cleanup", "A.onExitTransitionDidStart", "A.onExit",
          "C.onEnter", "C.onEnterTransitionDidFinish", "B.destroyed"},
         "C",
         {{"A", 1}, {"C", 2}}},
        {"run A frame push B replace B frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish"},
         "B",
         {{"A", 1}, {"B", 2}}},
        // The scenes between go at once; the running one leaves at the switch, as a popped one does.
        {"run A frame push B frame push C frame popToRoot frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "A.onExit", "B.onEnter",
          "B.onEnterTransitionDidFinish", "B.onExitTransitionDidStart", "B.onExit", "C.onEnter",
          "C.onEnterTransitionDidFinish", "B.cleanup", "B.destroyed", "C.onExitTransitionDidStart", "C.onExit",
          "C.cleanup", "A.onEnter", "A.onEnterTransitionDidFinish", "C.destroyed"},
         "A",
         {{"A", 2}}},
        {"run A frame popTo 5 frame", {"A.onEnter", "A.onEnterTransitionDidFinish"}, "A", {{"A", 2}}},
        {"run A frame popTo 0 frame", {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExit", "A.cleanup",
                                        "A.destroyed"},
         "",
         {}},
        {"run A frame popTo 0 frame run B frame",
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExit", "A.cleanup", "A.destroyed", "B.onEnter",
          "B.onEnterTransitionDidFinish"},
         "B",
         {{"B", 2}}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        freshDirector();
        installView();
        m_script.clear();
        m_log.clear();

        perform(c.script);

        EXPECT_EQ(lifeCycle(), c.log);
        Scene* running = m_director->getRunningScene();
        EXPECT_EQ(running, *c.running ? scene(c.running) : nullptr);
        for (const auto& [name, count] : c.counts)
            EXPECT_EQ(scene(name)->getReferenceCount(), count) << name;
    }
}

TEST_F(DirectorScenes, LevelZeroKeepsDrawingWithoutAScene)
{
    installView();
    perform("run A frame popTo 0");
    const unsigned int drawn = m_director->getTotalFrames();
    m_log.clear();
    m_director->setDirtyDraw();
    perform("frame");
    EXPECT_EQ(m_director->getTotalFrames(), drawn + 1);
    EXPECT_EQ(m_director->getRunningScene(), nullptr);
    EXPECT_EQ(m_exits, 0);
    EXPECT_EQ(m_log, (CallLog{"view.pollEvents", "view.swapBuffers"}));
}

TEST_F(DirectorScenes, TransitionHandsOverWithoutEnteringTwice)
{
    installView();
    perform("run A frame");
    TransitionScene* transition = TransitionScene::create(0.5f, scene("B"));
    ASSERT_NE(transition, nullptr);
    m_director->replaceScene(transition);
    perform("frame");
    EXPECT_EQ(lifeCycle(), (CallLog{"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "B.onEnter"}));
    EXPECT_FALSE(m_director->getEventDispatcher()->isEnabled());

    m_log.clear();
    transition->finish();
    for (int i = 0; i < 100 && m_director->getRunningScene() != scene("B"); ++i)
        perform("frame");

    EXPECT_EQ(lifeCycle(), (CallLog{"A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup", "A.destroyed"}));
    EXPECT_EQ(m_director->getRunningScene(), scene("B"));
    EXPECT_EQ(scene("B")->getReferenceCount(), 2u);
    EXPECT_TRUE(m_director->getEventDispatcher()->isEnabled());
}

TEST_F(DirectorScenes, PoppingTheLastSceneEndsTheProcessAtTheNextFrame)
{
    LoggingGLView* view = installView();
    view->retain();
    FileUtils::getInstance()->setSearchPaths({"/launch/"});
    perform("run A frame pop");
    EXPECT_EQ(m_exits, 0);
    m_log.clear();

    perform("frame");

    EXPECT_EQ(m_exits, 1);
    EXPECT_EQ(m_log, (CallLog{"A.onExit", "A.cleanup", "A.destroyed", "view.end"}));
    // The view's end gave back the director's reference; only ours is left.
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
    // The purge ends the file set-up with the process.
    EXPECT_EQ(FileUtils::getInstance()->getOriginalSearchPaths(), std::vector<std::string>());
}

// A scene made while the purge runs (here by the running scene's exit handler) was left in the autorelease pool,
// which outlives the director: it was destroyed at process exit, reading the freed director.
TEST_F(DirectorScenes, ScenesMadeDuringThePurgeGoBeforeTheDirector)
{
    class MakesASceneOnExit : public Scene
    {
    public:
        explicit MakesASceneOnExit(CallLog* log) : m_log(log) {}
        void onExit() override
        {
            Scene::onExit();
            LoggingScene::create("late", m_log);
        }

    private:
        CallLog* m_log;
    };
    installView();
    auto* running = new MakesASceneOnExit(&m_log);
    running->init();
    running->autorelease();
    m_director->runWithScene(running);
    perform("frame");
    Director::setExitHook([this] {
        ++m_exits;
        m_log.push_back("director.gone");
    });
    m_log.clear();

    m_director->end();
    perform("frame");

    EXPECT_EQ(lifeCycle(), (CallLog{"late.destroyed", "director.gone"}));
}

TEST_F(DirectorScenes, NullScenesAndBadLevelsAreRefused)
{
    installView();
    perform("run A frame");
    m_engine->asserts.clear();
    m_director->runWithScene(nullptr);
    m_director->pushScene(nullptr);
    m_director->replaceScene(nullptr);
    m_director->popToSceneStackLevel(-1);
    EXPECT_EQ(m_engine->asserts.size(), 4u);
    perform("frame");
    EXPECT_EQ(m_director->getRunningScene(), scene("A"));
    EXPECT_EQ(scene("A")->getReferenceCount(), 2u);

    perform("pop");
    m_engine->asserts.clear();
    m_director->popScene();
    EXPECT_EQ(m_engine->asserts.size(), 1u);
}

// A restart keeps what the launch set up for finding files: search paths with the patch folders in front, the
// resolution order, the writable path and the repository mapping.
TEST_F(DirectorScenes, RestartKeepsTheLaunchFileSetUp)
{
    namespace fs = std::filesystem;
    char pattern[] = "/tmp/gx_director_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string root = std::string(pattern) + "/";
    const auto write = [&](const std::string& relative, const std::string& bytes) {
        fs::create_directories(fs::path(root + relative).parent_path());
        std::ofstream(root + relative, std::ios::binary) << bytes;
    };
    write("patch/hd/hero.png", "patched");
    write("res/hero.png", "shipped");
    write("repository/blob", "mapped");

    FileUtils* files = FileUtils::getInstance();
    files->setDefaultResourceRootPath(root);
    files->setSearchPaths({"patch/", "res/"});
    files->setSearchResolutionsOrder({"hd/"});
    files->setWritablePath(root + "writable/");
    files->addFileMapping("ui/mapped.png", "repository/blob", true);
    ASSERT_EQ(files->getStringFromFile("hero.png"), "patched");
    ASSERT_EQ(files->getStringFromFile("ui/mapped.png"), "mapped");
    const std::vector<std::string> searchPaths = files->getSearchPaths();

    auto* actions = new CountingActionManager();
    m_director->setActionManager(actions);
    actions->release();
    installView();
    perform("run A frame");
    int resets = 0;
    m_director->getEventDispatcher()->addCustomEventListener("director_reset", [&](EventCustom*) { ++resets; });
    m_engine->eventKinds.clear();
    m_log.clear();

    m_director->restart();
    perform("frame");

    EXPECT_EQ(resets, 1);
    EXPECT_EQ(m_log, (CallLog{"A.onExit", "A.cleanup", "A.destroyed"}));
    EXPECT_EQ(m_director->getRunningScene(), nullptr);
    EXPECT_NE(m_director->getTextureCache(), nullptr);
    EXPECT_TRUE(m_director->isValid());
    ASSERT_FALSE(m_engine->eventKinds.empty());
    EXPECT_EQ(m_engine->eventKinds.back(), kRestartGame);

    files = FileUtils::getInstance();
    EXPECT_EQ(files->getSearchPaths(), searchPaths);
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));
    EXPECT_EQ(files->getWritablePath(), root + "writable/");
    EXPECT_EQ(files->getStringFromFile("hero.png"), "patched");
    EXPECT_EQ(files->getStringFromFile("ui/mapped.png"), "mapped");

    // The game starts again: the new scene enters and the actions step again.
    const int updates = actions->updates;
    perform("run B frame");
    EXPECT_EQ(m_director->getRunningScene(), scene("B"));
    EXPECT_EQ(lifeCycle().back(), "B.onEnterTransitionDidFinish");
    EXPECT_EQ(actions->updates, updates + 1);

    fs::remove_all(root);
}

} // namespace
} // namespace gx::test
