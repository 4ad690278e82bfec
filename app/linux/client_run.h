#pragma once
// The Linux client's run: its command-line options and the captured frames it writes as PNG files.

#include <string>

/** What the client's command line chose. */
struct ClientOptions
{
    static constexpr int kDefaultFrames = 120;
    static constexpr int kDefaultCaptureEvery = 60;
    /** The replay list beside the game's scripts, looked up over the search paths when the game starts. */
    static constexpr const char* kDefaultInput = "src/input_replay.txt";
    /** The fixed frame clock's step: one refresh of a 60 Hz screen. */
    static constexpr double kFixedFrameStep = 1.0 / 60.0;

    int frames = kDefaultFrames;
    bool forever = false;
    /** Where captured frames go; empty: none are captured. */
    std::string captureDir;
    int captureEvery = kDefaultCaptureEvery;
    bool fixedClock = false;
    /** The main screen in points; 0 keeps the platform's default. */
    int width = 0;
    int height = 0;
    /** The replay list; empty: none. */
    std::string input = kDefaultInput;
    /** --help or -h: print the usage and exit 0, running nothing. */
    bool help = false;
};

/** Reads the options after the program name; false with a message naming the bad one. */
bool parseClientOptions(int argc, const char* const* argv, ClientOptions* options, std::string* error);

/** The usage text. */
std::string clientUsage(const char* program);

/** The exit status of a client that did not run: a bad option, an unusable setting, a writable folder in use. */
constexpr int kClientNotStarted = 2;

/** Why the launch cannot use resourceRoot (GX_RESOURCE_ROOT: a folder that is missing or is a file); empty when
 *  it can or when none is given. */
std::string resourceRootProblem(const char* resourceRoot);

/**
 * An exclusive lock on the writable folder (the file "gx-client.lock" in it), held while this object lives: two
 * clients over one folder would download and install patches over each other.
 */
class WritableFolderLock
{
public:
    WritableFolderLock() = default;
    ~WritableFolderLock();
    WritableFolderLock(const WritableFolderLock&) = delete;
    WritableFolderLock& operator=(const WritableFolderLock&) = delete;

    /** The lock file's name inside the folder. */
    static constexpr const char* kFileName = "gx-client.lock";

    /** Takes the lock on folder (ending with "/"); false with the reason in *error when another process holds it
     *  or the lock file cannot be opened. */
    bool acquire(const std::string& folder, std::string* error);

private:
    int m_fd = -1;
};

/**
 * Writes the frames the game draws as DIR/frame-NNNNN.png (NNNNN: the game frame, counted from the frame the game's
 * scripts started in). A frame is due every `every` game frames; when a due frame is not drawn (the director's
 * dirty-draw mode skipped it), the next drawn one is written instead.
 */
class FrameCapture
{
public:
    FrameCapture(std::string dir, int every);

    /** Makes the folder and removes the frame files an earlier run left in it (only frame-*.png); false with a
     *  log line when the folder cannot be made. */
    bool prepare();
    /** Called after a frame of width × height pixels was drawn, before it is presented: writes it when due. */
    void frameDrawn(int gameFrame, int width, int height);

    /** True when the game frame is due, so its caller makes the director draw it even in a still scene. */
    bool isDue(int gameFrame) const { return gameFrame >= m_nextDue; }
    const std::string& getDir() const { return m_dir; }
    int getWrittenCount() const { return m_written; }

    /** Reads the current frame buffer (width × height pixels from the bottom left) and writes it as an RGB PNG,
     *  top row first; false with a log line on failure. */
    static bool writeFrameBuffer(const std::string& path, int width, int height);

private:
    std::string m_dir;
    int m_every;
    int m_nextDue;
    int m_written = 0;
};
