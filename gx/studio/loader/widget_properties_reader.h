#pragma once
// studio::WidgetPropertiesReader and studio::WidgetPropertiesReader0300: turn one older studio UI file (JSON
// document or binary studio tree) into a widget tree; one reader object serves one file.

#include "gx/base/ref.h"

#include <rapidjson/fwd.h>

#include <functional>
#include <string>

namespace gx::ui {
class Widget;
}

namespace studio {

class BinaryDocument;
struct BinaryNode;
class WidgetReaderProtocol;

class WidgetPropertiesReader : public gx::Ref
{
public:
    /** Deeper widget trees are cut off here (logged): a file cannot exhaust the stack. */
    static constexpr int kMaxDepth = 256;

    /** Loads the sheets under "textures", builds "widgetTree", sizes a root layout, hands on "animation". */
    virtual gx::ui::Widget* createWidget(const rapidjson::Value& document, const std::string& filePath,
                                         const std::string& fileName);
    virtual gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) = 0;
    virtual void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, gx::ui::Widget* widget,
                                                        const rapidjson::Value& options) = 0;
    virtual void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, gx::ui::Widget* widget,
                                                              const rapidjson::Value& customOptions) = 0;
    virtual gx::ui::Widget* createWidgetFromBinary(BinaryDocument* loader, const BinaryNode* root,
                                                   const char* fileName) = 0;
    virtual gx::ui::Widget* widgetFromBinary(BinaryDocument* loader, const BinaryNode* node) = 0;
    virtual void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, gx::ui::Widget* widget,
                                                BinaryDocument* loader, const BinaryNode* options) = 0;

    /** The class name of the widget classes ("Panel" is "Layout", "TextArea" is "Text" ...). */
    static std::string getGUIClassName(const std::string& name);
    /** The mapped class name followed by "Reader". */
    static std::string getWidgetReaderClassName(const std::string& className);
    /** The reader name of the widget's most derived known class; "WidgetReader" for others, empty for null. */
    static std::string getWidgetReaderClassName(gx::ui::Widget* widget);
    /** The factory's object for the mapped class name when it is a widget, else null. */
    static gx::ui::Widget* createGUI(const std::string& className);
    /** The factory's object of that name when it is a widget reader, else null. */
    static WidgetReaderProtocol* createWidgetReaderProtocol(const std::string& readerName);
    /** Sets the anchor coordinates the options hold, keeping the widget's own for a missing one. */
    static void setAnchorPointForWidget(gx::ui::Widget* widget, const rapidjson::Value& options);
    /**
     * An entry's widget as make() builds it (with its properties), within the load's budget: besides its texts,
     * which its reader weighs, a widget takes the nodes it holds below itself from it (a button's images and title
     * label, a scroll view's inner container and scroll bars) but for a text kind, whose label counts with its
     * text. One the budget does not take, and past the budget one of a kind other than a text (not built at all),
     * is left out: a plain widget stands for it, given the entry's widget properties by setBase. A text past the
     * budget stays without its text. Null when make() gives none.
     */
    static gx::ui::Widget* buildWithinBudget(const std::string& readerName,
                                             const std::function<gx::ui::Widget*()>& make,
                                             const std::function<void(gx::ui::Widget*)>& setBase);

protected:
    /** True (logged) once a tree reaches kMaxDepth levels. */
    static bool tooDeep(int depth);

    /** Directory of the file being read, with its trailing "/". */
    std::string m_filePath;
};

/** Files of version 0.2.5.0 and later: every widget goes to the reader registered under its reader name. */
class WidgetPropertiesReader0300 : public WidgetPropertiesReader
{
public:
    gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol* reader, gx::ui::Widget* widget,
                                                const rapidjson::Value& options) override;
    /** Calls the callback a script registered for the class, when there is one. */
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string& className, gx::ui::Widget* widget,
                                                      const rapidjson::Value& customOptions) override;
    gx::ui::Widget* createWidgetFromBinary(BinaryDocument* loader, const BinaryNode* root,
                                           const char* fileName) override;
    gx::ui::Widget* widgetFromBinary(BinaryDocument* loader, const BinaryNode* node) override;
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol* reader, gx::ui::Widget* widget, BinaryDocument* loader,
                                        const BinaryNode* options) override;
    /** Does nothing: binary files keep custom properties as JSON text, applied through the JSON entry. */
    virtual void setPropsForAllCustomWidgetFromBinary(const std::string& className, gx::ui::Widget* widget,
                                                      BinaryDocument* loader, const BinaryNode* node);
    /**
     * Parses the options' "customProperty" text and hands it to setPropsForAllCustomWidgetFromJsonDictionary: as
     * null, logged under the prefix, when it is not JSON or nests deeper than kMaxDepth (whoever writes it out
     * again recurses once per level).
     */
    void applyCustomProperty(const char* logPrefix, const std::string& className, gx::ui::Widget* widget,
                             const rapidjson::Value& options);
    /** The same for the text itself, as the binary road finds it; null text gives a null document. */
    void applyCustomPropertyText(const char* logPrefix, const std::string& className, gx::ui::Widget* widget,
                                 const char* text);

    /** Page views take pages, list views items; other parents move the child by their anchor point. */
    static void attachChild(gx::ui::Widget* parent, gx::ui::Widget* child);
    /** Moves a child stored relative to the parent's anchor point to the parent's own coordinates. */
    static void shiftByParentAnchor(const gx::ui::Widget* parent, gx::ui::Widget* child);

private:
    gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node, int depth);
    gx::ui::Widget* widgetFromBinary(BinaryDocument* loader, const BinaryNode* node, int depth);
};

/**
 * Files older than 0.2.5.0 (JSON only): early class names ("Panel", "Label", "DragPanel" ...) and a flat key set,
 * read by one setter per widget kind. Each kind setter applies the common step, its own keys, then the colour step.
 */
class WidgetPropertiesReader0250 : public WidgetPropertiesReader
{
public:
    gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node) override;
    void setPropsForAllWidgetFromJsonDictionary(WidgetReaderProtocol*, gx::ui::Widget*,
                                                const rapidjson::Value&) override {}
    void setPropsForAllCustomWidgetFromJsonDictionary(const std::string&, gx::ui::Widget*,
                                                      const rapidjson::Value&) override {}
    /** These files have no binary form. */
    gx::ui::Widget* createWidgetFromBinary(BinaryDocument*, const BinaryNode*, const char*) override { return nullptr; }
    gx::ui::Widget* widgetFromBinary(BinaryDocument*, const BinaryNode*) override { return nullptr; }
    void setPropsForAllWidgetFromBinary(WidgetReaderProtocol*, gx::ui::Widget*, BinaryDocument*,
                                        const BinaryNode*) override {}

    virtual void setPropsForWidgetFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setColorPropsForWidgetFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForButtonFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForCheckBoxFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForImageViewFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelAtlasFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLabelBMFontFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLoadingBarFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForSliderFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForTextFieldFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForLayoutFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);
    virtual void setPropsForScrollViewFromJsonDictionary(gx::ui::Widget* widget, const rapidjson::Value& options);

private:
    gx::ui::Widget* widgetFromJsonDictionary(const rapidjson::Value& node, int depth);
    /** The image name under key: as stored for a sheet frame, after the file's directory for a file. */
    std::string imageName(const rapidjson::Value& options, const char* key, bool merged) const;
};

} // namespace studio
