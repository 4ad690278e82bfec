#pragma once
// The SDK's view tree: views with their layer's look, labels, buttons with target-action, text fields, image views,
// tables, activity indicators, dashed shape layers and view controllers, plus the screen, text measurement and the
// keyboard notices. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sdk {

struct Point
{
    double x = 0.0;
    double y = 0.0;
};

struct Size
{
    double width = 0.0;
    double height = 0.0;
};

struct Rect
{
    double x = 0.0;
    double y = 0.0;
    double width = 0.0;
    double height = 0.0;

    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2.0; }
    double midY() const { return y + height / 2.0; }
};

/** An RGBA colour, each component from 0 to 1. */
struct Color
{
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    static Color whiteColor() { return {1.0, 1.0, 1.0, 1.0}; }
    static Color blackColor() { return {0.0, 0.0, 0.0, 1.0}; }
    static Color lightGrayColor() { return {2.0 / 3.0, 2.0 / 3.0, 2.0 / 3.0, 1.0}; }
    static Color orangeColor() { return {1.0, 0.5, 0.0, 1.0}; }
    static Color yellowColor() { return {1.0, 1.0, 0.0, 1.0}; }
    static Color blueColor() { return {0.0, 0.0, 1.0, 1.0}; }
    static Color clearColor() { return {0.0, 0.0, 0.0, 0.0}; }
    /** 0xRRGGBB, alpha 1. */
    static Color rgbHex(uint32_t rgb);
    /** "#RRGGBB" or "RRGGBB": one leading "#" dropped, leading blanks skipped, hex digits read up to the first other
     *  character; nothing when no digit is read. */
    static std::optional<Color> fromHexText(const std::string& text);

    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const { return !(*this == other); }
};

enum class TextAlignment
{
    Natural,
    Left,
    Center,
    Right,
};

/** A recorded shape layer: a stroked polyline over its view. */
struct ShapeLayer
{
    std::vector<Point> path;
    std::optional<Color> strokeColor;
    std::optional<Color> fillColor;
    double lineWidth = 1.0;
    /** "butt", "round" or "square". */
    std::string lineCap = "butt";
    /** On and off lengths; empty for a solid line. */
    std::vector<double> lineDashPattern;
};

/** A rectangle of the view tree with its layer's look; owns its subviews. */
class View : public std::enable_shared_from_this<View>
{
public:
    explicit View(const Rect& frame = Rect());
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    template <typename T, typename... Args>
    static std::shared_ptr<T> make(Args&&... args)
    {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    const Rect& frame() const { return m_frame; }
    void setFrame(const Rect& frame) { m_frame = frame; }
    Rect bounds() const { return Rect{0.0, 0.0, m_frame.width, m_frame.height}; }
    /** The frame in the coordinates of the tree's root. */
    Rect frameInRoot() const;

    /** Adds on top; a view that has another superview leaves it first. */
    void addSubview(const std::shared_ptr<View>& view);
    void removeFromSuperview();
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    /** This view or the first of its descendants (depth first) with the tag. */
    View* viewWithTag(long tag);

    long tag = 0;
    bool hidden = false;
    double alpha = 1.0;
    std::optional<Color> backgroundColor;
    bool opaque = true;
    bool userInteractionEnabled = true;
    std::optional<Color> tintColor;

    // The layer's look.
    double cornerRadius = 0.0;
    double borderWidth = 0.0;
    std::optional<Color> borderColor;
    bool masksToBounds = false;
    std::vector<ShapeLayer> sublayers;

    /** Whether a touch on this view reaches it: it and every ancestor are shown, opaque enough and take touches. */
    bool takesTouches() const;

private:
    Rect m_frame;
    View* m_superview = nullptr;
    std::vector<std::shared_ptr<View>> m_subviews;
};

class Label : public View
{
public:
    using View::View;

