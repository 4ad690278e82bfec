#pragma once
// gx::InputReplay: the touch and key stand-ins' scripted input: a short list of touches and key presses, each at a
// given frame, handed to the engine the way the device would hand it over, so a headless run takes the same path
// every time.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx {

/**
 * A replay list, read from text of one event a line:
 *
 *     # frame  event         arguments
 *     30       touch-began   1  50%  240      finger id, then x and y in the view (points, or a percentage of
 *     32       touch-ended   1  50%  240      the view's width or height); y grows downwards, as on the device
 *     60       key-down      RIGHT_ARROW      a key name of EventKeyboard::KeyCode without "KEY_", or a number
 *     64       key-up        RIGHT_ARROW
 *     70       text-typed    Ada Lovelace     the player types the words (one space between them) into the edit
 *     72       text-return                    box being edited, then presses its return key
 *
 * Events are touch-began, touch-moved, touch-ended, touch-cancelled, key-down, key-up, text-typed and text-return,
 * and the names of the controls registered with setControl (say "sdk", whose words drive the SDK's stand-ins); "#"
 * starts a comment.
 * Frames count from whatever the caller calls frame 0 and never go down from one line to the next. A malformed
 * line makes the whole list refused (logged with its line number) so that a run never follows half a script.
 */
class InputReplay
{
public:
    enum class Kind
    {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        KeyDown,
        KeyUp,
        TextTyped,
        TextReturn,
        /** A registered control's line: its name and the words after it. */
        Control,
    };

    /**
     * A control that replay lines drive by name. Both functions take the words after the name and answer "" or
     * why not: check at load (a refusal makes the line malformed), run at delivery (a failure is logged with the
     * line's number, and the replay goes on).
     */
    struct Control
    {
        std::function<std::string(const std::vector<std::string>&)> check;
        std::function<std::string(const std::vector<std::string>&)> run;
    };

    /** One scripted event. A coordinate given as a percentage keeps it in percent until delivery. */
    struct Event
    {
        int frame = 0;
        Kind kind = Kind::TouchBegan;
        intptr_t touchId = 0;
        float x = 0.0f;
        float y = 0.0f;
        bool xInPercent = false;
        bool yInPercent = false;
        int32_t keyCode = 0;
        std::string text;
        std::string control;
        std::vector<std::string> words;
        /** The line it was read from, for log lines. */
        int line = 0;
    };

    /** The most events one list holds, and the highest frame and touch id a line may name. */
    static constexpr size_t kMaxEvents = 10000;
    static constexpr int kMaxFrame = 100000000;
    static constexpr intptr_t kMaxTouchId = 1000000;

    /** Registers the control under the event name (not one of the built-in events); an empty run removes it.
     *  Main thread, before the lists that use it are loaded. */
    static void setControl(const std::string& name, Control control);

    /** Reads the list from text; name is for log lines. On any malformed line: a log line, an empty list and
     *  false. Replaces what was loaded before and starts delivery from the first event. */
    bool load(const std::string& text, const std::string& name);
    /** Reads the file (through FileUtils); a missing or unreadable file logs a line and leaves the list empty. */
    bool loadFile(const std::string& path);

    /** Hands over every event not yet delivered whose frame is at most the given one, in list order: touches to
     *  the director's GL view through its platform view, keys to the director's event dispatcher, text to the edit
     *  box being edited, control lines to their control. Events that find no view are dropped with one log line;
     *  text no box takes (none is being edited, the text is not UTF-8, the box refuses it as past its maximum
     *  length) is dropped with a log line each that says which. */
    void deliver(int frame);

    const std::vector<Event>& getEvents() const { return m_events; }
    /** How many events have been handed over. */
    size_t getDeliveredCount() const { return m_next; }

private:
    std::vector<Event> m_events;
    size_t m_next = 0;
    bool m_reportedNoView = false;
};

} // namespace gx
