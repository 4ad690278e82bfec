#pragma once
// The colour picker's sprite sheet, written at test time into a folder: a grey panel, a white disc, a black
// marker, the rest clear. Frames are sized to the picker's constants: a 196 × 176 panel centred on the picker's
// origin puts the 160 × 160 ring (at the panel's corner plus (8, 8)) round (-10, 0), and the 100 × 100 disc
// (corner plus (28, 28)) gives a 50-point box.

#include "gx/extension/control_colour_picker.h"
#include "gx/files/file_utils.h"
#include "gx/base/value.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"

#include <string>
#include <vector>

namespace gx::test {

struct ColourPickerSheetFrame
{
    const char* name;
    Rect rect;
};

inline const std::vector<ColourPickerSheetFrame>& colourPickerSheetFrames()
{
    static const std::vector<ColourPickerSheetFrame> frames = {
        {"menuColourPanelBackground.png", {0, 0, 196, 176}},
        {"huePickerBackground.png", {0, 176, 160, 160}},
        {"colourPicker.png", {300, 100, 8, 8}},
        {"colourPickerBackground.png", {200, 0, 100, 100}},
        {"colourPickerOverlay.png", {200, 100, 100, 100}},
        {"colourPickerShadow.png", {300, 0, 100, 100}},
    };
    return frames;
}

/** Writes the sheet's texture and plist at the picker's paths inside dir, without the named frame (none when
 *  empty). False when the plist could not be written. */
inline bool writeColourPickerSheet(const TempDir& dir, const std::string& without = std::string())
{
    const auto n = [](float v) { return std::to_string(static_cast<int>(v)); };
    dir.write(extension::ControlColourPicker::kSheetTexture, rgbaPng(512, 512, [](int x, int y) {
                  if (x < 196 && y < 176)
                      return Color4B(128, 128, 128, 255);
                  if (x >= 200 && x < 300 && y < 100)
                      return Color4B::WHITE;
                  if (x >= 300 && x < 308 && y >= 100 && y < 108)
                      return Color4B::BLACK;
                  return Color4B(0, 0, 0, 0);
              }));
    ValueMap frames;
    for (const ColourPickerSheetFrame& frame : colourPickerSheetFrames()) {
        if (without == frame.name)
            continue;
        const Rect& r = frame.rect;
        ValueMap entry;
        entry["frame"] = Value("{{" + n(r.origin.x) + "," + n(r.origin.y) + "},{" + n(r.size.width) + "," +
                               n(r.size.height) + "}}");
        entry["offset"] = Value("{0,0}");
        entry["rotated"] = Value(false);
        entry["sourceSize"] = Value("{" + n(r.size.width) + "," + n(r.size.height) + "}");
        frames[frame.name] = Value(entry);
    }
    ValueMap metadata;
    metadata["format"] = Value(2);
    ValueMap sheet;
    sheet["frames"] = Value(frames);
    sheet["metadata"] = Value(metadata);
    return FileUtils::getInstance()->writeValueMapToFile(sheet, dir.at(extension::ControlColourPicker::kSheetPlist));
}

} // namespace gx::test
