/*
 * Fills an image view from three stored forms (a JSON dictionary, a binary document and a
 * FlatBuffers table) and writes that table from a project XML element. The JSON and binary paths
 * run the widget reader base first and put the image's own values on top. Setting and creating
 * from a table both go through apply, which loads the image first, then runs the base, and sets
 * the size last.
 */
#include "gx/studio/loader/image_view_reader.h"

#include "gx/studio/format/dictionary_helper.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/internal/common_options.h"
#include "gx/studio/loader/internal/resource_elements.h"
#include "gx/studio/loader/internal/reader_support.h"
#include "gx/ui/image_view.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

namespace studio {
namespace {

using gx::ui::ImageView;
using TextureResType = gx::ui::Widget::TextureResType;
using detail::is;

// Runs only on a table that has verified as ImageViewProps. The base options may still be null, so
// they are checked before their size is read.
void apply(ImageView* view, const schema::ImageViewProps* options)
{
    // A missing file falls back to a frame of that name, as the button's normal image does.
    detail::loadStoredImage(view, &ImageView::loadTexture, options->fileNameData(), true);
    const bool scale9 = options->scale9Enable();
    view->setScale9Enabled(scale9);

    // Generated table types inherit flatbuffers::Table privately, so reaching the generic type the
    // base reader takes needs a reinterpret_cast.
    const schema::NodeCommonOptions* base = options->baseOptions();
    WidgetReader::getInstance()->setPropsWithFlatBuffers(view, reinterpret_cast<const flatbuffers::Table*>(base));

    // The size comes after the base options so that it has the last word: the nine-slice size when
    // the flag is set, else the common one. An absent struct leaves the size or insets as they
    // are.
    if (scale9) {
        view->setUnifySizeEnabled(false);
        view->ignoreContentAdaptWithSize(false);
        if (const schema::SizeValue* size = options->scale9Size())
            view->setContentSize(gx::Size(size->width(), size->height()));
        if (const schema::CapInsetsValue* insets = options->capInsets())
            view->setCapInsets(gx::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
    } else if (base && base->size()) {
        view->setContentSize(gx::Size(base->size()->width(), base->size()->height()));
    }
}

} // namespace

gx::ObjectFactory::TInfo ImageViewReader::__Type("ImageViewReader", &ImageViewReader::createInstance);

ImageViewReader* ImageViewReader::getInstance()
{
    return detail::sharedReader<ImageViewReader>();
}

// Makes no object per call: it hands out the same reader as getInstance, so any state added to the
// class would be shared by every user.
gx::Ref* ImageViewReader::createInstance()
{
    return getInstance();
}

void ImageViewReader::setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options)
{
    auto* view = widgetOfKind<ImageView>(widget, "ImageViewReader");
    if (!view)
        return;
    WidgetReader::setPropsFromJsonDictionary(view, options);
    DictionaryHelper* json = DictionaryHelper::getInstance();
    const rapidjson::Value& file = json->getSubDictionary(options, "fileNameData");
    const int kind = json->getIntValue(file, "resourceType", 0);
    const char* path = json->getStringValue(file, "path", nullptr);
    if (path && *path)
        view->loadTexture(resolveJsonResourcePath(file, "path", kind), static_cast<TextureResType>(kind));

    // A missing flag counts as false, and the size and inset keys are then not read at all.
    const bool scale9 =
        json->checkObjectExist(options, "scale9Enable") && json->getBooleanValue(options, "scale9Enable", false);
    view->setScale9Enabled(scale9);
    if (scale9) {
        // Each missing number takes its own default: with only scale9Width 120 given, the size is
        // 120 by 80 and the insets are 0, 0, 1, 1.
        view->setContentSize(gx::Size(json->getFloatValue(options, "scale9Width", 80.0f),
                                      json->getFloatValue(options, "scale9Height", 80.0f)));
        view->setCapInsets(gx::Rect(json->getFloatValue(options, "capInsetsX", 0.0f),
                                    json->getFloatValue(options, "capInsetsY", 0.0f),
                                    json->getFloatValue(options, "capInsetsWidth", 1.0f),
                                    json->getFloatValue(options, "capInsetsHeight", 1.0f)));
    }
    setColorPropsFromJsonDictionary(view, options);
}

void ImageViewReader::setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options)
{
    auto* view = widgetOfKind<ImageView>(widget, "ImageViewReader");
    if (!view)
        return;
    WidgetReader::setPropsFromBinary(view, loader, options);
    beginPendingProperties(view);
    gx::Rect insets;
    // Keys are handled in stored order, so no branch may rely on another having run.
    forEachOwnBinaryKey(view, loader, options, [&](const char* key, const char* value, const BinaryNode* child) {
        if (is(key, "scale9Enable")) {
            view->setScale9Enabled(textToBool(value));
        } else if (is(key, "fileNameData")) {
            const ResolvedResource image = resolveBinaryResource(loader, child);
            view->loadTexture(image.path, static_cast<TextureResType>(image.kind));
        } else if (is(key, "scale9Width")) {
            // Width and height arrive as separate keys, so each keeps the other side: from 50 by
            // 40, a width of 120 gives 120 by 40, then a height of 60 gives 120 by 60.
            view->setContentSize(gx::Size(textToFloat(value), view->getContentSize().height));
        } else if (is(key, "scale9Height")) {
            view->setContentSize(gx::Size(view->getContentSize().width, textToFloat(value)));
        } else if (readBinaryCapInsetsKey(insets, key, value)) {
        }
    });
    // Insets are gathered during the loop and set only here, because the nine-slice flag may be
    // stored after them.
    if (view->isScale9Enabled())
        view->setCapInsets(insets);
    applyPendingProperties(view);
}

flatbuffers::Offset<flatbuffers::Table> ImageViewReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder)
{
    if (!builder)
        return 0;
    // FlatBuffers tables cannot be built inside one another, so the common table and the image
    // reference are finished before the image view's table starts.
    const auto base = WidgetReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    detail::Scale9Values scale9;
    detail::ResourceValues file;
    // All attributes are read before any child, since a "Size" child counts only once
    // "Scale9Enable" has been seen.
    for (const tinyxml2::XMLAttribute* a = objectData ? objectData->FirstAttribute() : nullptr; a; a = a->Next())
        scale9.readAttribute(a->Name(), a->Value());
    for (const tinyxml2::XMLElement* child = objectData ? objectData->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (scale9.readElement(child) || !is(child->Name(), "FileData"))
            continue;
        // A later "FileData" replaces the earlier values; with none, the reference is still
        // written, with empty texts and kind 0.
        file = detail::readListedResourceValues(child, builder);
    }
    const auto fileData = detail::writeResourceRef(*builder, file);
    const auto options = schema::CreateImageViewProps(*builder, flatbuffers::Offset<schema::NodeCommonOptions>(base.o),
                                                      fileData, &scale9.insets, &scale9.size, scale9.enabled);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

void ImageViewReader::setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions)
{
    detail::applyVerified(node, nodeOptions, &apply);
}

// The result is not always an image view: it is null when the table does not verify, and a plain
// node with the common options once the load's budget is spent.
gx::Node* ImageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions)
{
    return detail::createVerifiedWithinBudget(nodeOptions, &apply, detail::Weighed::TextsAndNodes);
}

} // namespace studio
