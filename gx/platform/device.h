#pragma once
// gx::Device: the phone's services that the engine and the scripts reach (density, accelerometer, screen, vibration,
// network, multiple touch, system-font text bitmaps).

#include "gx/platform/text_bitmap.h"

#include <string>

namespace gx {

/** Static device services; each target defines them in its platform folder. */
class Device
{
public:
    Device() = delete;

    /** Screen density in dots per inch: scale × 132 on a pad, × 163 on a phone, × 160 otherwise; kept after the
     *  first call. */
    static int getDPI();
    /** Starts or stops accelerometer samples, delivered as acceleration events on the main thread. */
    static void setAccelerometerEnabled(bool isEnabled);
    /** Seconds between accelerometer samples (0.02 until set). */
    static void setAccelerometerInterval(float interval);
    /** While on, the screen is kept from dimming and locking. */
    static void setKeepScreenOn(bool keepScreenOn);
    /** A short vibration; the duration is not used. */
    static void vibrate(float duration);
    /** 0 without a connection, 4 when the internet is reachable (3 for a status the reachability never gives). */
    static int getNetworkType();
    /** Whether the GL view's platform view takes several touches at once (off after launch). */
    static void setMultipleTouchEnabled(bool isEnabled);
    /** The operating system's version as text, such as "11.0". */
    static std::string getSystemVersion();
    /** Renders text in a system font into premultiplied RGBA pixels; empty data when nothing can be drawn. The
     *  bitmap may reach past the text's box by the ink margins (text_bitmap.h), set when asked for. */
    static Data getTextureDataForText(const char* text, const FontDefinition& definition, TextAlign align,
                                      int& outWidth, int& outHeight, bool& outHasPremultipliedAlpha,
                                      TextInkMargins* outInk = nullptr);
};

} // namespace gx
