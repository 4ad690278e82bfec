#pragma once
// The hero armature in the binary and XML formats. The binary file is written from the JSON text: members the
// binary reader finds by position are moved into place (armature: a type tag, "version", "name", "bone_data";
// display: "name", "displayType", "skin_data"; vertex: "x", "y"), an armature display's name becomes its node's value
// text, and a skin and a texture state the skews and pivots the JSON reader assumes, so both files must give the
// same records.

#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "tests/studio/gx_data_writer.h"

#include <rapidjson/document.h>

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

namespace gx::test {

namespace detail {

using JsonValue = rapidjson::Value;
using JsonAllocator = rapidjson::Document::AllocatorType;

// The object with the named members first, in that order, then the others as they were.
inline JsonValue orderMembers(JsonValue& object, std::initializer_list<const char*> first, JsonAllocator& allocator)
{
    JsonValue ordered(rapidjson::kObjectType);
    for (const char* name : first) {
        auto it = object.FindMember(name);
        if (it != object.MemberEnd())
            ordered.AddMember(JsonValue(name, allocator), JsonValue(it->value, allocator), allocator);
    }
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        bool placed = false;
        for (const char* name : first)
            placed = placed || it->name == name;
        if (!placed)
            ordered.AddMember(JsonValue(it->name, allocator), JsonValue(it->value, allocator), allocator);
    }
    return ordered;
}

inline void placeDisplay(JsonValue& display, JsonAllocator& allocator)
{
    if (!display.HasMember("name"))
        display.AddMember("name", "", allocator);
    auto type = display.FindMember("displayType");
    if (type != display.MemberEnd() && type->value.IsInt() && type->value.GetInt() == 0) {
        if (display.HasMember("skin_data")) {
            for (JsonValue& skin : display["skin_data"].GetArray())
                for (const char* skew : {"kX", "kY"})
                    if (skin.IsObject() && !skin.HasMember(skew))
                        skin.AddMember(JsonValue(skew, allocator), JsonValue(1.0), allocator);
        } else {
            // No skin in the JSON file: an empty one keeps the defaults.
            JsonValue skins(rapidjson::kArrayType);
            skins.PushBack(JsonValue(rapidjson::kObjectType), allocator);
            display.AddMember("skin_data", skins, allocator);
        }
    }
    display = orderMembers(display, {"name", "displayType", "skin_data"}, allocator);
}

} // namespace detail

/** Content decoded as the file "anim/hero" with the format's extension, sheets collected unless autoLoad is off; a
 *  request puts the reader on the asynchronous road. */
struct DecodedArmature
{
    DecodedArmature(const std::string& content, studio::ArmatureFileFormat format, bool autoLoad = true,
                    studio::LoadRequest* request = nullptr)
    {
        static const char* const extensions[] = {".xml", ".json", ".gsb", ""};
        context.filePath = "anim/hero" + std::string(extensions[static_cast<int>(format)]);
        context.baseFilePath = "anim/";
        context.autoLoadSpriteFile = autoLoad;
        context.request = request;
        if (format == studio::ArmatureFileFormat::Xml)
            studio::DataReaderHelper::readXmlText(content, &context);
        else if (format == studio::ArmatureFileFormat::Json)
            studio::DataReaderHelper::readJsonText(content, &context);
        else if (format == studio::ArmatureFileFormat::Binary)
            studio::DataReaderHelper::readBinaryData(content, &context);
    }
    studio::ArmatureData* armature(const std::string& name) const
    {
        for (studio::ArmatureData* a : context.armatures)
            if (a->name == name)
                return a;
        return nullptr;
    }
    /** The bone of the first armature. */
    studio::BoneData* bone(const std::string& name) const
    {
        return context.armatures.empty() ? nullptr : context.armatures.at(0)->getBoneData(name);
    }
    /** The movement of the first animation. */
    studio::MovementData* movement(const std::string& name) const
    {
        return context.animations.empty() ? nullptr : context.animations.at(0)->getMovement(name);
    }
    studio::MovementBoneData* track(const std::string& movementName, const std::string& bone) const
    {
        studio::MovementData* m = movement(movementName);
        return m ? m->getMovementBoneData(bone) : nullptr;
    }
    std::vector<std::string> sheets() const
    {
        std::vector<std::string> result;
        for (auto queue = context.configFileQueue; !queue.empty(); queue.pop())
            result.push_back(queue.front());
        return result;
    }
    size_t recordCount() const
    {
        return context.armatures.size() + context.animations.size() + context.textures.size();
    }

