#pragma once
// gx::PlatformMusicPlayer: the target's player of whole music files (one track, its loops, volume and position).

#include <cstdint>
#include <memory>
#include <string>

namespace gx {

/** Main thread only; the delegate is called on the main thread. */
class PlatformMusicPlayer
{
public:
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        /** The track ended by itself (all its loops played) or its decoding failed. */
        virtual void musicPlayerDidFinishPlaying(PlatformMusicPlayer* player, bool successfully) = 0;
        /** An audio-session interruption paused the player. */
        virtual void musicPlayerBeginInterruption(PlatformMusicPlayer*) {}
        /** The interruption that paused the player has ended; the player stays paused. */
        virtual void musicPlayerEndInterruption(PlatformMusicPlayer*) {}
    };

    /** A player on the file at this full path; null with a non-zero error when it cannot be played. */
    static std::unique_ptr<PlatformMusicPlayer> create(const std::string& path, int& outError);
    ~PlatformMusicPlayer();
    PlatformMusicPlayer(const PlatformMusicPlayer&) = delete;
    PlatformMusicPlayer& operator=(const PlatformMusicPlayer&) = delete;

    /** Readies the output so that play starts at once. */
    bool prepareToPlay();
    bool play();
    void pause();
    /** Stops; the position stays where it was. */
    void stop();
    bool isPlaying() const;
    /** Seconds into the track. */
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;
    /** 0..1. */
    void setVolume(float volume);
    float volume() const;
    /** -1: endless; 0: once; n: n more times. */
    void setNumberOfLoops(int64_t loops);
    int64_t numberOfLoops() const;
    void setDelegate(Delegate* delegate);

    struct Impl;

private:
    explicit PlatformMusicPlayer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> m_impl;
};

} // namespace gx
