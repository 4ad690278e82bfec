#pragma once
// LuaScreenTest: LuaBindingTest with d = the director, an optional GL view over a pbuffer, the search paths as the
// test found them, and a fresh director for the next test (the purge also ends the Lua engine, so it comes after the
// base's end).

#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace gx::test {

class LuaScreenTest : public LuaBindingTest
{
protected:
    struct Row
    {
        std::string snippet;
        std::string expected;
    };

    void SetUp() override
    {
        LuaBindingTest::SetUp();
        m_searchPaths = FileUtils::getInstance()->getSearchPaths();
        run("d = gx.Director:getInstance()");
    }

    void TearDown() override
    {
        FileUtils::getInstance()->setSearchPaths(m_searchPaths);
        run("d = nil");
        LuaBindingTest::TearDown();
        if (m_screen) {
            m_screen.reset();
            return;
        }
        purgeDirector();
    }

    /** Installs a GL view of width × height points over a pbuffer; false when there is no GL ES 2 here. */
    bool openScreen(float width, float height)
    {
        m_screen.emplace(width, height);
        return m_screen->isValid();
    }

    /** A new scene running on the screen, drawn once, as the script global "scene". */
    Scene* runSceneGlobal()
    {
        Scene* scene = Scene::create();
        m_screen->run(scene);
        m_screen->drawFrame();
        m_stack->pushObject(scene, "gx.Scene");
        lua_setglobal(L, "scene");
        return scene;
    }

    /** Loads image through the texture cache as the script global name; null when it does not load. */
    Texture2D* setTextureGlobal(const char* name, const std::string& image)
    {
        Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(image);
        if (!texture)
            return nullptr;
        m_stack->pushObject(texture, "gx.Texture2D");
        lua_setglobal(L, name);
        return texture;
    }

    void expectRows(const std::vector<Row>& rows)
    {
        for (const Row& row : rows)
            EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    }

    std::optional<ScreenDirector> m_screen;

private:
    std::vector<std::string> m_searchPaths;
};

} // namespace gx::test
