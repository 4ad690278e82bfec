#pragma once
// gx::RenderState and its StateBlock: fixed-function GL state wanted by materials, and the mirror of GL's own.

#include "gx/base/ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {

class Pass;
class Texture2D;

/** Base of materials, techniques and passes: a state block, an optional texture and a parent in the chain. */
class RenderState : public Ref
{
public:
    /**
     * Blend, cull and depth state with a bit per field that differs from the GL defaults. The default state block
     * mirrors the state GL is in, so binding skips what GL already has and restoring resets exactly what changed.
     */
    class StateBlock : public Ref
    {
    public:
        /** Bits of getModifiedBits; 128 to 1024 are kept for stencil state. */
        enum : int64_t
        {
            RS_BLEND = 1,
            RS_BLEND_FUNC = 2,
            RS_CULL_FACE = 4,
            RS_DEPTH_TEST = 8,
            RS_DEPTH_WRITE = 16,
            RS_DEPTH_FUNC = 32,
            RS_CULL_FACE_SIDE = 64,
            RS_FRONT_FACE = 2048,
            RS_ALL_ONES = 0xFFFFFFFF,
        };

        /** A block holding the GL defaults, no bit set; autoreleased. */
        static StateBlock* create();
        /** The process-wide mirror of GL's state; null before RenderState::initialize and after finalize. */
        static StateBlock* defaultState();

        /** Restores what this block does not set, then binds it. */
        void bind();
        /** Issues the GL calls for this block's modified fields that differ from the default block, and records them
         *  there. */
        void bindNoRestore();
        /** Resets GL, and the default block, to the defaults for every field modified there and not in overrideBits. */
        static void restore(int64_t overrideBits);
        /** Issues every field of the default block (the mirror) to GL, modified or not: for after code that set
         *  this state behind the mirror. Nothing before initialize. */
        static void reissueDefaultState();

        void setBlend(bool enabled);
        void setBlendSrc(uint32_t blendSrc);
        void setBlendDst(uint32_t blendDst);
        void setCullFace(bool enabled);
        void setCullFaceSide(uint32_t side);
        void setFrontFace(uint32_t winding);
        void setDepthTest(bool enabled);
        void setDepthWrite(bool enabled);
        void setDepthFunction(uint32_t func);
        /** Sets one field from material-file text ("blend", "depthFunc", …); unknown keys are ignored. */
        void setState(const std::string& key, const std::string& value);

        bool isBlend() const { return m_blendEnabled; }
        uint32_t getBlendSrc() const { return m_blendSrc; }
        uint32_t getBlendDst() const { return m_blendDst; }
        bool isCullFace() const { return m_cullFaceEnabled; }
        uint32_t getCullFaceSide() const { return m_cullFaceSide; }
        uint32_t getFrontFace() const { return m_frontFace; }
        bool isDepthTest() const { return m_depthTestEnabled; }
        bool isDepthWrite() const { return m_depthWriteEnabled; }
        uint32_t getDepthFunction() const { return m_depthFunction; }
        /** The RS_ bits of the fields that differ from the GL defaults. */
        int64_t getModifiedBits() const { return m_bits; }

        /** A fixed value: blocks are not told apart by hash. */
        uint32_t getHash() const { return 0x12345678; }
        bool isDirty() const { return true; }
        /** Copies every field, the modified bits included. */
        void cloneInto(StateBlock* state) const;

    private:
        friend class RenderState;
        StateBlock();
        void updateBit(int64_t bit, bool modified);

        bool m_cullFaceEnabled = false;
        bool m_depthTestEnabled = true;
        bool m_depthWriteEnabled = false;
        uint32_t m_depthFunction;
        bool m_blendEnabled = true;
        uint32_t m_blendSrc;
        uint32_t m_blendDst;
        uint32_t m_cullFaceSide;
        uint32_t m_frontFace;
        int64_t m_bits = 0;
    };

    /** Creates the default state block unless it exists; the director calls it at start and after a restart. */
    static void initialize();
    /** Releases the default state block; the director calls it when it resets. */
    static void finalize();

    /** This render state's own block (never null). */
    StateBlock* getStateBlock() const { return m_state; }
    const std::string& getName() const { return m_name; }
    Texture2D* getTexture() const { return m_texture; }
    /** Retains the texture and releases the previous one. */
    void setTexture(Texture2D* texture);
    /** The next render state up the chain. Not retained: the link is cleared when the parent is destroyed. A parent
     *  whose chain leads back to this one is refused (walks up the chain would never end). */
    void setParent(RenderState* parent);
    RenderState* getParent() const { return m_parent; }
    /** The highest render state above `below` on the way from this one to the root; null when this is `below`. */
    RenderState* getTopmost(RenderState* below);
    /** Binds the texture, restores what no block of the chain sets, then binds the blocks from the root down. */
    void bind(Pass* pass);

protected:
    RenderState();
    ~RenderState() override;
    /** Copies the block's fields, the name, the texture and the parent into another render state. */
    void cloneInto(RenderState* renderState) const;

    uint32_t m_hash = 0;
    bool m_hashDirty = true;
    StateBlock* m_state = nullptr;
    RenderState* m_parent = nullptr;
    // The render states whose parent link is this one; cleared when this one is destroyed.
    std::vector<RenderState*> m_linkedChildren;
    std::string m_name;
    Texture2D* m_texture = nullptr;
};

} // namespace gx