    std::string text;
    TextAlignment textAlignment = TextAlignment::Natural;
    /** Points of the system font. */
    double fontSize = 17.0;
    std::optional<Color> textColor;
    /** 0 for any number. */
    int numberOfLines = 1;
    bool adjustsFontSizeToFitWidth = false;
    double minimumScaleFactor = 0.0;
};

/** Control states a button keeps a title and an image for. */
enum class ControlState
{
    Normal,
    Selected,
};

/** A button: titles and images by state, selected and enabled, and its touch-up-inside actions by name. */
class Button : public View
{
public:
    enum class Type
    {
        Custom,
        System,
    };

    explicit Button(Type type = Type::Custom, const Rect& frame = Rect()) : View(frame), m_type(type) {}

    Type type() const { return m_type; }
    void setTitle(const std::string& title, ControlState state) { m_titles[state] = title; }
    /** The title for the state, falling back to the normal one. */
    std::string title(ControlState state = ControlState::Normal) const;
    /** The image's name for the state (empty: none), as loaded from the image bundle. */
    void setImage(const std::string& name, ControlState state) { m_images[state] = name; }
    std::string image(ControlState state = ControlState::Normal) const;
    /** The image the button shows now. */
    std::string currentImage() const { return image(selected ? ControlState::Selected : ControlState::Normal); }

    bool selected = false;
    bool enabled = true;
    TextAlignment contentAlignment = TextAlignment::Center;
    double titleFontSize = 15.0;
    bool titleAdjustsFontSizeToFitWidth = false;
    double titleMinimumScaleFactor = 0.0;

    /** Adds a touch-up-inside action; the name is the operation it starts. */
    void addAction(const std::string& name, std::function<void(Button&)> action);
    /** The names of the actions, in the order added. */
    std::vector<std::string> actionNames() const;
    /** Runs every action, as a completed touch does. */
    void sendTouchUpInside();

private:
    struct Action
    {
        std::string name;
        std::function<void(Button&)> run;
    };

    Type m_type;
    std::map<ControlState, std::string> m_titles;
    std::map<ControlState, std::string> m_images;
    std::vector<Action> m_actions;
};

class TextField;

/** What a text field asks its delegate; every answer defaults to yes. */
class TextFieldDelegate
{
public:
    virtual ~TextFieldDelegate() = default;
    virtual bool textFieldShouldBeginEditing(TextField&) { return true; }
    /** The change replaces `length` bytes at `location` with the text. */
    virtual bool textFieldShouldChangeCharacters(TextField&, size_t /*location*/, size_t /*length*/,
                                                 const std::string& /*replacement*/)
    {
        return true;
    }
    virtual bool textFieldShouldReturn(TextField&) { return true; }
};

/** A one-line text field. A secure field's text is never traced. */
class TextField : public View
{
public:
    using View::View;
    ~TextField() override;

    std::string text;
    std::string placeholder;
    bool secureTextEntry = false;
    /** A secure field clears when editing begins again, unless its delegate keeps the text. */
    bool clearsOnBeginEditing = false;
    double fontSize = 17.0;
    bool adjustsFontSizeToFitWidth = false;
    double minimumFontSize = 0.0;
    std::weak_ptr<TextFieldDelegate> delegate;

    bool isFirstResponder() const { return m_firstResponder; }
    /** Starts editing when the delegate allows it; true when it did. */
    bool becomeFirstResponder();
    void resignFirstResponder();
    /** The player types: replaces the bytes at the range, when the delegate allows it. */
    void typeText(size_t location, size_t length, const std::string& replacement);
    /** The player types at the end of the text. */
    void typeText(const std::string& text);
    /** The player presses the return key; the delegate's answer. */
    bool pressReturn();

    /** The field that is being edited; null for none. */
    static TextField* firstResponder();

private:
    bool m_firstResponder = false;
    // A secure field that begins editing again drops its text at the first key, as the device does.
    bool m_clearAtNextKey = false;
};

/** An image view: the name of its image (empty when the image could not be loaded). */
class ImageView : public View
{
public:
    using View::View;

    std::string image;
};

/** An activity indicator. */
class ActivityIndicator : public View
{
public:
    enum class Style
    {
        WhiteLarge,
        Large,
    };

