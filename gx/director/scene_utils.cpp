/*
 * Hashes resource files, builds sprites from base64 text, searches node trees and measures them.
 * The digest functions differ only in which read they hash. Both sprite builders share one decoder
 * and drop their own image reference once a texture has been made from it; the cached one consults
 * the texture cache before decoding. The tree functions recurse through child lists and hand back
 * plain pointers without retaining them.
 */
#include "gx/director/scene_utils.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/base64.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace gx::utils {

std::string getFileMD5Hash(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    return files == nullptr ? std::string() : getDataMD5Hash(files->getDataFromFile(filename));
}

std::string getRawFileMD5Hash(const std::string& filename)
{
    FileUtils* files = FileUtils::getInstance();
    return files == nullptr ? std::string() : getDataMD5Hash(files->getDataFromFileRaw(filename));
}

namespace {

// The image whose file is base64-encoded in text; null when the text does not decode to a readable image.
Image* decodeBase64Image(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    // The decoder takes a 32-bit length, so longer text is refused here rather than cut by the
    // cast below.
    if (length > UINT32_MAX)
        return nullptr;
    unsigned char* bytes = nullptr;
    const int32_t decoded =
        base64DecodeAlloc(reinterpret_cast<const unsigned char*>(text), static_cast<uint32_t>(length), &bytes);
    Image* image = new (std::nothrow) Image();
    // The tests run left to right: the image parses the bytes only when both the image and the
    // decoded buffer exist.
    const bool ok = image != nullptr && bytes != nullptr && image->initWithImageData(bytes, decoded);
    MemoryPool::free(bytes);
    if (!ok) {
        if (image != nullptr)
            image->release();
        return nullptr;
    }
    return image;
}

} // namespace

Sprite* createSpriteFromBase64(const char* base64String)
{
    Image* image = decodeBase64Image(base64String);
    if (image == nullptr)
        return nullptr;
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) {
        image->release();
        return nullptr;
    }
    texture->initWithImage(image);
    texture->setAliasTexParameters();
    image->release();
    // The sprite retains the texture; ours goes.
    Sprite* sprite = Sprite::createWithTexture(texture);
    texture->release();
    return sprite;
}

Sprite* createSpriteFromBase64Cached(const char* base64String, const char* key)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    if (cache == nullptr || key == nullptr)
        return nullptr;
    Texture2D* texture = cache->getTextureForKey(key);
    // The text is read only on a miss, so a key already cached yields a sprite even when
    // base64String is null.
    if (texture == nullptr) {
        Image* image = decodeBase64Image(base64String);
        if (image == nullptr)
            return nullptr;
        texture = cache->addImage(image, key);
        // Only the image reference is ours to drop; the texture came from the cache and is not
        // released here.
        image->release();
    }
    return texture != nullptr ? Sprite::createWithTexture(texture) : nullptr;
}

Node* findChild(Node* root, const std::string& name)
{
    if (root == nullptr || name.empty())
        return nullptr;
    // A direct child wins over a deeper node of the same name met earlier in child order.
    if (Node* child = root->getChildByName(name))
        return child;
    // Each call repeats the direct-child test one level down, so the first child's whole subtree
    // is searched before the second child's.
    for (Node* child : root->getChildren()) {
        if (Node* found = findChild(child, name))
            return found;
    }
    return nullptr;
}

Node* findChild(Node* root, int tag)
{
    if (root == nullptr || tag == Node::INVALID_TAG)
        return nullptr;
    if (Node* child = root->getChildByTag(tag))
        return child;
    for (Node* child : root->getChildren()) {
        if (Node* found = findChild(child, tag))
            return found;
    }
    return nullptr;
}

std::vector<Node*> findChildren(const Node& node, const std::string& name)
{
    std::vector<Node*> found;
    node.enumerateChildren(name, [&found](Node* match) {
        found.push_back(match);
        // False lets the enumeration continue, so later matches are collected too.
        return false;
    });
    return found;
}

Rect getCascadeBoundingBox(Node* node)
{
    Rect box;
    if (node == nullptr)
        return box;
    // Tells a real box from the initial zero one. Merging a 50 x 50 child box at (100, 100) into
    // the zero rect would stretch the result to the origin, giving 150 x 150.
    bool merged = false;
    for (Node* child : node->getChildren()) {
        // A hidden child drops out with its whole subtree; the visibility of the starting node
        // itself is not tested.
        if (!child->isVisible())
            continue;
        const Rect childBox = getCascadeBoundingBox(child);
        if (childBox.size.width <= 0.0f || childBox.size.height <= 0.0f)
            continue;
        if (merged) {
            box.merge(childBox);
        } else {
            box = childBox;
            merged = true;
        }
    }

    const Size& size = node->getContentSize();
    if (size.width > 0.0f && size.height > 0.0f) {
        // Child boxes come back from the recursion already in world space, so the node's own rect
        // is converted before they are merged.
        const Rect own =
            RectApplyAffineTransform(Rect(0.0f, 0.0f, size.width, size.height), node->getNodeToWorldAffineTransform());
        if (merged)
            box.merge(own);
        else
            box = own;
    }
    return box;
}

} // namespace gx::utils
