#pragma once
// The simple audio engine's notices: an observer list inside the audio layer, called on the posting thread.

#include <functional>
#include <string>

namespace gx::simple_audio {

/** A play failed while no OpenAL context was current. */
extern const char* const kNoticeBadAlContext;
/** The loader thread finished a batch of buffer loads. */
extern const char* const kNoticeAsynchLoadComplete;
/** The shared audio manager exists. */
extern const char* const kNoticeAudioManagerInitialised;

/** Thread-safe; observers run on the posting thread, outside the list's lock. */
class Notices
{
public:
    Notices() = delete;
    /** The id removes the observer (never 0). */
    static int addObserver(const std::string& name, std::function<void()> observer);
    static void removeObserver(int observerID);
    static void post(const std::string& name);
};

} // namespace gx::simple_audio
