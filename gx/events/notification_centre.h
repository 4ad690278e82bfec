#pragma once
// NotificationCentre: named observers that hold a script handler id, looked up by notification name.

#include <string>
#include <vector>

namespace gx {

/** Observers in the order they were added; each pairs a notification name with a script handler id. Observers are
 *  added and removed from C++ only: scripts have no way to register one. */
class NotificationCentre
{
public:
    struct Observer
    {
        std::string name;
        int handler = 0;
    };

    /** Appends an observer; the same pair may be added again. */
    void addObserver(const std::string& name, int handler);
    /** Removes every observer of the name and handler. */
    void removeObserver(const std::string& name, int handler);

    /** The handler id of the first observer whose name equals the name byte for byte; 0 for an empty name or no
     *  match. Changes nothing. */
    int findScriptHandlerByName(const std::string& name) const;

private:
    std::vector<Observer> m_observers;
};

} // namespace gx
