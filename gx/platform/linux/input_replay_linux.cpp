/*
 * Parses scripted input into a list of events and later feeds them to the engine frame by frame.
 * load runs parseLine over the lines and keeps the events only if the whole text passes. deliver
 * then walks the list with the cursor m_next and routes each event by its kind to the edit box, a
 * control, the key dispatcher or the platform view. It stops at the first event that is not yet
 * due, so it relies on the frame order that load enforces. Controls sit in one table shared by all
 * replays, looked up both while parsing and at delivery.
 */
#include "gx/platform/linux/input_replay_linux.h"

#include "gx/base/turn.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_keyboard.h"
#include "gx/files/file_utils.h"
#include "gx/platform/gl_view.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/native_text_input_linux.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"
#include "gx/base/string_utils.h"
#include "gx/director/director.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

namespace gx {

namespace {

// A file longer than this is not a short scripted input; refusing it keeps a stray large file from being parsed.
constexpr size_t kMaxTextBytes = 1024 * 1024;

struct KindName
{
    const char* name;
    InputReplay::Kind kind;
};

// These words are matched before the registered controls, so a control registered under one of
// them is not reached by a script line. Kind::Control has no entry, since its word is the
// control's own name.
constexpr KindName kKindNames[] = {
    {"touch-began", InputReplay::Kind::TouchBegan}, {"touch-moved", InputReplay::Kind::TouchMoved},
    {"touch-ended", InputReplay::Kind::TouchEnded}, {"touch-cancelled", InputReplay::Kind::TouchCancelled},
    {"key-down", InputReplay::Kind::KeyDown},       {"key-up", InputReplay::Kind::KeyUp},
    {"text-typed", InputReplay::Kind::TextTyped},   {"text-return", InputReplay::Kind::TextReturn},
};

struct KeyName
{
    const char* name;
    EventKeyboard::KeyCode code;
};

// Names a script may use for keys; a key that is not listed can still be given by its number,
// which parseKey accepts.
constexpr KeyName kKeyNames[] = {
    {"NONE", EventKeyboard::KeyCode::KEY_NONE},
    {"BACK", EventKeyboard::KeyCode::KEY_BACK},
    {"ESCAPE", EventKeyboard::KeyCode::KEY_ESCAPE},
    {"MENU", EventKeyboard::KeyCode::KEY_MENU},
    {"HOME", EventKeyboard::KeyCode::KEY_HOME},
    {"DELETE", EventKeyboard::KeyCode::KEY_DELETE},
    {"END", EventKeyboard::KeyCode::KEY_END},
    {"LEFT_ARROW", EventKeyboard::KeyCode::KEY_LEFT_ARROW},
    {"RIGHT_ARROW", EventKeyboard::KeyCode::KEY_RIGHT_ARROW},
    {"KP_HOME", EventKeyboard::KeyCode::KEY_KP_HOME},
    {"KP_DELETE", EventKeyboard::KeyCode::KEY_KP_DELETE},
    {"DPAD_LEFT", EventKeyboard::KeyCode::KEY_DPAD_LEFT},
    {"DPAD_RIGHT", EventKeyboard::KeyCode::KEY_DPAD_RIGHT},
    {"DPAD_UP", EventKeyboard::KeyCode::KEY_DPAD_UP},
    {"DPAD_DOWN", EventKeyboard::KeyCode::KEY_DPAD_DOWN},
};

bool isKey(InputReplay::Kind kind)
{
    return kind == InputReplay::Kind::KeyDown || kind == InputReplay::Kind::KeyUp;
}

bool isText(InputReplay::Kind kind)
{
    return kind == InputReplay::Kind::TextTyped || kind == InputReplay::Kind::TextReturn;
}

// A touch is whatever the other tests leave over, so a kind added to the enum counts as a touch
// until it is excluded here.
bool isTouch(InputReplay::Kind kind)
{
    return !isKey(kind) && !isText(kind) && kind != InputReplay::Kind::Control;
}

// Built at first use, so a control can be registered even while other files' statics are being
// initialised. There is no lock, hence the main-thread rule of setControl.
std::map<std::string, InputReplay::Control>& controls()
{
    static std::map<std::string, InputReplay::Control> s_controls;
    return s_controls;
}

// Takes the word only if all of it is a decimal number in the range; on failure the output is left
// untouched.
bool parseLong(const std::string& word, long minimum, long maximum, long* out)
{
    if (word.empty())
        return false;
    // strtol sets errno on overflow but does not clear it on success, so a stale value would
    // refuse a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(word.c_str(), &end, 10);
    // strtol stops at the first character it cannot use: "12x" leaves end at the "x" and is
    // refused.
    if (errno != 0 || *end != '\0' || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

// A coordinate: a finite number of points, or a percentage (0–100) of the view's extent.
bool parseCoordinate(std::string word, float* out, bool* inPercent)
{
    *inPercent = !word.empty() && word.back() == '%';
    if (*inPercent)
        word.pop_back();
    // Catches a lone "%" too, which is empty once its sign is removed.
    if (word.empty())
        return false;
    char* end = nullptr;
    const float value = std::strtof(word.c_str(), &end);
    // strtof also reads "nan" and "inf" and turns an overflow into infinity, so finiteness is
    // tested apart from the limit. Negative points pass, which lets a touch lie outside the view.
    if (*end != '\0' || !std::isfinite(value) || std::fabs(value) > 1e6f)
        return false;
    if (*inPercent && (value < 0.0f || value > 100.0f))
        return false;
    *out = value;
    return true;
}

// Tries the names first, exactly as spelled in the table, then a number. The number only has to
// fit 32 bits; it is not compared with the known key codes.
bool parseKey(const std::string& word, int32_t* out)
{
    for (const KeyName& key : kKeyNames) {
        if (word == key.name) {
            *out = static_cast<int32_t>(key.code);
            return true;
        }
    }
    long value = 0;
    if (!parseLong(word, INT32_MIN, INT32_MAX, &value))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

// One line without its comment: true with *hasEvent false for a blank line.
bool parseLine(const std::string& line, InputReplay::Event* event, bool* hasEvent, std::string* why)
{
    // Without a "#", find gives npos and substr keeps the whole line. The cut comes before the
    // words are looked at, so typed text cannot hold a "#": "text-typed a#b" types "a".
    std::istringstream words(line.substr(0, line.find('#')));
    std::vector<std::string> parts;
    for (std::string word; words >> word;)
        parts.push_back(word);
    *hasEvent = !parts.empty();
    if (parts.empty())
        return true;

    long frame = 0;
    if (!parseLong(parts[0], 0, InputReplay::kMaxFrame, &frame)) {
        *why = "the frame is not a whole number from 0 to " + std::to_string(InputReplay::kMaxFrame);
        return false;
    }
    event->frame = static_cast<int>(frame);
    if (parts.size() < 2) {
        *why = "no event";
        return false;
    }
    bool known = false;
    for (const KindName& kind : kKindNames) {
        if (parts[1] == kind.name) {
            event->kind = kind.kind;
            known = true;
        }
    }
    if (!known) {
        // Controls must be registered by now, or their lines count as unknown events and the whole
        // list is refused.
        const auto control = controls().find(parts[1]);
        if (control == controls().end()) {
            *why = "unknown event \"" + parts[1] + "\"";
            return false;
        }
        event->kind = InputReplay::Kind::Control;
        event->control = parts[1];
        // The size check above guarantees two parts, so begin() + 2 is valid; a control line
        // without arguments gives an empty list.
        event->words.assign(parts.begin() + 2, parts.end());
        *why = control->second.check ? control->second.check(event->words) : std::string();
        // An empty answer accepts the line, and so does a control without a check. Otherwise the
        // reason gets the control's name in front and the line is refused.
        if (!why->empty())
            *why = parts[1] + ": " + *why;
        return why->empty();
    }

    if (event->kind == InputReplay::Kind::TextReturn) {
        if (parts.size() != 2) {
            *why = "text-return takes nothing";
            return false;
        }
        return true;
    }
    if (event->kind == InputReplay::Kind::TextTyped) {
        if (parts.size() < 3) {
            *why = "text-typed takes the words typed";
            return false;
        }
        // The words were split at white space, so a run of blanks or tabs between them comes out
        // as one space.
        for (size_t i = 2; i < parts.size(); ++i)
            event->text += (i > 2 ? " " : "") + parts[i];
        return true;
    }
    if (isTouch(event->kind)) {
        long id = 0;
        // Five parts: frame, event, finger id, x and y.
        if (parts.size() != 5) {
            *why = "a touch takes a finger id, x and y";
            return false;
        }
        if (!parseLong(parts[2], 0, static_cast<long>(InputReplay::kMaxTouchId), &id)) {
            *why = "the finger id is not a whole number from 0 to " + std::to_string(InputReplay::kMaxTouchId);
            return false;
        }
        event->touchId = static_cast<intptr_t>(id);
        if (!parseCoordinate(parts[3], &event->x, &event->xInPercent) ||
            !parseCoordinate(parts[4], &event->y, &event->yInPercent)) {
            *why = "a coordinate is neither a number of points nor a percentage from 0 to 100";
            return false;
        }
        return true;
    }
    // The other kinds have returned above, so only key-down and key-up get here.
    if (parts.size() != 3) {
        *why = "a key event takes one key";
        return false;
    }
    if (!parseKey(parts[2], &event->keyCode)) {
        *why = "unknown key \"" + parts[2] + "\"";
        return false;
    }
    return true;
}

// Text the edit box being edited does not take is dropped with the cause: no box, text that is not UTF-8, or a box
// that refuses it, as an edit box refuses a change past its maximum length (whole, not cut).
void deliverText(const InputReplay::Event& event, int frame)
{
    // The view is used only before the text is handed over; nothing below the edit may touch it.
    const NativeTextInputLinux* view = StandInControl::getEditingTextView();
    if (!view) {
        logProblem("InputReplay: no edit box is being edited at frame %d; the scripted text is dropped", frame);
        return;
    }
    const bool typed = event.kind == InputReplay::Kind::TextTyped;
    // A return types a line break only in a multi-line view; a single-line view always takes it.
    const std::string text = typed ? event.text : std::string("\n");
    std::u16string units;
    // The conversion both validates the text and measures it, because the length is counted in
    // UTF-16 units: "é" is one unit, most emoji are two or more.
    if (!StringUtils::UTF8ToUTF16(text, units)) {
        logProblem("InputReplay: line %d: the typed text is not UTF-8; it is dropped", event.line);
        return;
    }
    // Measured before the edit: the delivery runs the box's handlers, which may free the view.
    const size_t wouldHold = view->getText().size() + units.size();
    const bool taken = typed ? StandInControl::typeEditBoxText(text) : StandInControl::pressEditBoxReturn();
    if (!taken)
        logProblem("InputReplay: line %d: the edit box being edited refuses the %s: with it the box would hold %zu "
                   "characters (UTF-16 units), more than its maximum length; the scripted text is dropped",
                   event.line, typed ? "typed text" : "line break", wouldHold);
}

} // namespace

// Registering a name again replaces its control. A loaded list holds only the name, so its events
// run whatever is registered when they are delivered.
void InputReplay::setControl(const std::string& name, Control control)
{
    if (control.run)
        controls()[name] = std::move(control);
    else
        controls().erase(name);
}

bool InputReplay::load(const std::string& text, const std::string& name)
{
    // Cleared before anything can fail, so each refusal below leaves an empty list rather than the
    // previous one.
    m_events.clear();
    m_next = 0;
    if (text.size() > kMaxTextBytes) {
        logProblem("InputReplay: \"%s\" is longer than %zu bytes; nothing is replayed", name.c_str(), kMaxTextBytes);
        return false;
    }
    // Events gather here and move to m_events only after the last line has passed.
    std::vector<Event> events;
    std::istringstream lines(text);
    int lineNumber = 0;
    for (std::string line; std::getline(lines, line);) {
        // Blank and comment lines count too, so the number in a log line matches the text.
        ++lineNumber;
        Event event;
        event.line = lineNumber;
        bool hasEvent = false;
        std::string why;
        // parseLine gives a reason whenever it refuses, and the two checks here add theirs for a
        // well-formed event. A non-empty reason is therefore the one sign of failure tested below.
        if (parseLine(line, &event, &hasEvent, &why) && hasEvent) {
            // Equal frames are fine: 30, 30, 32 passes, while 30 followed by 28 is refused.
            if (!events.empty() && event.frame < events.back().frame)
                why = "the frame comes before the previous line's";
            else if (events.size() >= kMaxEvents)
                why = "more than " + std::to_string(kMaxEvents) + " events";
        }
        if (!why.empty()) {
            logProblem("InputReplay: \"%s\" line %d: %s; nothing is replayed", name.c_str(), lineNumber, why.c_str());
            return false;
        }
        if (hasEvent)
            events.push_back(event);
    }
    m_events = std::move(events);
    return true;
}

bool InputReplay::loadFile(const std::string& path)
{
    FileUtils* files = FileUtils::getInstance();
    // An absolute path comes back as it is, found or not.
    const std::string fullPath = files->fullPathForFilename(path);
    if (fullPath.empty() || !files->isFileExist(fullPath)) {
        // load is not reached on this path, so the old list and cursor are reset here.
        m_events.clear();
        m_next = 0;
        logProblem("InputReplay: no file \"%s\"; nothing is replayed", path.c_str());
        return false;
    }
    return load(files->getStringFromFile(fullPath), path);
}

// Frames may be skipped without losing input: after frame 10, a call with 40 hands over the events
// of frames 12, 30 and 40 in one go. A call with a lower frame than before repeats nothing.
void InputReplay::deliver(int frame)
{
    Director* director = Director::getInstance();
    while (m_next < m_events.size() && m_events[m_next].frame <= frame) {
        // The cursor moves before the event is handed over, so a handler that calls deliver again
        // goes on with the next event instead of repeating this one. Dropped events count as
        // delivered too.
        const Event& event = m_events[m_next++];
        // Each scripted event is the system delivering one: an entry, so a turn.
        const Turn turn;
        if (isText(event.kind)) {
            deliverText(event, frame);
            continue;
        }
        if (event.kind == Kind::Control) {
            // Looked up afresh, since the control may have been removed after the list was loaded.
            const auto control = controls().find(event.control);
            const std::string failure = control == controls().end() ? std::string("no such control")
                                                                     : control->second.run(event.words);
            if (!failure.empty())
                logProblem("InputReplay: line %d (%s): %s", event.line, event.control.c_str(), failure.c_str());
            continue;
        }
        if (isKey(event.kind)) {
            if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
                // The event lives on the stack and is gone after the dispatch, so a listener must
                // not keep its address.
                EventKeyboard key(static_cast<EventKeyboard::KeyCode>(event.keyCode), event.kind == Kind::KeyDown);
                dispatcher->dispatchEvent(&key);
            }
            continue;
        }
        GLView* glView = director->getOpenGLView();
        // The cast is unchecked: the GL view has to hand out a GXEAGLView here.
        auto* view = glView ? static_cast<GXEAGLView*>(glView->getEAGLView()) : nullptr;
        if (!view) {
            if (!m_reportedNoView)
                logProblem("InputReplay: no view to touch; scripted touches are dropped");
            // The flag belongs to the object and load does not reset it, so later lists on the
            // same object drop their touches without another log line.
            m_reportedNoView = true;
            continue;
        }
        // Read for each touch, so a percentage follows the view's size at that moment.
        const Size size = view->getBounds().size;
        GXTouchPoint touch;
        touch.id = event.touchId;
        // In a view 320 points wide, 50% becomes 320 * 50 / 100 = 160; a value in points goes
        // through unchanged.
        touch.x = event.xInPercent ? size.width * event.x / 100.0f : event.x;
        touch.y = event.yInPercent ? size.height * event.y / 100.0f : event.y;
        switch (event.kind) {
        case Kind::TouchBegan:
            view->touchesBegan(1, &touch);
            break;
        case Kind::TouchMoved:
            view->touchesMoved(1, &touch);
            break;
        case Kind::TouchEnded:
            view->touchesEnded(1, &touch);
            break;
        // Only TouchCancelled is left, as text, control and key events have continued the loop
        // above.
        default:
            view->touchesCancelled(1, &touch);
            break;
        }
    }
}

} // namespace gx
