#pragma once
// The armature test files: "hero.json" (armatures "hero" and "sub", movements "walk" and "hit", two textures) in
// any format version, and its sprite sheet "hero.plist" over an 8 × 8 "hero.png" with frames "root.png",
// "arm.png" and "hand.png".

#include "gx/studio/armature/armature_data_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <initializer_list>

#include <string>
#include <vector>

namespace gx::test {

/** hero.json at the given "version"; extra members go at the end of the top-level object (start with ","). */
inline std::string heroJson(const std::string& version, const std::string& extra = std::string())
{
    return R"({
  "content_scale": 1.0,
  "armature_data": [
    {"name": "hero", "version": )" + version + R"(, "bone_data": [
      {"name": "root", "x": 10, "y": 20, "z": 1, "cX": 2, "cY": 3,
       "display_data": [{"displayType": 0, "name": "root.png",
                         "skin_data": [{"x": 1, "y": 2, "cX": 0.5, "cY": 0.25}]}]},
      {"name": "arm", "parent": "root", "x": 5, "kX": 0.5, "kY": -0.5,
       "display_data": [{"displayType": 0, "name": "arm.png"}, {"displayType": 1, "name": "sub"}]},
      {"name": "hand", "parent": "arm",
       "display_data": [{"displayType": 0, "name": "hand.png"}, {"displayType": 2, "plist": "spark.plist"}]}
    ]},
    {"name": "sub", "version": )" + version + R"(, "bone_data": [
      {"name": "core", "display_data": [{"displayType": 0, "name": "hand.png"}]}
    ]}
  ],
  "animation_data": [
    {"name": "hero", "mov_data": [
      {"name": "walk", "dr": 8, "lp": true, "to": 2, "drTW": 8, "twE": 0, "mov_bone_data": [
        {"name": "arm", "dl": 0.5, "frame_data": [
          {"fi": 0, "dr": 3, "kX": 3.0, "kY": -3.0, "twE": -1, "twEP": [0.1, 0.2, 0.3],
           "color": {"a": 128, "r": 255, "g": 0, "b": 10}},
          {"fi": 3, "dr": 5, "kX": -3.0, "kY": 3.0, "dI": 1, "evt": "step", "bd_src": 770, "bd_dst": 1,
           "tweenFrame": false}
        ]}
      ]},
      {"name": "hit", "dr": 5, "lp": false, "to": 5, "sc": 0.5, "twE": 3, "mov_bone_data": [
        {"name": "hand", "frame_data": [{"fi": 0, "dr": 5, "dI": -1}]}
      ]}
    ]}
  ],
  "texture_data": [
    {"name": "root", "width": 8, "height": 4, "pX": 0.25, "pY": 0.75,
     "contour_data": [{"vertex": [{"x": 0, "y": 0}, {"x": 8, "y": 0}, {"x": 8, "y": 4}]}]},
    {"name": "arm", "width": 4, "height": 4}
  ],
  "config_file_path": ["hero.png"])" + extra + R"(
})";
}

/** A one-frame sheet entry over the 8 × 8 image. */
inline std::string heroFrame(const std::string& name, const std::string& rect)
{
    return plistKey(name, "dict", plistKey("frame", "string", rect) + plistKey("offset", "string", "{0,0}") +
                                       "<key>rotated</key><false/>" +
                                       plistKey("sourceSize", "string", "{4,4}"));
}

/** The sheet over hero.png with frames root.png, arm.png and hand.png. */
inline std::string heroPlist()
{
    return plist("<key>frames</key><dict>" + heroFrame("root.png", "{{0,0},{4,4}}") +
                 heroFrame("arm.png", "{{4,0},{4,4}}") + heroFrame("hand.png", "{{0,4},{4,4}}") +
                 "</dict><key>metadata</key><dict>" + plistKey("format", "integer", "2") +
                 plistKey("textureFileName", "string", "hero.png") + "</dict>");
}

/** Writes hero.json (at the version), hero.plist and hero.png into the folder (a prefix such as "anim/") of a screen's
 *  files or a temporary folder. */
template <typename Files>
void writeHero(const Files& files, const std::string& folder, const std::string& version = "1.2",
               const std::string& extra = std::string())
{
    files.write(folder + "hero.json", heroJson(version, extra));
    files.write(folder + "hero.plist", heroPlist());
    files.write(folder + "hero.png", rgbaPng(8, 8, [](int, int) { return Color4B::WHITE; }));
}

/** A screen, a search folder holding hero.json with its sheet in each of the given folders, and the data manager;
 *  the end destroys the manager (ending its loading thread) and the sprite frame cache. */
class ArmatureFixture : public SpriteFixture
{
protected:
    explicit ArmatureFixture(std::initializer_list<const char*> folders) : m_folders(folders) {}

    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_manager = studio::ArmatureDataManager::getInstance();
        for (const char* folder : m_folders)
            writeHero(m_files, folder);
    }
    void TearDown() override
    {
        studio::ArmatureDataManager::destroyInstance();
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static SpriteFrame* frame(const std::string& name)
    {
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    studio::ArmatureDataManager* m_manager = nullptr;

private:
    std::vector<const char*> m_folders;
};

} // namespace gx::test
