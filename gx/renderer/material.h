#pragma once
// gx::Material: named techniques of passes, read from material files, built from properties or around one
// program state.

#include "gx/renderer/render_state.h"
#include "gx/base/vector.h"

#include <cstdint>
#include <string>

namespace gx {

class GLProgramState;
class Properties;
class Technique;

/**
 * An ordered set of techniques with one current technique; the root of the render-state chain of its techniques
 * and passes. Material files are property files:
 *
 *     material <name> { technique <name> { pass { shader { vertexShader = … fragmentShader = … defines = …
 *         <uniform> = <number | n,n[,n[,n]] | 16 numbers | auto-binding word>
 *         sampler <uniform> { path = … mipmap = … wrapS = … wrapT = … minFilter = … magFilter = … } }
 *     renderState { <StateBlock::setState key> = <value> } } renderState {…} } renderState {…} }
 */
class Material : public RenderState
{
public:
    /**
     * Reads a material file, "file" or "file#namespace/…" for a block inside it; autoreleased. Null, with a log
     * line, when the file does not resolve, cannot be read or holds no material block.
     */
    static Material* createWithFilename(const std::string& path);
    /** A material parsed from the namespace (its first child when the namespace is an unnamed root); null when
     *  there is no material block. Autoreleased. */
    static Material* createWithProperties(Properties* materialProperties);
    /** A material with one technique of one pass holding the program state, current; autoreleased. */
    static Material* createWithGLStateProgram(GLProgramState* programState);

    /** Lets go of the techniques; those still under this material lose their parent. */
    ~Material() override;

    /** A copy whose techniques are clones under it, with the current technique of the same name; autoreleased. */
    virtual Material* clone() const;

    /** The current technique; null until one is set. */
    Technique* getTechnique() const { return m_currentTechnique; }
    const Vector<Technique*>& getTechniques() const { return m_techniques; }
    /** The first technique of that name, or null. */
    Technique* getTechniqueByName(const std::string& name) const;
    /** The technique at the index; null out of range. */
    Technique* getTechniqueByIndex(int64_t index) const;
    int64_t getTechniqueCount() const { return static_cast<int64_t>(m_techniques.size()); }
    /** Appends and retains the technique; its parent is left as it is. */
    void addTechnique(Technique* technique);
    /** Makes the named technique current; nothing changes when no technique has the name. */
    void setTechnique(const std::string& techniqueName);

    void setName(const std::string& name) { m_name = name; }

protected:
    Material() = default;
    bool initWithFile(const std::string& path);
    bool initWithProperties(Properties* materialProperties);
    bool initWithGLProgramState(GLProgramState* state);

private:
    bool parseProperties(Properties* materialProperties);

    Vector<Technique*> m_techniques;
    Technique* m_currentTechnique = nullptr;
};

} // namespace gx
