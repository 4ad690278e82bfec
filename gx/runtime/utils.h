#pragma once
// Engine-wide helpers: time, number parsing, MD5 digests, sprites from base64, node searches, screen and node capture.

#include "gx/runtime/language.h"
#include "gx/runtime/math/geometry.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx {

class Data;
class Image;
class Node;
class Sprite;

/** The smallest power of two at least x, for x from 1 to 2^30; 0 for x of 0 or less and for x above 2^30. */
int gxNextPOT(int x);
/** The engine's version text, "gx-3.17". */
const char* getEngineVersion();

} // namespace gx

namespace gx::utils {

/** The language of a code by its first two characters ("pt-BR" is Portuguese); English for anything unknown. */
Language getLanguageTypeByISO2(const char* code);

/** Wall-clock seconds since the Unix epoch, with microseconds. */
double gettime();
/** Wall-clock milliseconds since the Unix epoch. */
int64_t getTimeInMilliseconds();

/** Reads a double from text, keeping at most 255 characters and 7 digits after the first "."; null gives 0. */
double atof(const char* str);

/** The MD5 digest of length bytes as 32 lower-case hexadecimal digits; empty when it cannot be computed. */
std::string getMD5Hex(const void* data, size_t length);
/** A new[] array of 2 x length lower-case hex digits and a NUL (null when out of memory); free with delete[]. */
char* bytesToHex(const unsigned char* data, size_t length);
/** The MD5 hex of a Data's bytes; empty for a null Data. */
std::string getDataMD5Hash(const Data& data);
/** The MD5 hex of a resource as getDataFromFile reads it (sections cut, containers unpacked); empty when unread. */
std::string getFileMD5Hash(const std::string& filename);
/** The MD5 hex of a file as getDataFromFileRaw reads it (the whole stored file); empty when unread. */
std::string getRawFileMD5Hash(const std::string& filename);

/** A new autoreleased sprite showing the image whose file is base64-encoded in text (aliased filtering); null when
 *  the image cannot be decoded. */
Sprite* createSpriteFromBase64(const char* base64String);
/** The same, with the texture kept in the director's texture cache under key; a texture already there is used
 *  without decoding anything. */
Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key);

/** The root's child of that name, else the first match in each child's subtree in child order; null for a null
 *  root or an empty name. */
Node* findChild(Node* root, const std::string& name);
/** The same search by tag; null for the tag -1. */
Node* findChild(Node* root, int tag);
/** Every node that the node's child enumeration yields for the name pattern, in enumeration order (not retained). */
std::vector<Node*> findChildren(const Node& node, const std::string& name);
/** The world-space box of the node's positive content size merged with its visible children's boxes. */
Rect getCascadeBoundingBox(Node* node);

/** Called with whether the capture was saved and the file it went to. */
using CaptureCallback = std::function<void(bool succeed, const std::string& outputFile)>;

/** Saves the next drawn frame to fileName (under the writable path unless absolute) and then calls back on the main
 *  thread; returns at once. A request made while another waits for its frame fails through its callback. */
void captureScreen(const CaptureCallback& afterCaptured, const std::string& fileName);
/** The capture step run inside the render: reads the frame buffer and hands the image to the file-saving worker. */
void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& fileName);

/** Renders the node, its content's bottom-left corner at the origin, into a new RGBA image of its content size ×
 *  scale, top row first; the caller owns it (release it). Null for a null node or an empty size. The node keeps its
 *  position. */
Image* captureNode(Node* node, float scale);
/** Renders the node at the scale, shifted by the offset (points, before scaling), into a new texture of its
 *  content size × scale in the pixel format; an autoreleased sprite showing it upright, anchored at (0, 0). Null for
 *  a null node or an empty size. The node keeps its position and scale. */
Sprite* captureNodeSprite(Node* node, int32_t pixelFormat, float scale, float offsetX, float offsetY);

} // namespace gx::utils