    using View::View;

    Style style = Style::Large;
    bool animating = false;
};

class TableView;

/** A table row's view. */
class TableViewCell : public View
{
public:
    explicit TableViewCell(std::string reuseIdentifier) : m_reuseIdentifier(std::move(reuseIdentifier)) {}

    const std::string& reuseIdentifier() const { return m_reuseIdentifier; }
    /** None, or the default highlight. */
    bool selectionStyleNone = false;

private:
    std::string m_reuseIdentifier;
};

/** Answers a table's questions. */
class TableViewDataSource
{
public:
    virtual ~TableViewDataSource() = default;
    virtual size_t numberOfRows(TableView& table) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView& table, size_t row) = 0;
};

class TableViewDelegate
{
public:
    virtual ~TableViewDelegate() = default;
    virtual double heightForRow(TableView&, size_t /*row*/) { return 44.0; }
    virtual void didSelectRow(TableView&, size_t /*row*/) {}
};

/** A table of one section; reloadData asks the data source for every row again. */
class TableView : public View
{
public:
    using View::View;

    std::weak_ptr<TableViewDataSource> dataSource;
    std::weak_ptr<TableViewDelegate> delegate;
    bool separatorNone = false;

    /** Rows are never more than this, whatever the data source says. */
    static constexpr size_t kMaxRows = 10000;

    void reloadData();
    size_t numberOfRows() const { return m_cells.size(); }
    /** The cell shown for the row; null when out of range. */
    std::shared_ptr<TableViewCell> cellForRow(size_t row) const;
    double heightOfRow(size_t row) const;
    /** The player taps a row. */
    void selectRow(size_t row);
    /** How many times the table was reloaded. */
    int reloadCount() const { return m_reloads; }

private:
    std::vector<std::shared_ptr<TableViewCell>> m_cells;
    std::vector<double> m_heights;
    int m_reloads = 0;
};

/** Owns a view, made on first use (then viewDidLoad runs), and child controllers. */
class ViewController : public std::enable_shared_from_this<ViewController>
{
public:
    ViewController();
    virtual ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    /** The view, loaded on first use with the screen's bounds. */
    const std::shared_ptr<View>& view();
    bool isViewLoaded() const { return m_view != nullptr; }

    void addChildViewController(const std::shared_ptr<ViewController>& child);
    void removeFromParentViewController();
    ViewController* parentViewController() const { return m_parent; }
    const std::vector<std::shared_ptr<ViewController>>& childViewControllers() const { return m_children; }

protected:
    virtual void viewDidLoad() {}

private:
    std::shared_ptr<View> m_view;
    ViewController* m_parent = nullptr;
    std::vector<std::shared_ptr<ViewController>> m_children;
};

/** The main screen. */
class Screen
{
public:
    Screen() = delete;
    /** The bounds in points. */
    static Rect bounds();
};

/** The major version of the operating system (13 for "13.4"); 0 when it cannot be read. */
int systemMajorVersion();

/**
 * The bounding size of the text in the system font of the size, wrapped to the width with unbounded height. A
 * fixed metric: each character (UTF-8 code point) advances half the font size, a line is 1.2 times the font size,
 * lines break at line breaks and where the next character would pass the width.
 */
Size measureText(const std::string& text, double fontSize, double width);

/** The keyboard's notices on the default notification centre; the payload holds the keyboard's end frame. */
constexpr const char kKeyboardWillShowNotification[] = "UIKeyboardWillShowNotification";
constexpr const char kKeyboardWillHideNotification[] = "UIKeyboardWillHideNotification";
constexpr const char kKeyboardFrameEndKey[] = "UIKeyboardFrameEndUserInfoKey";

class SdkValue;
/** The keyboard's end frame in a keyboard notice's payload; all zero when there is none. */
Rect keyboardFrameEnd(const std::optional<SdkValue>& userInfo);

/** Runs the task after `seconds` of animation; the view tree has no animation, so the end state is set at once. */
void animate(double seconds, const std::function<void()>& changes);

} // namespace sdk
