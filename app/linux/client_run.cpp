/*
 * Turns the command line into ClientOptions, checks the resource folder, locks the writable folder
 * and saves drawn frames as PNG files. The main program uses these in that order, and a failure in
 * the first three ends the launch with a message passed back as a string. FrameCapture reports its
 * failures to the problem log instead, and the run goes on without the picture. Its state is the
 * next due game frame: the frame loop reads it through isDue to force a draw, and frameDrawn moves
 * it on.
 */
#include "app/linux/client_run.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace {

constexpr long kMostFrames = 1000000000L;
constexpr int kLargestSide = 8192;
constexpr int kSmallestSide = 16;

// Accepts text only when strtol uses all of it and the value lies in the inclusive range, so "12x"
// and an empty string fail. *out is left untouched on failure.
bool parseWhole(const char* text, long minimum, long maximum, long* out)
{
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < minimum || value > maximum)
        return false;
    *out = value;
    return true;
}

// "WIDTHxHEIGHT" in points.
bool parseSize(const std::string& text, int* width, int* height)
{
    // Splits at the first lowercase "x": "1136x640" gives "1136" and "640". In "640x480x2" the
    // second part is "480x2", which parseWhole rejects.
    const size_t x = text.find('x');
    if (x == std::string::npos)
        return false;
    // Both sides go into locals first, so a bad height does not leave a new width behind.
    long w = 0;
    long h = 0;
    if (!parseWhole(text.substr(0, x).c_str(), kSmallestSide, kLargestSide, &w) ||
        !parseWhole(text.substr(x + 1).c_str(), kSmallestSide, kLargestSide, &h))
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

bool isFrameFileName(const std::string& name)
{
    // The prefix and suffix take 10 characters, so at least one must stand between them; the
    // length test also keeps size() - 4 from wrapping on short names. What stands between is not
    // checked for digits.
    return name.size() > 10 && name.compare(0, 6, "frame-") == 0 && name.compare(name.size() - 4, 4, ".png") == 0;
}

} // namespace

bool parseClientOptions(int argc, const char* const* argv, ClientOptions* options, std::string* error)
{
    // Options apply from left to right, so a later one overrides an earlier one: "--no-input
    // --input a.txt" replays a.txt. After a failure, the options already read stay set.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Null when the option is the last argument; the branches that need a value test for that
        // before reading it.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        if (option == "--help" || option == "-h") {
            // Parsing goes on after this, so a bad option later in the line still fails instead of
            // showing the help.
            options->help = true;
        } else if (option == "--forever") {
            options->forever = true;
        } else if (option == "--fixed-clock") {
            options->fixedClock = true;
        } else if (option == "--frames" || option == "--capture-every") {
            if (!value || !parseWhole(value, 1, kMostFrames, &number)) {
                *error = option + " takes a whole number from 1 to " + std::to_string(kMostFrames);
                return false;
            }
            (option == "--frames" ? options->frames : options->captureEvery) = static_cast<int>(number);
            // Steps over the value, which would otherwise be read as the next option.
            ++i;
        } else if (option == "--capture" || option == "--input") {
            if (!value || value[0] == '\0') {
                *error = option + " takes a path";
                return false;
            }
            (option == "--capture" ? options->captureDir : options->input) = value;
            ++i;
        } else if (option == "--no-input") {
            options->input.clear();
        } else if (option == "--size") {
            if (!value || !parseSize(value, &options->width, &options->height)) {
                *error = "--size takes WIDTHxHEIGHT in points, each from " + std::to_string(kSmallestSide) + " to " +
                         std::to_string(kLargestSide);
                return false;
            }
            ++i;
        } else {
            // A game folder given as an argument is the likeliest mistake: say where it goes instead.
            *error = "unknown option " + option + " (the game folder is given by GX_RESOURCE_ROOT, not as an argument)";
            return false;
        }
    }
    return true;
}

std::string clientUsage(const char* program)
{
    // snprintf cuts the text to fit and still terminates it, so a very long program name costs the
    // end of the help. Added help lines must fit here too, and the arguments must follow the order
    // of the placeholders.
    char text[2048];
    std::snprintf(
        text, sizeof(text),
        "usage: %s [--frames N | --forever] [--capture DIR [--capture-every N]] [--fixed-clock] [--size WxH]\n"
        "          [--input FILE | --no-input] [--help]\n"
        "  --frames N         run N frames, then report and exit (default %d); a game that ends the run itself\n"
        "                     (it pops its last scene) is reported as it ends\n"
        "  --forever          run until interrupted (SIGINT or SIGTERM: the run stops after the frame and is\n"
        "                     reported; a second one stops it at once)\n"
        "  --capture DIR      write the frames the game draws as DIR/frame-NNNNN.png (NNNNN counts from the frame\n"
        "                     the game's scripts start in)\n"
        "  --capture-every N  a frame every N game frames (default %d)\n"
        "  --fixed-clock      from the game's start, every frame is 1/60 s long and frames run back to back:\n"
        "                     repeatable runs (the update before it keeps the host's clock)\n"
        "  --size WxH         the screen in points (default 1136x640)\n"
        "  --input FILE       the scripted touches and keys, looked up over the game's search paths\n"
        "                     (default %s; a missing file is logged and replays nothing)\n"
        "  --no-input         no scripted input\n"
        "  --help, -h         print this and exit\n"
        "Resources come from GX_RESOURCE_ROOT (default: the bundled sample game); files are written to\n"
        "GX_WRITABLE_PATH (default: a per-user directory), which one client uses at a time.\n"
        "Exit status: 0 when the run ends, 2 when the client did not start (a bad option, an unusable\n"
        "GX_RESOURCE_ROOT, a writable folder in use), 3 when the game's start script failed, 4 when the game\n"
        "could not start (no updater script, the updater's start script failed, or no Lua state), 130 or 143\n"
        "when a second SIGINT or SIGTERM stopped it at once (no summary line).\n",
        program, ClientOptions::kDefaultFrames, ClientOptions::kDefaultCaptureEvery, ClientOptions::kDefaultInput);
    return text;
}

