#pragma once
// The fixture writer of the studio tests: scene files (".gsb") built with the generated Create* functions, from
// a small description of the node tree.

#include "gx/studio/loader/scene_file_generated.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx::test {

namespace schema = studio::schema;
using Builder = flatbuffers::FlatBufferBuilder;
using TableOffset = flatbuffers::Offset<flatbuffers::Table>;

/** NodeCommonOptions values; the start values are the node defaults. */
struct Common
{
    std::string name;
    int actionTag = 0;
    float skewX = 0, skewY = 0;
    int zOrder = 0;
    bool visible = true;
    uint8_t alpha = 255;
    int tag = 0;
    float x = 0, y = 0;
    float scaleX = 1, scaleY = 1;
    float anchorX = 0.5f, anchorY = 0.5f;
    uint8_t a = 255, r = 255, g = 255, b = 255;
    float width = 0, height = 0;
    bool flipX = false, flipY = false;
    std::string customProperty;
    bool layout = false;
    std::string horizontalEdge, verticalEdge;
    float leftMargin = 0;
    // Fractions of the parent's size the layout component gives the node (0: none).
    float percentWidth = 0, percentHeight = 0;
};

inline flatbuffers::Offset<schema::NodeCommonOptions> writeCommon(Builder& b, const Common& c)
{
    flatbuffers::Offset<schema::LayoutComponentData> layout;
    if (c.layout || c.percentWidth > 0 || c.percentHeight > 0)
        layout = schema::CreateLayoutComponentDataDirect(b, false, false, 0, 0, c.percentWidth > 0,
                                                         c.percentHeight > 0, c.percentWidth, c.percentHeight, false,
                                                         false, c.horizontalEdge.c_str(), c.verticalEdge.c_str(),
                                                         c.leftMargin);
    const schema::RotationSkewValue skew(c.skewX, c.skewY);
    const schema::PositionValue position(c.x, c.y);
    const schema::ScaleValue scale(c.scaleX, c.scaleY);
    const schema::AnchorPointValue anchor(c.anchorX, c.anchorY);
    const schema::ColorValue color(c.a, c.r, c.g, c.b);
    const schema::SizeValue size(c.width, c.height);
    return schema::CreateNodeCommonOptionsDirect(b, c.name.c_str(), c.actionTag, &skew, c.zOrder, c.visible, c.alpha,
                                                 c.tag, &position, &scale, &anchor, &color, &size, c.flipX, c.flipY,
                                                 false, false, "", c.customProperty.c_str(), nullptr, nullptr, layout);
}

using OptionsWriter = std::function<TableOffset(Builder&)>;

/** One entry of the node tree; an empty options writer stores no options. */
struct Entry
{
    std::string classname;
    OptionsWriter options;
    std::vector<Entry> children;
    std::string customClassName;
};

inline Entry nodeEntry(const Common& c, std::vector<Entry> children = {})
{
    return {"Node", [c](Builder& b) { return TableOffset(writeCommon(b, c).o); }, std::move(children), {}};
}

inline Entry singleNodeEntry(const Common& c, std::vector<Entry> children = {})
{
    return {"SingleNode",
            [c](Builder& b) { return TableOffset(schema::CreateSingleNodeProps(b, writeCommon(b, c)).o); },
            std::move(children),
            {}};
}

inline Entry spriteEntry(const Common& c, const std::string& path, int type, const std::string& plist = "",
                         bool blend = false)
{
    return {"Sprite",
            [=](Builder& b) {
                auto base = writeCommon(b, c);
                auto file = schema::CreateResourceRefDirect(b, path.c_str(), plist.c_str(), type);
                const schema::BlendFuncValue additive(1, 1);
                return TableOffset(schema::CreateSpriteProps(b, base, file, blend ? &additive : nullptr).o);
            },
            {},
            {}};
}

inline Entry particleEntry(const Common& c, const std::string& path)
{
    return {"Particle",
            [=](Builder& b) {
                auto base = writeCommon(b, c);
                auto file = schema::CreateResourceRefDirect(b, path.c_str(), "", 0);
                const schema::BlendFuncValue additive(1, 1);
                return TableOffset(schema::CreateParticleProps(b, base, file, &additive).o);
            },
            {},
            {}};
}

inline Entry gameMapEntry(const Common& c, const std::string& path)
{
    return {"GameMap",
            [=](Builder& b) {
                auto base = writeCommon(b, c);
                auto file = schema::CreateResourceRefDirect(b, path.c_str(), "", 0);
                return TableOffset(schema::CreateGameMapProps(b, base, file).o);
            },
            {},
            {}};
}

