/*
 * Carries page view entries from project XML to an option table and from there to PageView
 * widgets, with the layout block as their whole content. Setting and creating both go through
 * apply, which runs the two layout steps on one block in a fixed order.
 */
#include "gx/studio/loader/page_view_reader.h"

#include "gx/studio/loader/internal/layout_block.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/ui/page_view.h"

namespace studio {
namespace {

void apply(gx::ui::PageView* view, const schema::PageViewProps* options)
{
    const detail::LayoutBlock block = detail::layoutBlockOf(options);
    detail::applyLayoutBlock(view, block);
    detail::finishLayoutBlock(view, block);
}

} // namespace

gx::ObjectFactory::TInfo PageViewReader::__Type("PageViewReader", &PageViewReader::createInstance);

PageViewReader* PageViewReader::getInstance()
{
    return detail::sharedReader<PageViewReader>();
}

gx::Ref* PageViewReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> PageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // Read before the table builder below is made: the block is given the same builder, and
    // FlatBuffers allows no string or other table to be written while a table is open.
    const detail::LayoutBlockValues block = detail::readLayoutBlock(objectData, *builder);
    schema::PageViewPropsBuilder props(*builder);
    // Wide fields go in before byte-sized ones, which saves alignment padding in the table; the
    // order does not change what is read back.
    detail::addLayoutBlockWide(props, block);
    detail::addLayoutBlockBytes(props, block);
    return flatbuffers::Offset<flatbuffers::Table>(props.Finish().o);
}

void PageViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
