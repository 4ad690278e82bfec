#pragma once
// The fixture of the widget reader tests: a 64 × 64 screen over a fresh folder, and each reader road in one call
// (project element to table, table to widget, 1.x JSON options, 1.x binary options).

#include "gx/editor-support/studio/gx_loader.h"
#include "gx/editor-support/studio/node_reader_protocol.h"
#include "gx/editor-support/studio/scene_file_generated.h"
#include "gx/editor-support/studio/widget_reader.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/gx_data_writer.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <string>

namespace gx::test {

class WidgetReaderFixture : public SpriteFixture
{
protected:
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
        studio::GxLoader loader;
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

    flatbuffers::FlatBufferBuilder m_builder;
};

} // namespace gx::test