/** An entry of the class whose options table props writes around the common options. */
inline Entry propsEntry(const std::string& classname, const Common& c,
                        std::function<TableOffset(Builder&, flatbuffers::Offset<schema::NodeCommonOptions>)> props,
                        std::vector<Entry> children = {})
{
    return {classname, [c, props](Builder& b) { return props(b, writeCommon(b, c)); }, std::move(children), {}};
}

/** A text in the system font at the size. */
inline Entry textEntry(const Common& c, const std::string& text, int fontSize)
{
    return {"Text",
            [=](Builder& b) {
                auto base = writeCommon(b, c);
                return TableOffset(schema::CreateTextPropsDirect(b, base, 0, "", fontSize, text.c_str()).o);
            },
            {},
            {}};
}

/** A text in the bitmap font of the file. */
inline Entry textBMFontEntry(const Common& c, const std::string& font, const std::string& text)
{
    return {"TextBMFont",
            [=](Builder& b) {
                auto base = writeCommon(b, c);
                auto file = schema::CreateResourceRefDirect(b, font.c_str(), "", 0);
                return TableOffset(schema::CreateTextBMFontPropsDirect(b, base, file, text.c_str()).o);
            },
            {},
            {}};
}

/** A scene nested from another file, run at the speed (0 is left out, as the writer does). */
inline Entry projectNodeEntry(const Common& c, const std::string& fileName, float speed = 1.0f)
{
    return {"ProjectNode",
            [=](Builder& b) {
                auto base = writeCommon(b, c);
                return TableOffset(schema::CreateProjectNodePropsDirect(b, base, fileName.c_str(), speed).o);
            },
            {},
            {}};
}

/** A node carrying an audio component. */
inline Entry simpleAudioEntry(const Common& c, const std::string& name, const std::string& path, bool loop,
                              int type = 0)
{
    return {"SimpleAudio",
            [=](Builder& b) {
                auto base = writeCommon(b, c);
                auto file = schema::CreateResourceRefDirect(b, path.c_str(), "", type);
                return TableOffset(schema::CreateComAudioPropsDirect(b, base, name.c_str(), false, loop, 0, file).o);
            },
            {},
            {}};
}

inline flatbuffers::Offset<schema::SceneObject> writeEntry(Builder& b, const Entry& entry)
{
    std::vector<flatbuffers::Offset<schema::SceneObject>> children;
    for (const Entry& child : entry.children)
        children.push_back(writeEntry(b, child));
    flatbuffers::Offset<schema::OptionsHolder> holder;
    if (entry.options) {
        const TableOffset options = entry.options(b);
        holder = schema::CreateOptionsHolder(b, flatbuffers::Offset<schema::ReaderOptionsTable>(options.o));
    }
    return schema::CreateSceneObjectDirect(b, entry.classname.c_str(), &children, holder,
                                           entry.customClassName.empty() ? nullptr : entry.customClassName.c_str());
}

/** The bytes of a scene file holding the tree and the sheet list. */
inline std::string sceneBytes(const Entry& root, const std::vector<std::string>& textures = {})
{
    Builder b;
    auto tree = writeEntry(b, root);
    std::vector<flatbuffers::Offset<flatbuffers::String>> sheets;
    for (const std::string& t : textures)
        sheets.push_back(b.CreateString(t));
    b.Finish(schema::CreateSceneFile(b, b.CreateString("2.1.0.0"), b.CreateVector(sheets), 0, tree));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

/** Entries (plain nodes unless another kind is given) whose tables are one table repeated: each of `levels` levels
 *  lists the level below `fan` times, so levels tables make fan^0 + … + fan^(levels-1) entries. A fan of 1 is the
 *  same tree written without sharing. */
inline std::string sharedLevelsBytes(int levels, int fan, const Entry& kind = nodeEntry(Common{}))
{
    Builder b;
    flatbuffers::Offset<schema::SceneObject> level;
    for (int i = 0; i < levels; ++i) {
        std::vector<flatbuffers::Offset<schema::SceneObject>> children;
        if (i > 0)
            children.assign(static_cast<size_t>(fan), level);
        const auto options = flatbuffers::Offset<schema::ReaderOptionsTable>(kind.options(b).o);
        level = schema::CreateSceneObjectDirect(b, kind.classname.c_str(), &children,
                                                schema::CreateOptionsHolder(b, options));
    }
    b.Finish(schema::CreateSceneFile(b, b.CreateString("2.1.0.0"), 0, 0, level));
    return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
}

} // namespace gx::test
