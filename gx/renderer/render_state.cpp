/*
 * Applies blend, culling, winding and depth settings from a chain of render states while skipping
 * redundant GL calls. A StateBlock pairs its values with bits marking those that differ from the
 * defaults, and one static block mirrors what was last sent to GL. RenderState::bind collects the
 * bits of the whole chain, lets restore reset what no block overrides, then applies the blocks
 * from the root down so that the nearest state wins. RenderState::initialize must come first:
 * without the mirror, the blocks send nothing to GL.
 */
#include "gx/renderer/render_state.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/log.h"

#include <algorithm>
#include <cctype>

namespace gx {

namespace {

// Main thread only, like every GL call.
RenderState::StateBlock* s_defaultState = nullptr;

// The unsigned char parameter matters: std::toupper is undefined for negative values other than
// EOF, which a plain char can hold for non-ASCII bytes.
std::string toUpper(const std::string& text)
{
    std::string upper = text;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

// A table entry for lookUp. Names must be in upper case, because the text is upper-cased before
// the comparison.
struct NamedEnum
{
    const char* name;
    GLenum value;
};

// The value whose name equals the upper-cased text, else the fallback.
GLenum lookUp(const std::string& text, const NamedEnum* table, size_t count, GLenum fallback)
{
    const std::string upper = toUpper(text);
    for (size_t i = 0; i < count; ++i) {
        if (upper == table[i].name)
            return table[i].value;
    }
    return fallback;
}

// Takes the entry count from the array type, so it cannot disagree with the table.
template <size_t N>
GLenum lookUp(const std::string& text, const NamedEnum (&table)[N], GLenum fallback)
{
    return lookUp(text, table, N, fallback);
}

constexpr NamedEnum kBlendFactors[] = {
    {"ZERO", GL_ZERO},
    {"ONE", GL_ONE},
    {"SRC_COLOR", GL_SRC_COLOR},
    {"ONE_MINUS_SRC_COLOR", GL_ONE_MINUS_SRC_COLOR},
    {"DST_COLOR", GL_DST_COLOR},
    {"ONE_MINUS_DST_COLOR", GL_ONE_MINUS_DST_COLOR},
    {"SRC_ALPHA", GL_SRC_ALPHA},
    {"ONE_MINUS_SRC_ALPHA", GL_ONE_MINUS_SRC_ALPHA},
    {"DST_ALPHA", GL_DST_ALPHA},
    {"ONE_MINUS_DST_ALPHA", GL_ONE_MINUS_DST_ALPHA},
    {"CONSTANT_ALPHA", GL_CONSTANT_ALPHA},
    {"ONE_MINUS_CONSTANT_ALPHA", GL_ONE_MINUS_CONSTANT_ALPHA},
    {"SRC_ALPHA_SATURATE", GL_SRC_ALPHA_SATURATE},
};
constexpr NamedEnum kCullFaceSides[] = {
    {"BACK", GL_BACK}, {"FRONT", GL_FRONT}, {"FRONT_AND_BACK", GL_FRONT_AND_BACK}};
constexpr NamedEnum kFrontFaces[] = {{"CCW", GL_CCW}, {"CW", GL_CW}};
constexpr NamedEnum kDepthFunctions[] = {
    {"NEVER", GL_NEVER},       {"LESS", GL_LESS},         {"EQUAL", GL_EQUAL},   {"LEQUAL", GL_LEQUAL},
    {"GREATER", GL_GREATER}, {"NOTEQUAL", GL_NOTEQUAL}, {"GEQUAL", GL_GEQUAL}, {"ALWAYS", GL_ALWAYS},
};

void enableOrDisable(GLenum capability, bool enabled)
{
    if (enabled)
        glEnable(capability);
    else
        glDisable(capability);
}

} // namespace

// ---- StateBlock

RenderState::StateBlock::StateBlock()
    : m_depthFunction(GL_LESS), m_blendSrc(GL_ONE), m_blendDst(GL_ZERO), m_cullFaceSide(GL_BACK), m_frontFace(GL_CCW)
{
}

// Null when the allocation fails. The block is autoreleased, so a caller that keeps it must retain
// it.
RenderState::StateBlock* RenderState::StateBlock::create()
{
    auto* state = new (std::nothrow) StateBlock();
    if (state)
        state->autorelease();
    return state;
}

// Null before RenderState::initialize and after RenderState::finalize.
RenderState::StateBlock* RenderState::StateBlock::defaultState()
{
    return s_defaultState;
}

// A bit means "differs from the default", not "was set". Setting a value back to its default
// clears the bit, and the block then no longer overrides that value: a child that turns culling
// off under a parent that turns it on still gets the parent's setting.
void RenderState::StateBlock::updateBit(int64_t bit, bool modified)
{
    if (modified)
        m_bits |= bit;
    else
        m_bits &= ~bit;
}

void RenderState::StateBlock::setBlend(bool enabled)
{
    m_blendEnabled = enabled;
    // Blending is on by default, so the bit marks it being off.
    updateBit(RS_BLEND, !enabled);
}

void RenderState::StateBlock::setBlendSrc(uint32_t blendSrc)
{
    m_blendSrc = blendSrc;
    // Both factors share one bit, which clears only when the pair is back at GL_ONE, GL_ZERO. Each
    // setter therefore tests the two together.
    updateBit(RS_BLEND_FUNC, !(m_blendSrc == GL_ONE && m_blendDst == GL_ZERO));
}

void RenderState::StateBlock::setBlendDst(uint32_t blendDst)
{
    m_blendDst = blendDst;
    updateBit(RS_BLEND_FUNC, !(m_blendSrc == GL_ONE && m_blendDst == GL_ZERO));
}

void RenderState::StateBlock::setCullFace(bool enabled)
{
    m_cullFaceEnabled = enabled;
    updateBit(RS_CULL_FACE, enabled);
}

void RenderState::StateBlock::setCullFaceSide(uint32_t side)
{
    m_cullFaceSide = side;
    updateBit(RS_CULL_FACE_SIDE, side != GL_BACK);
}

void RenderState::StateBlock::setFrontFace(uint32_t winding)
{
    m_frontFace = winding;
    updateBit(RS_FRONT_FACE, winding != GL_CCW);
}

void RenderState::StateBlock::setDepthTest(bool enabled)
{
    m_depthTestEnabled = enabled;
    // Depth testing is on by default, so here too the bit marks the disabled case; for culling and
    // depth writes it marks the enabled one.
    updateBit(RS_DEPTH_TEST, !enabled);
}

void RenderState::StateBlock::setDepthWrite(bool enabled)
{
    m_depthWriteEnabled = enabled;
    updateBit(RS_DEPTH_WRITE, enabled);
}

void RenderState::StateBlock::setDepthFunction(uint32_t func)
{
    m_depthFunction = func;
    updateBit(RS_DEPTH_FUNC, func != GL_LESS);
}

void RenderState::StateBlock::setState(const std::string& key, const std::string& value)
{
    // Booleans count only as the exact text "true"; enum names are compared upper-cased.
    const bool isTrue = value == "true";
    // Keys are case-sensitive and unknown ones are ignored, while "src_alpha" and "SRC_ALPHA" both
    // give GL_SRC_ALPHA.
    if (key == "blend")
        setBlend(isTrue);
    else if (key == "blendSrc")
        setBlendSrc(lookUp(value, kBlendFactors, GL_ONE));
    else if (key == "blendDst")
        setBlendDst(lookUp(value, kBlendFactors, GL_ONE));
    else if (key == "cullFace")
        setCullFace(isTrue);
    else if (key == "cullFaceSide")
        setCullFaceSide(lookUp(value, kCullFaceSides, GL_BACK));
    else if (key == "frontFace")
        setFrontFace(lookUp(value, kFrontFaces, GL_CCW));
    else if (key == "depthTest")
        setDepthTest(isTrue);
    else if (key == "depthWrite")
        setDepthWrite(isTrue);
    else if (key == "depthFunc")
        setDepthFunction(lookUp(value, kDepthFunctions, GL_LESS));
}

// Applies this block on its own: whatever it does not override first returns to the default.
void RenderState::StateBlock::bind()
{
    restore(m_bits);
    bindNoRestore();
}

void RenderState::StateBlock::bindNoRestore()
{
    StateBlock* mirror = s_defaultState;
    if (!mirror)
        return;
    // Each step needs both the bit and a difference from the mirror. A value without its bit is
    // left as it is, which is how an ancestor's setting survives a descendant's block.
    if ((m_bits & RS_BLEND) && m_blendEnabled != mirror->m_blendEnabled) {
        enableOrDisable(GL_BLEND, m_blendEnabled);
        mirror->m_blendEnabled = m_blendEnabled;
    }
    if ((m_bits & RS_BLEND_FUNC) && (m_blendSrc != mirror->m_blendSrc || m_blendDst != mirror->m_blendDst)) {
        GL::blendFunc(m_blendSrc, m_blendDst);
        mirror->m_blendSrc = m_blendSrc;
        mirror->m_blendDst = m_blendDst;
    }
    if ((m_bits & RS_CULL_FACE) && m_cullFaceEnabled != mirror->m_cullFaceEnabled) {
        enableOrDisable(GL_CULL_FACE, m_cullFaceEnabled);
        mirror->m_cullFaceEnabled = m_cullFaceEnabled;
    }
    if ((m_bits & RS_CULL_FACE_SIDE) && m_cullFaceSide != mirror->m_cullFaceSide) {
        glCullFace(m_cullFaceSide);
        mirror->m_cullFaceSide = m_cullFaceSide;
    }
    if ((m_bits & RS_FRONT_FACE) && m_frontFace != mirror->m_frontFace) {
        glFrontFace(m_frontFace);
        mirror->m_frontFace = m_frontFace;
    }
    if ((m_bits & RS_DEPTH_TEST) && m_depthTestEnabled != mirror->m_depthTestEnabled) {
        enableOrDisable(GL_DEPTH_TEST, m_depthTestEnabled);
        mirror->m_depthTestEnabled = m_depthTestEnabled;
    }
    if ((m_bits & RS_DEPTH_WRITE) && m_depthWriteEnabled != mirror->m_depthWriteEnabled) {
        glDepthMask(m_depthWriteEnabled ? GL_TRUE : GL_FALSE);
        mirror->m_depthWriteEnabled = m_depthWriteEnabled;
    }
    if ((m_bits & RS_DEPTH_FUNC) && m_depthFunction != mirror->m_depthFunction) {
        glDepthFunc(m_depthFunction);
        mirror->m_depthFunction = m_depthFunction;
    }
    // Bits are only added here, even where no GL call was needed, so that a later restore knows
    // which values may have to go back to their defaults.
    mirror->m_bits |= m_bits;
}

// Sends the mirrored values without comparing them, so GL agrees with the mirror whatever it held
// before. The blend function goes straight to GL and not through the cache. The mirror itself is
// unchanged.
void RenderState::StateBlock::reissueDefaultState()
{
    const StateBlock* mirror = s_defaultState;
    if (!mirror)
        return;
    enableOrDisable(GL_BLEND, mirror->m_blendEnabled);
    glBlendFunc(mirror->m_blendSrc, mirror->m_blendDst);
    enableOrDisable(GL_CULL_FACE, mirror->m_cullFaceEnabled);
    glCullFace(mirror->m_cullFaceSide);
    glFrontFace(mirror->m_frontFace);
    enableOrDisable(GL_DEPTH_TEST, mirror->m_depthTestEnabled);
    glDepthMask(mirror->m_depthWriteEnabled ? GL_TRUE : GL_FALSE);
    glDepthFunc(mirror->m_depthFunction);
}

// Resets the values that the mirror marks as changed and overrideBits does not cover. With culling
// and the depth function marked and only the depth function in overrideBits, culling is switched
// off and the depth function is left for bindNoRestore to set.
void RenderState::StateBlock::restore(int64_t overrideBits)
{
    StateBlock* mirror = s_defaultState;
    // Also returns when the mirror has no bits set, as everything is then at its default.
    if (!mirror || (mirror->m_bits & overrideBits) == mirror->m_bits)
        return;
    // Each step reads the bits afresh: resetting the blend function goes through the cache, which records blending
    // off in the mirror.
    auto needsReset = [&](int64_t bit) { return (mirror->m_bits & bit) && !(overrideBits & bit); };
    // The defaults are those of StateBlock, not of a fresh GL context, which starts with blending
    // and depth testing off and depth writes on.
    if (needsReset(RS_BLEND)) {
        glEnable(GL_BLEND);
        mirror->m_blendEnabled = true;
        mirror->m_bits &= ~RS_BLEND;
    }
    if (needsReset(RS_BLEND_FUNC)) {
        GL::blendFunc(GL_ONE, GL_ZERO);
        mirror->m_blendSrc = GL_ONE;
        mirror->m_blendDst = GL_ZERO;
        mirror->m_bits &= ~RS_BLEND_FUNC;
    }
    if (needsReset(RS_CULL_FACE)) {
        glDisable(GL_CULL_FACE);
        mirror->m_cullFaceEnabled = false;
        mirror->m_bits &= ~RS_CULL_FACE;
    }
    if (needsReset(RS_CULL_FACE_SIDE)) {
        glCullFace(GL_BACK);
        mirror->m_cullFaceSide = GL_BACK;
        mirror->m_bits &= ~RS_CULL_FACE_SIDE;
    }
    if (needsReset(RS_FRONT_FACE)) {
        glFrontFace(GL_CCW);
        mirror->m_frontFace = GL_CCW;
        mirror->m_bits &= ~RS_FRONT_FACE;
    }
    if (needsReset(RS_DEPTH_TEST)) {
        glEnable(GL_DEPTH_TEST);
        mirror->m_depthTestEnabled = true;
        mirror->m_bits &= ~RS_DEPTH_TEST;
    }
    if (needsReset(RS_DEPTH_WRITE)) {
        glDepthMask(GL_FALSE);
        mirror->m_depthWriteEnabled = false;
        mirror->m_bits &= ~RS_DEPTH_WRITE;
    }
    if (needsReset(RS_DEPTH_FUNC)) {
        glDepthFunc(GL_LESS);
        mirror->m_depthFunction = GL_LESS;
        mirror->m_bits &= ~RS_DEPTH_FUNC;
    }
}

// Copies the bits along with the values, because a bit set beside a stale value would make
// bindNoRestore send that value. GL and the mirror are not touched.
void RenderState::StateBlock::cloneInto(StateBlock* state) const
{
    if (!state || state == this)
        return;
    state->m_cullFaceEnabled = m_cullFaceEnabled;
    state->m_depthTestEnabled = m_depthTestEnabled;
    state->m_depthWriteEnabled = m_depthWriteEnabled;
    state->m_depthFunction = m_depthFunction;
    state->m_blendEnabled = m_blendEnabled;
    state->m_blendSrc = m_blendSrc;
    state->m_blendDst = m_blendDst;
    state->m_cullFaceSide = m_cullFaceSide;
    state->m_frontFace = m_frontFace;
    state->m_bits = m_bits;
}

// ---- RenderState

void RenderState::initialize()
{
    // A repeated call keeps the existing mirror. It is not autoreleased: the static pointer owns
    // it until finalize.
    if (!s_defaultState)
        s_defaultState = new (std::nothrow) StateBlock();
}

void RenderState::finalize()
{
    if (s_defaultState) {
        s_defaultState->release();
        // Cleared so that later binds find no mirror and return early, and initialize can create a
        // new one.
        s_defaultState = nullptr;
    }
}

RenderState::RenderState() : m_state(new (std::nothrow) StateBlock()) {}

RenderState::~RenderState()
{
    // The links are cleared directly, since calling setParent on a child would erase from the list
    // being walked here.
    for (RenderState* child : m_linkedChildren)
        child->m_parent = nullptr;
    // Leaves the parent's child list; otherwise the parent's destructor would write to a destroyed
    // object.
    setParent(nullptr);
    if (m_state)
        m_state->release();
    if (m_texture)
        m_texture->release();
}

void RenderState::setTexture(Texture2D* texture)
{
    // Besides saving work, this keeps the release below from destroying the very texture that is
    // about to be retained.
    if (texture == m_texture)
        return;
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    if (m_texture)
        m_texture->retain();
}

// Neither side retains the other. The parent pointer and the parent's child list must change
// together, as the destructor relies on both.
void RenderState::setParent(RenderState* parent)
{
    if (parent == m_parent)
        return;
    bool loops = false;
    // Walks up from the proposed parent, itself included. If B's parent is A, A.setParent(B)
    // visits B and then A, and is refused. A loop would keep the parent walk in bind from ending.
    for (const RenderState* state = parent; state && !loops; state = state->m_parent)
        loops = state == this;
    GX_ASSERT(!loops, "RenderState::setParent: a render state cannot be its own ancestor");
    if (loops)
        return;
    if (m_parent) {
        auto& siblings = m_parent->m_linkedChildren;
        // Relies on this state being in its parent's list; erasing the end iterator would be
        // undefined.
        siblings.erase(std::find(siblings.begin(), siblings.end(), this));
    }
    m_parent = parent;
    if (m_parent)
        m_parent->m_linkedChildren.push_back(this);
}

// Steps down the chain from the root to this state, one level for each call. With root A, child B
// and leaf C, calls on C give A for null, B for A, C for B, and null for C, which ends the loop in
// bind.
RenderState* RenderState::getTopmost(RenderState* below)
{
    if (this == below)
        return nullptr;
    for (RenderState* state = this; state; state = state->m_parent) {
        if (state->m_parent == below || !state->m_parent)
            return state;
    }
    return nullptr;
}

void RenderState::bind(Pass* /*pass*/)
{
    // Only this state's own texture is bound; those of its ancestors are not looked at.
    if (m_texture)
        GL::bindTexture2D(m_texture->getName());

    // Gathered over the whole chain before restoring, so a value set by some ancestor is not reset
    // to its default only to be set again.
    int64_t overrideBits = 0;
    for (RenderState* state = this; state; state = state->m_parent)
        overrideBits |= state->m_state->getModifiedBits();
    StateBlock::restore(overrideBits);

    // From the root down to this one.
    for (RenderState* state = getTopmost(nullptr); state; state = getTopmost(state))
        state->m_state->bindNoRestore();
}

// The target takes its own reference to the texture and joins the same parent as a sibling. The
// children of this state are not copied.
void RenderState::cloneInto(RenderState* renderState) const
{
    if (!renderState || renderState == this)
        return;
    m_state->cloneInto(renderState->m_state);
    renderState->m_name = m_name;
    renderState->setTexture(m_texture);
    renderState->setParent(m_parent);
}

} // namespace gx