    studio::LoadContext context;
};

/** The start frames of a track's key frames. */
inline std::vector<int> frameIndexes(const studio::MovementBoneData* track)
{
    std::vector<int> result;
    for (studio::FrameData* f : track->frameList)
        result.push_back(f->frameIndex);
    return result;
}

/** The binary form of armature JSON text (hero.json or a variant of it). */
inline std::string armatureBinary(const std::string& json, bool compressed = false)
{
    rapidjson::Document document;
    document.Parse(json.c_str());
    if (document.HasParseError() || !document.IsObject())
        throw std::invalid_argument("bad armature JSON fixture");
    auto& allocator = document.GetAllocator();
    if (document.HasMember("armature_data"))
        for (auto& armature : document["armature_data"].GetArray()) {
            armature.AddMember("type", "armature", allocator);
            if (armature.HasMember("bone_data"))
                for (auto& bone : armature["bone_data"].GetArray())
                    if (bone.HasMember("display_data"))
                        for (auto& display : bone["display_data"].GetArray())
                            detail::placeDisplay(display, allocator);
            armature = detail::orderMembers(armature, {"type", "version", "name", "bone_data"}, allocator);
        }
    if (document.HasMember("texture_data"))
        for (auto& texture : document["texture_data"].GetArray()) {
            // The JSON reader's pivot defaults to 0, the binary one's to the centre.
            for (const char* pivot : {"pX", "pY"})
                if (!texture.HasMember(pivot))
                    texture.AddMember(detail::JsonValue(pivot, allocator), detail::JsonValue(0.0), allocator);
            if (texture.HasMember("contour_data"))
                for (auto& contour : texture["contour_data"].GetArray())
                    for (auto& vertex : contour["vertex"].GetArray())
                        vertex = detail::orderMembers(vertex, {"x", "y"}, allocator);
        }
    return gxFile(encodeGxBody(document, "name"), compressed);
}

/** hero.xml: the hero armature with bones root, arm (child of root) and hand (child of arm), movements "walk" and
 *  "hit", and two textures; at version 2.0 positions and pivots use the prefixed keys. */
inline std::string heroXml(const std::string& version = "1.0")
{
    const bool prefixed = version == "2.0";
    const std::string x = prefixed ? "gx_x" : "x";
    const std::string y = prefixed ? "gx_y" : "y";
    const std::string pX = prefixed ? "gx_pX" : "pX";
    const std::string pY = prefixed ? "gx_pY" : "pY";
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<skeleton name="hero" version=")" + version + R"(">
  <armatures>
    <armature name="hero">
      <b name="root" z="1"><d name="root.png"/></b>
      <b name="arm" parent="root"><d name="arm.png"/><d name="sub" isArmature="1"/></b>
      <b name="hand" parent="arm"><d name="hand.png" isArmature="0"/></b>
    </armature>
    <armature name="sub"><b name="core"><d name="hand.png"/></b></armature>
  </armatures>
  <animations>
    <animation name="hero">
      <mov name="walk" dr="8" to="2" drTW="8" lp="1" twE="NaN">
        <b name="root"><f )" + x + R"(="10" )" + y + R"(="20" kX="90" kY="90" dr="2"/><f )" + x + R"(="100" dr="7"/></b>
        <b name="arm" sc="2" dl="0.5">
          <f )" + x + R"(="10" )" + y + R"(="20" kX="90" kY="90" dr="2" bd="8" twE="2" evt="step">
            <colorTransform a="50" aM="20"/>
          </f>
          <f )" + x + R"(="103" dr="3" bd="4" twE="5" tweenFrame="0"/>
          <f dr="4" dI="1" mov="wave" sd="hit.wav" sdE="echo"/>
        </b>
        <b name="arm"><f dr="99"/></b>
      </mov>
      <mov name="hit" dr="5" lp="0" twE="2"><b name="hand" dl="-0.2"/></mov>
    </animation>
  </animations>
  <TextureAtlas name="hero" imagePath="hero.png">
    <SubTexture name="root" )" + pX + R"(="32" )" + pY + R"(="16" width="64" height="64">
      <con><con_vt x="1" y="2"/><con_vt x="3" y="4"/></con>
    </SubTexture>
    <SubTexture name="flat" )" + pX + R"(="3" )" + pY + R"(="3" width="0" height="0"/>
  </TextureAtlas>
</skeleton>
)";
}

} // namespace gx::test
