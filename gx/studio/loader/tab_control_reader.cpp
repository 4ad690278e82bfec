#include "gx/studio/loader/tab_control_reader.h"

#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/entry_builds.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/tab_header_reader.h"
#include "gx/studio/loader/tab_item_reader.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/base/log.h"
#include "gx/ui/layout.h"
#include "gx/ui/tab_control.h"

#include <tinyxml2.h>

#include <vector>

namespace studio {
namespace {

using gx::ui::TabControl;

// Tab controls being built, counting those in the tabs of others: each tab's content is a separate tree walk.
int s_nesting = 0;

/** Builds the tab's header and content and appends the tab; a log line instead when either is missing or unusable. */
void insertTab(TabControl* control, const schema::TabItemProps* item, int position)
{
    const flatbuffers::Table* header = reinterpret_cast<const flatbuffers::Table*>(item ? item->header() : nullptr);
    const schema::SceneObject* container = item ? item->container() : nullptr;
    if (!header || !container) {
        gx::log("TabControlReader: tab %d has no %s; it is left out", position, header ? "content" : "header");
        return;
    }
    gx::Node* headerNode = TabHeaderReader::getInstance()->createNodeWithFlatBuffers(header);
    auto* tabHeader = dynamic_cast<gx::ui::TabHeader*>(headerNode);
    // The header and what it holds below itself (its images and title) are made for the tab: weighed as nodes a
    // container makes. A tab the load's budget does not take is left out (logged once by the budget).
    if (tabHeader && !detail::madeNodesWithinBudget(tabHeader, true))
        return;
    gx::Node* content = gx::StudioLoader::getInstance()->createNodeFromTree(container);
    auto* panel = dynamic_cast<gx::ui::Layout*>(content);
    if (!tabHeader || !panel) {
        gx::log("TabControlReader: tab %d gives no %s; it is left out", position, tabHeader ? "panel" : "header");
        return;
    }
    control->insertTab(control->getTabCount(), tabHeader, panel);
}

void apply(TabControl* control, const schema::TabControlProps* options)
{
    control->ignoreHeadersTextureSize(options->ignoreHeaderTextureSize());
    const int32_t place = options->headerPlace();
    if (place >= static_cast<int32_t>(TabControl::Dock::TOP) && place <= static_cast<int32_t>(TabControl::Dock::RIGHT))
        control->setHeaderDockPlace(static_cast<TabControl::Dock>(place));
    else
        gx::log("TabControlReader: header place %d is none of 0 to 3; the headers stay where they are", place);
    control->setHeaderWidth(static_cast<float>(options->headerWidth()));
    control->setHeaderHeight(static_cast<float>(options->headerHeight()));
    control->setHeaderSelectedZoom(options->selectedTabZoom());

    if (const auto* items = options->tabItems()) {
        if (s_nesting >= TabControlReader::kMaxNesting) {
            gx::log("TabControlReader: tab controls nest deeper than %d levels; the deeper ones get no tabs",
                    TabControlReader::kMaxNesting);
        } else {
            ++s_nesting;
            // Past the load's budgets the other tabs are left out, however many the table lists (logged once).
            for (flatbuffers::uoffset_t i = 0; i < items->size(); ++i) {
                if (detail::SceneLoadBudget::buildSpent() || detail::SceneLoadBudget::nodesRefused()) {
                    detail::SceneLoadBudget::noteBuiltPlain(items->size() - i);
                    break;
                }
                insertTab(control, items->Get(i), static_cast<int>(i));
            }
            --s_nesting;
        }
    }
    // Only now: inserting the first tab selects it.
    control->setSelectTab(options->selectedTabIndex());
}

/** "HeaderPlace" texts; any other text keeps the value read so far. */
void readHeaderPlace(const char* value, int32_t& place)
{
    static const char* const kPlaces[] = {"TOP", "LEFT", "BOTTOM", "RIGHT"};
    for (int32_t i = 0; i < 4; ++i) {
        if (detail::is(value, kPlaces[i]))
            place = i;
    }
}

} // namespace

gx::ObjectFactory::TInfo TabControlReader::__Type("TabControlReader", &TabControlReader::createInstance);

TabControlReader* TabControlReader::getInstance()
{
    return detail::sharedReader<TabControlReader>();
}

gx::Ref* TabControlReader::createInstance()
{
    return getInstance();
}

flatbuffers::Offset<flatbuffers::Table> TabControlReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    int32_t headerPlace = 0;
    int32_t headerWidth = 50;
    int32_t headerHeight = 20;
    float selectedTabZoom = 0;
    int32_t selectedTabIndex = 0;
    bool ignoreHeaderTextureSize = true;
    std::vector<flatbuffers::Offset<schema::TabItemProps>> tabs;
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next()) {
        const char* name = a->Name();
        if (detail::is(name, "HeaderPlace"))
            readHeaderPlace(a->Value(), headerPlace);
        else if (detail::is(name, "HeaderWidth"))
            headerWidth = detail::xmlInt(a->Value());
        else if (detail::is(name, "HeaderHeight"))
            headerHeight = detail::xmlInt(a->Value());
        else if (detail::is(name, "SelectedTabZoom"))
            selectedTabZoom = detail::xmlFloat(a->Value());
        else if (detail::is(name, "SelectedTabIndex"))
            selectedTabIndex = detail::xmlInt(a->Value());
        else if (detail::is(name, "IgnoreHeaderTextureSize"))
            ignoreHeaderTextureSize = detail::xmlBool(a->Value());
    }
    const tinyxml2::XMLElement* children = objectData ? objectData->FirstChildElement("Children") : nullptr;
    for (const tinyxml2::XMLElement* child = children ? children->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const char* kind = child->Attribute("ctype");
        if (!kind)
            continue;
        // The tabs come first; the walk stops at the first child of another kind.
        if (!detail::is(kind, "TabItemObjectData"))
            break;
        const auto tab = TabItemReader::getInstance()->createTabItemOptions(child, builder);
        if (!tab.IsNull())
            tabs.push_back(flatbuffers::Offset<schema::TabItemProps>(tab.o));
    }
    const auto tabItems = builder->CreateVector(tabs);
    const auto props = schema::CreateTabControlProps(*builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o),
                                                     headerPlace, headerWidth, headerHeight, selectedTabZoom,
                                                     selectedTabIndex, ignoreHeaderTextureSize, tabItems);
    return flatbuffers::Offset<flatbuffers::Table>(props.o);
}

void TabControlReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

gx::Node* TabControlReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    // The common widget options come after the tabs and the selection.
    // Its headers are weighed as its tabs are made; its panels are entries of the load.
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::Parts,
                                              &WidgetReader::applyCommonTable);
}

} // namespace studio
