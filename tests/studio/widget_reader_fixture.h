#pragma once
// The fixture of the widget reader tests: a 64 × 64 screen over a fresh folder holding "red.png" (16 × 16) and the
// loaded sheet "sheet.plist" with the frame "green", and each reader road in one call (project element to table,
// table to widget, 1.x JSON options, 1.x binary options).

#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/studio/loader/scene_file_generated.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/gx_data_writer.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/base/requirements.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <string>

namespace gx::test {

class WidgetReaderFixture : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        studio::registerObjectTypes();
        write("red.png", rgbaPng(16, 16, [](int, int) { return Color4B(255, 0, 0, 255); }));
        write("sheet.png", rgbaPng(4, 4, [](int, int) { return Color4B(0, 255, 0, 255); }));
        write("sheet.plist", oneFrameSheet("green", 4, "sheet.png"));
        SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet.plist");
        studio::FlatBuffersSerialize::getInstance()->clearTextures();
    }
    void TearDown() override
    {
        studio::GUIReader::getInstance()->setFilePath("");
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** The reader's table of a project element, kept in m_builder. */
    template <typename Props>
    const Props* fromXml(studio::NodeReaderProtocol* reader, const char* xml)
    {
        tinyxml2::XMLDocument document;
        EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml)) << xml;
        m_builder.Clear();
        m_builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &m_builder));
        return flatbuffers::GetRoot<Props>(m_builder.GetBufferPointer());
    }
    template <typename Widget, typename Props>
    static Widget* build(studio::NodeReaderProtocol* reader, const Props* props)
    {
        const auto* table = reinterpret_cast<const flatbuffers::Table*>(props);
        return dynamic_cast<Widget*>(reader->createNodeWithFlatBuffers(table));
    }
    /** A table finished in m_builder by another writer. */
    template <typename Props>
    const Props* finish(flatbuffers::Offset<Props> offset)
    {
        m_builder.Finish(offset);
        return flatbuffers::GetRoot<Props>(m_builder.GetBufferPointer());
    }

    /** A loaded binary tree of one JSON options object; its root node is the options node. */
    struct Binary
    {
        explicit Binary(const std::string& json) : file(gxFile(encodeGxBody(json), false))
        {
            EXPECT_TRUE(loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
        }
        std::string file;
        studio::BinaryDocument loader;
    };
    static void fromBinary(studio::WidgetReader* reader, ui::Widget* widget, const std::string& json)
    {
        Binary binary(json);
        reader->setPropsFromBinary(widget, &binary.loader, binary.loader.getRootNode());
    }
    static void fromJson(studio::WidgetReader* reader, ui::Widget* widget, const std::string& json)
    {
        rapidjson::Document options;
        options.Parse(json.c_str());
        ASSERT_FALSE(options.HasParseError()) << json;
        reader->setPropsFromJsonDictionary(widget, options);
    }

    /** The common values of a widget named name, width by height, with its lower-left corner at (x, y). */
    static Common at(const char* name, float x, float y, float width, float height)
    {
        Common c;
        c.name = name;
        c.x = x;
        c.y = y;
        c.width = width;
        c.height = height;
        c.anchorX = c.anchorY = 0;
        return c;
    }
    /** A scene entry of the class with the common values c and one stored image; writeProps(builder, common
     *  table, image) writes the widget's table. */
    template <typename WriteProps>
    static Entry imageEntry(const char* classname, const Common& c, const char* path, int resourceType,
                            WriteProps writeProps)
    {
        return {classname,
                [c, path, resourceType, writeProps](Builder& b) {
                    auto base = writeCommon(b, c);
                    auto image = schema::CreateResourceRefDirect(b, path, "", resourceType);
                    return TableOffset(writeProps(b, base, image).o);
                },
                {},
                {}};
    }

    flatbuffers::FlatBufferBuilder m_builder;
};

} // namespace gx::test
