/*
 * Builds the JSON by appending to one string in three sections: bones, movements, then textures.
 * The sections are tied together only by names made from the same loop index, b0 to b99 and p0 to
 * p99, so a changed name or count must stay matched in all of them. Each call builds the whole
 * text again.
 */
#pragma once
// The armature file the studio benchmarks load: 100 bones in a parent chain and 50 movements (every bone animated in
// every movement, 4 key frames a track), about 2.7 MB of JSON text.

#include <string>

namespace gx::bench {

constexpr int kBones = 100;
constexpr int kMovements = 50;
constexpr int kFramesPerTrack = 4;

inline std::string number(double value)
{
    // Gives six decimals, so 1.5 becomes 1.500000; the decimal point follows the C locale, and a
    // comma there would break the JSON.
    return std::to_string(value);
}

inline std::string bigArmature()
{
    std::string text = R"({"content_scale": 1, "armature_data": [{"name": "big", "version": 1.6, "bone_data": [)";
    for (int b = 0; b < kBones; ++b) {
        // The std::string wrap is needed because two character pointers cannot be added. Bone 0
        // gets an empty parent; bone 5 names b4, already written before it.
        text += (b ? "," : "") + std::string(R"({"name": "b)") + std::to_string(b) + R"(", "parent": ")" +
                (b ? "b" + std::to_string(b - 1) : std::string()) + R"(", "x": )" + number(b * 1.5) +
                R"(, "y": 2, "kX": 0.1, "kY": -0.1, "cX": 1, "cY": 1, "z": )" + std::to_string(b) +
                R"(, "display_data": [{"displayType": 0, "name": "p)" + std::to_string(b) +
                R"(.png", "skin_data": [{"x": 1, "y": 1, "cX": 1, "cY": 1, "kX": 0, "kY": 0}]}]})";
    }
    text += R"(]}], "animation_data": [{"name": "big", "mov_data": [)";
    for (int m = 0; m < kMovements; ++m) {
        text += (m ? "," : "") + std::string(R"({"name": "m)") + std::to_string(m) +
                R"(", "dr": 40, "lp": true, "to": 4, "drTW": 40, "twE": 0, "mov_bone_data": [)";
        for (int b = 0; b < kBones; ++b) {
            text += (b ? "," : "") + std::string(R"({"name": "b)") + std::to_string(b) + R"(", "dl": 0, "frame_data": [)";
            for (int f = 0; f < kFramesPerTrack; ++f) {
                // Frame indices run 0, 10, 20, 30, below the dr of 40.
                text += (f ? "," : "") + std::string(R"({"fi": )") + std::to_string(f * 10) + R"(, "x": )" +
                        number(f * 0.5) + R"(, "kX": )" + number(f * 0.2) +
                        R"(, "kY": -0.2, "dI": 0, "twE": 0, "color": {"a": 255, "r": 200, "g": 100, "b": 50}})";
            }
            text += "]}";
        }
        text += "]}";
    }
    text += R"(]}], "texture_data": [)";
    // Texture names drop the .png that the bones' display names carry.
    for (int b = 0; b < kBones; ++b)
        text += (b ? "," : "") + std::string(R"({"name": "p)") + std::to_string(b) +
                R"(", "width": 16, "height": 16, "pX": 0.5, "pY": 0.5})";
    return text + "]}";
}

} // namespace gx::bench
