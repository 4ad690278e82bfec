#pragma once
// studio::WidgetReader: the properties every widget shares, on the 1.x JSON and binary roads and on the scene-file
// road; the base of every widget reader and the reader of plain "Widget" entries.

#include "gx/studio/loader/node_reader_protocol.h"
#include "gx/studio/loader/widget_reader_protocol.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/object_factory.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <functional>
#include <string>

namespace studio {

namespace schema {
struct NodeCommonOptions;
}

class WidgetReader : public gx::Ref, public WidgetReaderProtocol, public NodeReaderProtocol
{
public:
    static gx::ObjectFactory::TInfo __Type;

    /** The shared reader, made on first use and never released; null only when memory ran out. */
    static WidgetReader* getInstance();
    /** getInstance(), for the object factory (which adds no reference). */
    static gx::Ref* createInstance();

    WidgetReader();
    ~WidgetReader() override;

    /** The basic keys and the layout parameter of a 1.x JSON options object. */
    void setPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options) override;
    /** Opacity, colour (absent components are 255), anchor point and flips; derived readers call it last. */
    virtual void setColorPropsFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    /** The basic keys of a binary options node: begin step, one pass over the children, end step. */
    void setPropsFromBinary(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options) override;

    /** Writes NodeCommonOptions for a project element, with its callback texts. */
    flatbuffers::Offset<flatbuffers::Table> createOptionsWithFlatBuffers(
        const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) override;
    /** Applies NodeCommonOptions to a widget, every setter in its fixed order; nothing for a null table. */
    void setPropsWithFlatBuffers(gx::Node* node, const flatbuffers::Table* nodeOptions) override;
    /** A plain widget with the options applied; null when the table does not verify. */
    gx::Node* createNodeWithFlatBuffers(const flatbuffers::Table* nodeOptions) override;
    /** The shared reader's common options on a widget, for a kind's table verified with it, after its own. */
    static void applyCommonTable(gx::Node* node, const schema::NodeCommonOptions* base);

    // Value texts of the binary road.
    /** As the C library's atoi: blanks, sign, decimal digits; 0 when there are none (saturates, never overflows). */
    static int32_t textToInt(const char* value);
    /** True only when textToInt gives exactly 1 ("1", "01", "1.5"; not "true"). */
    static bool textToBool(const char* value);
    static float textToFloat(const char* value);

    /** Begin step of a binary record: the pending values restart from the widget's own. */
    void beginPendingProperties(gx::ui::Widget* widget);
    /** End step of a binary record: percentages, colour, opacity, size, position, anchor. */
    void applyPendingProperties(gx::ui::Widget* widget);
    /** The custom size the end step gives a widget that keeps one (zero for one that takes its renderer's). */
    gx::Size pendingBox(const gx::ui::Widget* widget) const;
    /**
     * The colour keys of the binary road ("opacity", "colorR/G/B", "flipX/Y", "anchorPointX/Y"); true when the key
     * was one of them. Derived readers try it after applyBinaryBasicKey and before their own keys.
     */
    bool applyBinaryColorKey(gx::ui::Widget* widget, const char* key, const char* value);
    /** "capInsetsX", "capInsetsY", "capInsetsWidth" or "capInsetsHeight" into insets; true when the key was one. */
    static bool readBinaryCapInsetsKey(gx::Rect& insets, const char* key, const char* value);
    /** The basic keys of the binary road; true when the key was one of them. */
    bool applyBinaryBasicKey(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* child);
    /** Anchor step of the JSON colour keys: each absent coordinate keeps the widget's own. */
    static void applyJsonAnchorPoint(gx::ui::Widget* widget, const rapidjson::Value& options);

    /** The three children of a binary resource node, by index: path, sheet file, kind. */
    struct BinaryResource
    {
        std::string path;
        std::string plistFile;
        int32_t kind = 0;
    };
    /** Reads a resource node; one with fewer than three children (or none) gives kind 0 and empty texts. */
    static BinaryResource readBinaryResource(BinaryDocument* loader, const BinaryNode* resource);

    /**
     * The resource name stored under key in a JSON resource object: as stored for a sheet frame (kind 1), after
     * the directory of the file being read for a file (kind 0), empty for any other kind or when absent.
     */
    std::string resolveJsonResourcePath(const rapidjson::Value& resource, const char* key, int32_t kind);
    /** The same for a binary resource node; a path of 2 bytes or fewer gives the empty text. */
    std::string resolveBinaryResourcePath(BinaryDocument* loader, const BinaryNode* resource, int32_t kind);

    /** A resource's name, resolved for its kind, and that kind. */
    struct ResolvedResource
    {
        std::string path;
        int32_t kind = 0;
    };
    /** A JSON resource object: its "resourceType" (0 when absent) and its "path" resolved for that kind. */
    ResolvedResource resolveJsonResource(const rapidjson::Value& resource);
    /** A binary resource node: the kind its third child gives and its path resolved for that kind. */
    ResolvedResource resolveBinaryResource(BinaryDocument* loader, const BinaryNode* resource);

    /** The value of a binary options child that is neither a basic nor a colour key. */
    using OwnBinaryKey = std::function<void(const char* key, const char* value, const BinaryNode* child)>;
    /** Walks the children of a binary options node in stored order: basic keys, then colour keys act on the
     *  widget; every other child goes to ownKey. The begin and end steps are the caller's. */
    void forEachOwnBinaryKey(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* options,
                             const OwnBinaryKey& ownKey);

    /** The layout-component part of the table; nothing when the table has none. */
    void applyLayoutComponentOptions(gx::ui::Widget* widget, const schema::NodeCommonOptions* options);

    // Pending values of the binary road; each reader instance has its own.
    gx::Vec2 pendingSizePercent;
    gx::Vec2 pendingPositionPercent;
    gx::Size pendingSize;
    gx::Color3B pendingColor{0, 0, 0};
    int32_t pendingOpacity = 255;
    gx::Vec2 pendingPosition;
    /** Size follows the window; set by the layout reader's binary road. */
    bool adaptScreen = false;
    gx::Vec2 pendingAnchorPoint;

protected:
    /** Applies a verified table (shared by createNodeWithFlatBuffers and the derived readers). */
    void applyCommonOptions(gx::ui::Widget* widget, const schema::NodeCommonOptions* options);
    /** The widget as the kind a derived reader sets, or null, logged under the reader's name, when it is of another
     *  kind: a script's widget class may stand under an engine class's name and make any widget. */
    template <class Kind>
    static Kind* widgetOfKind(gx::ui::Widget* widget, const char* reader)
    {
        auto* kind = dynamic_cast<Kind*>(widget);
        if (widget && !kind)
            logWidgetOfAnotherKind(*widget, reader);
        return kind;
    }
    static void logWidgetOfAnotherKind(const gx::ui::Widget& widget, const char* reader);

private:
    void applyBinaryLayoutParameter(gx::ui::Widget* widget, BinaryDocument* loader, const BinaryNode* parameter);
};

} // namespace studio
