#pragma once
// The uncounted links between armatures, bones and animations: each side that points at another is listed by it,
// so whichever ends first clears the other's pointer.

#include <algorithm>
#include <vector>

namespace studio::detail {

/** Moves item from the list of the holder it leaves (null: none) to the list of the one it joins (null: none). */
template <class T>
void moveLink(T* item, std::vector<T*>* leaving, std::vector<T*>* joining)
{
    if (leaving)
        leaving->erase(std::remove(leaving->begin(), leaving->end(), item), leaving->end());
    if (joining)
        joining->push_back(item);
}

} // namespace studio::detail