std::string resourceRootProblem(const char* resourceRoot)
{
    // No setting is not a problem: the caller falls back to the sample game.
    if (!resourceRoot || resourceRoot[0] == '\0')
        return std::string();
    struct stat info{};
    if (::stat(resourceRoot, &info) != 0)
        return std::string("GX_RESOURCE_ROOT \"") + resourceRoot + "\" does not exist";
    if (!S_ISDIR(info.st_mode))
        return std::string("GX_RESOURCE_ROOT \"") + resourceRoot + "\" is not a folder";
    return std::string();
}

WritableFolderLock::~WritableFolderLock()
{
    // Closing drops the lock; the file stays for the next client.
    if (m_fd >= 0)
        ::close(m_fd);
}

bool WritableFolderLock::acquire(const std::string& folder, std::string* error)
{
    const std::string path = folder + kFileName;
    // O_NOFOLLOW refuses a lock file that is a symbolic link. O_CLOEXEC keeps the descriptor out
    // of programs started by exec, since an inherited copy would hold the lock after this client
    // ends.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK rather than wait for the other
    // client. The system drops the lock when the process ends, even by a crash, so a leftover file
    // does not block the next start.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first because close may change errno.
        const int reason = errno;
        ::close(fd);
        *error = reason == EWOULDBLOCK
                     ? "the writable folder " + folder + " is in use by another running client (" + kFileName + ")"
                     : "cannot lock " + path + ": " + std::strerror(reason);
        return false;
    }
    // Kept open from here on, as the lock lasts only as long as the descriptor.
    m_fd = fd;
    return true;
}

// A step of zero or less becomes 1, as the catch-up loop in frameDrawn would not end with a step
// of 0. The first due frame is the step itself, not frame 0. m_nextDue reads m_every, so m_every
// must stay declared before it.
FrameCapture::FrameCapture(std::string dir, int every)
    : m_dir(std::move(dir)), m_every(every > 0 ? every : 1), m_nextDue(m_every)
{
}

bool FrameCapture::prepare()
{
    std::error_code error;
    // A folder that already exists is not an error here.
    std::filesystem::create_directories(m_dir, error);
    if (error || !std::filesystem::is_directory(m_dir, error)) {
        gx::logProblem("FrameCapture: cannot make the folder \"%s\"; no frames are written", m_dir.c_str());
        return false;
    }
    // If the folder cannot be listed, the iterator equals the end and the loop does nothing. A
    // file that cannot be removed is passed over, and capture still goes ahead.
    for (const auto& entry : std::filesystem::directory_iterator(m_dir, error)) {
        if (entry.is_regular_file(error) && isFrameFileName(entry.path().filename().string()))
            std::filesystem::remove(entry.path(), error);
    }
    return true;
}

void FrameCapture::frameDrawn(int gameFrame, int width, int height)
{
    // With a step of 60, frame 60 is written and 120 is due next. If the next drawn frame is 185,
    // it is written under its own number and the due frame moves through 120 and 180 to 240. A
    // failed write moves it on as well, so it is not retried on the next frame.
    if (gameFrame < m_nextDue)
        return;
    char name[32];
    // Five digits is a minimum width: 60 gives "frame-00060.png" and 123456 gives
    // "frame-123456.png".
    std::snprintf(name, sizeof(name), "frame-%05d.png", gameFrame);
    if (writeFrameBuffer((std::filesystem::path(m_dir) / name).string(), width, height))
        ++m_written;
    // Due frames the director skipped are not made up one by one: the next due one follows this frame.
    while (m_nextDue <= gameFrame)
        m_nextDue += m_every;
}

bool FrameCapture::writeFrameBuffer(const std::string& path, int width, int height)
{
    // Checked before the sizes are used to allocate; the limit is 32768 pixels a side.
    if (width <= 0 || height <= 0 || width > kLargestSide * 4 || height > kLargestSide * 4) {
        gx::logProblem("FrameCapture: no frame buffer of %d x %d to read", width, height);
        return false;
    }
    // Widened before multiplying, since 32768 x 32768 pixels of 4 bytes is more than an int holds.
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<unsigned char> pixels(rowBytes * static_cast<size_t>(height));
    // Rows must follow each other without padding to match rowBytes. With an alignment of 8, a row
    // 3 pixels wide would take 16 bytes instead of 12 and the read would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads from the bottom row up; images are stored top row first.
    std::vector<unsigned char> flipped(pixels.size());
    // With a height of 3, output row 0 comes from row 2, row 1 from itself and row 2 from row 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(&flipped[static_cast<size_t>(y) * rowBytes],
                    &pixels[static_cast<size_t>(height - 1 - y) * rowBytes], rowBytes);
    auto* image = new gx::Image();
    const bool written =
        image->initWithRawData(flipped.data(), static_cast<int64_t>(flipped.size()), width, height, 8) &&
        image->saveToFile(path, true);
    // Gives up the reference taken by new, on failure as well as success.
    image->release();
    if (!written)
        gx::logProblem("FrameCapture: cannot write \"%s\"", path.c_str());
    return written;
}
