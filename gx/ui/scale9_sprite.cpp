/*
 * Keeps the cap insets of a stretchable sprite and turns them into the centre rectangle that the
 * base Sprite draws with. A factory runs an initialiser, which loads the picture through the base
 * class and then calls setupSlice, because insets can only be measured once the picture's sizes
 * are known. Either the texture's own insets or the caller's then reach setCapInsets, which stores
 * them as four edge distances and maps them into the trimmed picture. Changing one inset, or
 * returning to SLICE, rebuilds the rectangle from those distances through getCapInsets and back
 * into setCapInsets.
 */
#include "gx/ui/scale9_sprite.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_frame.h"

#include <algorithm>
#include <new>

namespace gx::ui {

namespace {

// The marker border of a ".9.png" picture is cut away by this much at the origin, and twice that off the size,
// so that no marker colour is sampled at any edge.
constexpr float kNinePatchBorderCut = 1.3f;

} // namespace

// ---- Factories

Scale9Sprite* Scale9Sprite::create()
{
    return detail::createWith<Scale9Sprite>([](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    return detail::createWith<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithFile(file, rect, capInsets); });
}

// The second argument is the part of the picture to show, not the insets; the overload that takes
// insets has them in front of the file name.
Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect)
{
    return create(file, rect, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file)
{
    return detail::createWith<Scale9Sprite>([&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file)
{
    return create(Rect::ZERO, file);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    return detail::createWith<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithSpriteFrame(spriteFrame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    return createWithSpriteFrame(spriteFrame, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    return detail::createWith<Scale9Sprite>(
        [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name)
{
    Scale9Sprite* sprite = createWithSpriteFrameName(name, Rect::ZERO);
    if (!sprite)
        log("Could not allocate Scale9Sprite()");
    return sprite;
}

// ---- Initialisers

bool Scale9Sprite::init()
{
    const bool result = Sprite::init();
    // The slices are set up whatever the base initialiser returned; its result alone tells the
    // caller about success. The other initialisers follow the same pattern.
    setupSlice(m_texture, Rect::ZERO);
    return result;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets)
{
    // A zero rectangle asks for the whole picture. Both calls name Sprite explicitly: unqualified,
    // they would dispatch to this class's overrides, which call this method again without end.
    const bool result = rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect);
    setupSlice(m_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file)
{
    const bool result = Sprite::initWithFile(file);
    setupSlice(m_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    const bool result = Sprite::initWithSpriteFrame(spriteFrame);
    setupSlice(m_texture, capInsets);
    return result;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets)
{
    const bool result = Sprite::initWithSpriteFrameName(name);
    setupSlice(m_texture, capInsets);
    return result;
}

// The insets are read before the new picture is loaded, so the old centre rectangle is carried
// over in points, not in proportion. While sizes and insets are still zero the rectangle is zero
// too, and the new picture is cut into thirds.
bool Scale9Sprite::initWithSpriteFrameName(const std::string& name)
{
    return initWithSpriteFrameName(name, getCapInsets());
}

bool Scale9Sprite::initWithFile(const std::string& file)
{
    return initWithFile(file, Rect::ZERO, getCapInsets());
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect)
{
    return initWithFile(file, rect, getCapInsets());
}

// Only the texture is taken from the source; rectangle, rotation, offset and untrimmed size come
// from the arguments and reach the base class inside a sprite frame.
bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                        const Rect& capInsets)
{
    if (!sprite) {
        // With no texture there can be no stored nine-patch insets, so setupSlice is not needed.
        // The passed insets apply unless an earlier nine-patch picture has already brought its
        // own.
        const bool result = Sprite::initWithTexture(nullptr, rect, rotated);
        if (!m_isPatch9)
            setCapInsets(capInsets);
        return result;
    }
    Texture2D* texture = sprite->getTexture();
    Rect frameRect = rect;
    // A zero rectangle stands for the whole texture; with no texture either, it stays zero.
    if (frameRect.equals(Rect::ZERO) && texture)
        frameRect.size = texture->getContentSize();
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, frameRect, rotated, offset, originalSize);
    const bool result = Sprite::initWithSpriteFrame(frame);
    setupSlice(texture, capInsets);
    return result;
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets)
{
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets)
{
    if (!batchNode) {
        log("Scale9Sprite::initWithBatchNode: no batch node");
        return false;
    }
    // The batch node only lends its texture, wrapped in a temporary sprite so that the common
    // initialiser can read it.
    return init(Sprite::createWithTexture(batchNode->getTexture()), rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets)
{
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& originalSize, const Rect& capInsets)
{
    if (!sprite) {
        log("Scale9Sprite::updateWithSprite: no source sprite");
        return false;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The arguments are in points and the frame is built from scaled values: at a factor of 2, a
    // rectangle of (10, 20, 30, 40) becomes (20, 40, 60, 80).
    SpriteFrame* frame = SpriteFrame::createWithTexture(sprite->getTexture(), Rect(rect.origin * scale, rect.size * scale),
                                                        rotated, offset * scale, originalSize * scale);
    Sprite::setSpriteFrame(frame);
    // The insets stay in points. They are set directly, not through setupSlice, so here they
    // replace even those of a nine-patch texture.
    setCapInsets(capInsets);
    return true;
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets)
{
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets)
{
    // The frame must go in first, because setCapInsets measures against the sizes of the current
    // picture.
    Sprite::setSpriteFrame(spriteFrame);
    setCapInsets(capInsets);
}

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) const
{
    // The source is only read, though init takes it as a plain sprite.
    auto* source = const_cast<Scale9Sprite*>(this);
    return detail::createWith<Scale9Sprite>([&](Scale9Sprite* s) {
        // The source gives init only its texture, so the rectangle, rotation and untrimmed size
        // are handed over separately.
        return s->init(source, m_rect, m_rectRotated, Vec2::ZERO, m_originalContentSize, capInsets);
    });
}

// ---- Slices and insets

void Scale9Sprite::setupSlice(Texture2D* texture, const Rect& capInsets)
{
    if (texture && texture->isContain9PatchInfo()) {
        // A zero result means that the texture has no insets for this frame; the caller's are used
        // then.
        const Rect stored = texture->getSpriteFrameCapInset(getSpriteFrame());
        if (!stored.equals(Rect::ZERO)) {
            Rect rect = m_rect;
            // Both sides lose the cut: a rectangle of 102 by 52 at (0, 0) becomes 99.4 by 49.4 at
            // (1.3, 1.3).
            rect.origin.x += kNinePatchBorderCut;
            rect.origin.y += kNinePatchBorderCut;
            rect.size.width -= 2.0f * kNinePatchBorderCut;
            rect.size.height -= 2.0f * kNinePatchBorderCut;
            setTextureRect(rect, m_rectRotated, rect.size);
            m_isPatch9 = true;
            // Applied after the cut, since setCapInsets works with the sprite's current rectangle.
            setCapInsets(stored);
        } else {
            log("Scale9Sprite: the nine-patch picture has no readable insets; the insets passed are used");
        }
    }
    if (!m_isPatch9)
        setCapInsets(capInsets);
}

Rect Scale9Sprite::getCapInsets() const
{
    const Size& o = m_originalContentSize;
    // The centre is what two opposite insets leave: a width of 90 with 30 on the left and 20 on
    // the right gives 40.
    return Rect(m_insetLeft, m_insetTop, o.width - m_insetLeft - m_insetRight, o.height - m_insetTop - m_insetBottom);
}

// Works in two spaces: the insets are checked and stored against the untrimmed picture, then
// shifted into the trimmed rectangle that the texture holds.
void Scale9Sprite::setCapInsets(const Rect& capInsets)
{
    const Size& o = m_originalContentSize;
    // For a picture of 90 by 60 the thirds are (30, 20, 30, 20).
    Rect r = capInsets.equals(Rect::ZERO) ? Rect(o.width / 3.0f, o.height / 3.0f, o.width / 3.0f, o.height / 3.0f)
                                          : capInsets;
    // Each value is checked by itself. With a width of 100, an origin of 120 falls back to 0 and a
    // centre width of 120 to 1, while exactly 100 passes.
    if (r.origin.x > o.width)
        r.origin.x = 0.0f;
    if (r.origin.y > o.height)
        r.origin.y = 0.0f;
    if (r.size.width > o.width)
        r.size.width = 1.0f;
    if (r.size.height > o.height)
        r.size.height = 1.0f;

    m_insetLeft = r.origin.x;
    m_insetTop = r.origin.y;
    m_insetRight = o.width - r.origin.x - r.size.width;
    m_insetBottom = o.height - r.origin.y - r.size.height;

    // From the untrimmed picture into the trimmed one, clamped to it; never inside out.
    const Size& s = m_rect.size;
    const Vec2& f = m_unflippedOffsetPositionFromCenter;
    // The bracket is the width trimmed off at the left. With 100 untrimmed, 80 kept and an offset
    // of 5 it is 10 + 5 = 15, so an inset of 30 begins 15 into the trimmed picture.
    const float tx = r.origin.x - ((o.width - s.width) / 2.0f + f.x);
    // The vertical offset counts upwards but the rectangle counts from the top, so the sign turns:
    // the same numbers give 10 - 5 = 5 trimmed off at the top.
    const float ty = r.origin.y - ((o.height - s.height) / 2.0f - f.y);
    const float left = std::max(tx, 0.0f);
    const float top = std::max(ty, 0.0f);
    // The outer std::max keeps the width from going negative: a centre from -50 to -20 lies wholly
    // in the trimmed part and collapses to left 0, right 0.
    const float right = std::max(left, std::min(s.width, tx + r.size.width));
    const float bottom = std::max(top, std::min(s.height, ty + r.size.height));

    // Otherwise the four distances are only stored; setRenderingType applies them on the way back
    // to SLICE.
    if (m_renderingType == RenderingType::SLICE && m_renderMode != SpriteRenderMode::Polygon)
        setCenterRect(Rect(left, top, right - left, bottom - top));
}

void Scale9Sprite::refreshCapInsets()
{
    if (m_renderingType == RenderingType::SLICE)
        setCapInsets(getCapInsets());
}

// The opposite inset is kept and the centre takes up the difference: with a width of 90 and 30 on
// both sides, a left inset of 40 leaves a centre of 20. In SIMPLE the value is only stored.
void Scale9Sprite::setInsetLeft(float inset)
{
    m_insetLeft = inset;
    refreshCapInsets();
}

void Scale9Sprite::setInsetTop(float inset)
{
    m_insetTop = inset;
    refreshCapInsets();
}

void Scale9Sprite::setInsetRight(float inset)
{
    m_insetRight = inset;
    refreshCapInsets();
}

void Scale9Sprite::setInsetBottom(float inset)
{
    m_insetBottom = inset;
    refreshCapInsets();
}

// ---- Type and state

void Scale9Sprite::setRenderingType(RenderingType type)
{
    if (m_renderMode == SpriteRenderMode::Polygon || m_renderingType == type)
        return;
    // Stored before the refresh, because refreshCapInsets and setCapInsets both read the type.
    // SIMPLE makes the whole picture the centre, and the insets survive for a later SLICE.
    m_renderingType = type;
    if (type == RenderingType::SLICE)
        refreshCapInsets();
    else
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
}

void Scale9Sprite::setScale9Enabled(bool enabled)
{
    if (m_renderMode == SpriteRenderMode::Polygon)
        return;
    setRenderingType(enabled ? RenderingType::SLICE : RenderingType::SIMPLE);
    // Set separately, because setRenderingType returns early when the type is unchanged.
    setStretchEnabled(enabled);
}

void Scale9Sprite::setState(State state)
{
    // A new sprite already counts as NORMAL, so asking for NORMAL first leaves its program as it
    // is.
    if (state == m_brightState)
        return;
    m_brightState = state;
    switch (state) {
    case State::NORMAL:
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColorNoMVP, m_texture));
        break;
    case State::GRAY:
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderUIGrayScale, m_texture));
        break;
    }
}

void Scale9Sprite::copyTo(Scale9Sprite* other) const
{
    if (!other)
        return;
    // Gives the other sprite the frame and the insets; the calls below then set single properties
    // on top.
    other->initWithSpriteFrame(getSpriteFrame(), getCapInsets());
    other->setRenderingType(m_renderingType);
    // The type already matches after the line above, so what this adds is the stretching.
    other->setScale9Enabled(isScale9Enabled());
    other->m_isPatch9 = m_isPatch9;
    other->m_brightState = m_brightState;
    other->setContentSize(getContentSize());
    other->setPosition(getPosition());
    other->setScale(getScaleX(), getScaleY());
    other->setRotation(getRotation());
    other->setRotationSkewX(getRotationSkewX());
    other->setRotationSkewY(getRotationSkewY());
    other->setColor(getColor());
    other->setOpacity(getOpacity());
    other->m_originalContentSize = m_originalContentSize;
}

} // namespace gx::ui
