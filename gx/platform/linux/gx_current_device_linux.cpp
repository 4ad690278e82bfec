/*
 * Keeps the device's answers in one process-wide state, built on first use, that the getters and
 * setters read and write directly. Sounds and URLs are appended to two bounded lists, where the
 * oldest entry makes room for a new one. The getters for strings and lists return references into
 * that state, so a later setter, record or reset changes what a caller sees through them.
 */
#include "gx/platform/linux/gx_current_device_linux.h"

#include <cstddef>

namespace gx {

namespace {

constexpr const char* kDefaultModel = "iPhone";
constexpr const char* kDefaultSystemVersion = "11.0";
constexpr GXUserInterfaceIdiom kDefaultIdiom = GXUserInterfaceIdiom::PHONE;
constexpr GXInterfaceOrientation kDefaultOrientation = GXInterfaceOrientation::LANDSCAPE_HOME_RIGHT;
// A game may vibrate on every hit for hours; the record keeps only the latest sounds.
constexpr std::size_t kMaxPlayedSounds = 256;
constexpr std::size_t kMaxOpenedURLs = 256;

// The initialisers are the defaults, and reset() relies on that: a field added with one here is
// reset with the rest.
struct DeviceState
{
    std::string model = kDefaultModel;
    std::string systemVersion = kDefaultSystemVersion;
    GXUserInterfaceIdiom idiom = kDefaultIdiom;
    GXInterfaceOrientation orientation = kDefaultOrientation;
    bool idleTimerDisabled = false;
    std::vector<GXPlayedSound> playedSounds;
    bool openURLAnswer = false;
    std::vector<std::string> openedURLs;
};

DeviceState& state()
{
    static DeviceState s_state;
    return s_state;
}

void record(GXPlayedSound::Kind kind, std::uint32_t soundID)
{
    std::vector<GXPlayedSound>& sounds = state().playedSounds;
    // With 256 sounds held, the first is erased and the new one goes to the end, so the size stays
    // at 256 and the order stays oldest first.
    if (sounds.size() >= kMaxPlayedSounds)
        sounds.erase(sounds.begin());
    sounds.push_back({kind, soundID});
}

} // namespace

const std::string& GXCurrentDevice::getModel()
{
    return state().model;
}

void GXCurrentDevice::setModel(const std::string& model)
{
    state().model = model;
}

GXUserInterfaceIdiom GXCurrentDevice::getUserInterfaceIdiom()
{
    return state().idiom;
}

void GXCurrentDevice::setUserInterfaceIdiom(GXUserInterfaceIdiom idiom)
{
    state().idiom = idiom;
}

GXInterfaceOrientation GXCurrentDevice::getStatusBarOrientation()
{
    return state().orientation;
}

void GXCurrentDevice::setStatusBarOrientation(GXInterfaceOrientation orientation)
{
    state().orientation = orientation;
}

bool GXCurrentDevice::isIdleTimerDisabled()
{
    return state().idleTimerDisabled;
}

void GXCurrentDevice::setIdleTimerDisabled(bool disabled)
{
    state().idleTimerDisabled = disabled;
}

void GXCurrentDevice::playSystemSound(std::uint32_t soundID)
{
    record(GXPlayedSound::Kind::SYSTEM, soundID);
}

void GXCurrentDevice::playAlertSound(std::uint32_t soundID)
{
    record(GXPlayedSound::Kind::ALERT, soundID);
}

const std::vector<GXPlayedSound>& GXCurrentDevice::getPlayedSounds()
{
    return state().playedSounds;
}

void GXCurrentDevice::clearPlayedSounds()
{
    state().playedSounds.clear();
}

bool GXCurrentDevice::openURL(const std::string& url)
{
    // The URL is recorded whatever the configured answer is, so a false result still leaves it in
    // the list.
    auto& opened = state().openedURLs;
    if (opened.size() >= kMaxOpenedURLs)
        opened.erase(opened.begin());
    opened.push_back(url);
    return state().openURLAnswer;
}

void GXCurrentDevice::setOpenURLAnswer(bool opened)
{
    state().openURLAnswer = opened;
}

const std::vector<std::string>& GXCurrentDevice::getOpenedURLs()
{
    return state().openedURLs;
}

const std::string& GXCurrentDevice::getSystemVersion()
{
    return state().systemVersion;
}

void GXCurrentDevice::setSystemVersion(const std::string& version)
{
    state().systemVersion = version;
}

void GXCurrentDevice::reset()
{
    // Assigns over the one object, so references from the getters stay bound and now show the
    // defaults; iterators into the old lists do not survive.
    state() = DeviceState();
}

} // namespace gx
