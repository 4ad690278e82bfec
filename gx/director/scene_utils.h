#pragma once
// Engine helpers: file digests, sprites from base64, node searches, screen and node capture. The pure helpers
// (time, number parsing, MD5 of bytes) are in gx/base/utils.h, included here.

#include "gx/base/math/geometry.h"
#include "gx/base/utils.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gx {

class Image;
class Node;
class Sprite;

} // namespace gx

namespace gx::utils {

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
