// The built-in shader texts. Each is compiled after the precision header, the "GX_" uniform declarations and the
// defines (see gl_program.cpp), so they use GX_MVPMatrix, GX_Texture0 … without declaring them. Precision
// statements sit under GL_ES so the texts also compile as desktop GLSL.
#include "gx/renderer/internal/built_in_shaders.h"

#include "gx/renderer/gl_program.h"

#include <string>

namespace gx::detail {

namespace {

// ---- Section: vertex shaders

// Position, texture coordinates and colour, through the model-view-projection.
constexpr const char* kPositionTextureColorVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// As above for vertices already in eye space: only the projection.
constexpr const char* kPositionTextureColorNoMVPVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
#else
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
#endif
void main()
{
    gl_Position = GX_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// Colour is copied as it stands, without the multiplication by alpha in
// kPositionColorPointSizeVert, so the blend function must suit the form the vertex colours arrive
// in. gl_PointSize is not written, which leaves the size undefined if points are drawn with this
// text.
constexpr const char* kPositionColorVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

// Points whose size is the first texture coordinate; the colour is premultiplied and faded by u_alpha.
constexpr const char* kPositionColorPointSizeVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
uniform float u_alpha;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    gl_PointSize = a_texCoord.x;
    v_fragmentColor = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
}
)";

// Serves both the plain and the u_color textured programs, so there is no colour attribute to
// feed. Vertices must arrive in model space; ones already in eye space would get the model-view
// twice.
constexpr const char* kPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// One colour for every vertex, and a point size, from uniforms.
constexpr const char* kPositionUColorVert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
#ifdef GL_ES
varying lowp vec4 v_fragmentColor;
#else
varying vec4 v_fragmentColor;
#endif
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// Anti-aliased dots and lines: the texture coordinates run over the unit disc (lower-case "a_texcoord").
constexpr const char* kPositionLengthTextureColorVert = R"(
#ifdef GL_ES
precision lowp float;
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;
varying lowp vec4 v_color;
varying mediump vec2 v_texcoord;
#else
attribute vec4 a_position;
attribute vec2 a_texcoord;
attribute vec4 a_color;
varying vec4 v_color;
varying vec2 v_texcoord;
#endif
uniform float u_alpha;
void main()
{
    v_color = vec4(a_color.rgb * a_color.a * u_alpha, a_color.a * u_alpha);
    v_texcoord = a_texcoord;
    gl_Position = GX_MVPMatrix * a_position;
}
)";

// 3D meshes: texture coordinates flipped vertically.
constexpr const char* kMeshPositionTextureVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// The joint palette holds three rows per joint; up to four joints blend, each next one only while its weight is
// above 0 and the one before it was used.
constexpr const char* kSkinningPalette = R"(
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];
void addJoint(float weight, float jointIndex, inout vec4 row1, inout vec4 row2, inout vec4 row3)
{
    int first = int(jointIndex) * 3;
    row1 += u_matrixPalette[first] * weight;
    row2 += u_matrixPalette[first + 1] * weight;
    row3 += u_matrixPalette[first + 2] * weight;
}
void blendPalette(out vec4 row1, out vec4 row2, out vec4 row3)
{
    row1 = vec4(0.0);
    row2 = vec4(0.0);
    row3 = vec4(0.0);
    addJoint(a_blendWeight.x, a_blendIndex.x, row1, row2, row3);
    if (a_blendWeight.y > 0.0) {
        addJoint(a_blendWeight.y, a_blendIndex.y, row1, row2, row3);
        if (a_blendWeight.z > 0.0) {
            addJoint(a_blendWeight.z, a_blendIndex.z, row1, row2, row3);
            if (a_blendWeight.w > 0.0)
                addJoint(a_blendWeight.w, a_blendIndex.w, row1, row2, row3);
        }
    }
}
vec4 skinned(vec4 v, vec4 row1, vec4 row2, vec4 row3)
{
    return vec4(dot(v, row1), dot(v, row2), dot(v, row3), v.w);
}
)";

// The palette part goes first because GLSL needs blendPalette and skinned declared before main
// calls them. A joint index of 2 reads rows 6, 7 and 8. Weights are not normalised, so the mesh
// data must make them sum to 1: with identity joints and weights of 0.5 and 0.25, a vertex at x =
// 4 lands at 3. The position gets w = 1 so that the fourth component of a row, the translation, is
// added.
const std::string kSkinPositionTextureVert = std::string(kSkinningPalette) + R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    blendPalette(row1, row2, row3);
    gl_Position = GX_MVPMatrix * skinned(vec4(a_position, 1.0), row1, row2, row3);
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
}
)";

// Varyings shared by the lit vertex and fragment shaders. With normal mapping every light vector travels in
// tangent space and the normal comes from a texture; without it the eye-space normal travels.
constexpr const char* kLitVaryings = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0) || (MAX_POINT_LIGHT_NUM > 0) || (MAX_SPOT_LIGHT_NUM > 0)
#define GX_LIT 1
#endif
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
#ifdef USE_NORMAL_MAPPING
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
varying vec3 v_dirLightDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
varying vec3 v_spotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
#ifndef USE_NORMAL_MAPPING
#ifdef GX_LIT
varying vec3 v_normal;
#endif
#endif
)";

// Hands the light vectors of an eye-space position (and its normal frame) to the fragment shader.
constexpr const char* kLitVertexPass = R"(
#ifdef USE_NORMAL_MAPPING
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#ifdef USE_NORMAL_MAPPING
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
#endif
#endif
void passLighting(vec4 ePosition, vec3 normal, vec3 tangent, vec3 binormal)
{
#ifdef USE_NORMAL_MAPPING
    vec3 t = normalize(GX_NormalMatrix * tangent);
    vec3 b = normalize(GX_NormalMatrix * binormal);
    vec3 n = normalize(GX_NormalMatrix * normal);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
        vec3 v = u_DirLightSourceDirection[i];
        v_dirLightDirection[i] = vec3(dot(t, v), dot(b, v), dot(n, v));
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 v = u_PointLightSourcePosition[i] - ePosition.xyz;
        v_vertexToPointLightDirection[i] = vec3(dot(t, v), dot(b, v), dot(n, v));
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 v = u_SpotLightSourcePosition[i] - ePosition.xyz;
        v_vertexToSpotLightDirection[i] = vec3(dot(t, v), dot(b, v), dot(n, v));
        vec3 s = u_SpotLightSourceDirection[i];
        v_spotLightDirection[i] = vec3(dot(t, s), dot(b, s), dot(n, s));
    }
#endif
#else
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i)
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i] - ePosition.xyz;
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i)
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
#endif
#ifdef GX_LIT
    v_normal = GX_NormalMatrix * normal;
#endif
#endif
}
)";

// kLitVaryings has to precede kLitVertexPass, since passLighting writes the varyings declared
// there. The position goes to eye space first because passLighting subtracts it from the point and
// spot light positions, which must therefore be supplied in eye space too. The zero tangent and
// binormal merely fill the parameters: without USE_NORMAL_MAPPING passLighting does not read them.
const std::string kMeshLitVert = std::string(kLitVaryings) + kLitVertexPass + R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif
void main()
{
    vec4 ePosition = GX_MVMatrix * a_position;
#ifdef USE_NORMAL_MAPPING
    passLighting(ePosition, a_normal, a_tangent, a_binormal);
#else
    passLighting(ePosition, a_normal, vec3(0.0), vec3(0.0));
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GX_PMatrix * ePosition;
}
)";

// Positions are blended with w = 1 and pick up the joints' translation; normal, tangent and
// binormal use w = 0 and leave it out. For a joint that only moves by 5 along x, a position of x =
// 1 becomes 6 while a normal of (1, 0, 0) stays the same. Skinning comes before passLighting so
// that light vectors are measured from the deformed surface. Blending may change a normal's
// length; passLighting normalises it under normal mapping, and otherwise the fragment shader does.
const std::string kSkinMeshLitVert = std::string(kSkinningPalette) + kLitVaryings + kLitVertexPass + R"(
attribute vec3 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef USE_NORMAL_MAPPING
attribute vec3 a_tangent;
attribute vec3 a_binormal;
#endif
void main()
{
    vec4 row1;
    vec4 row2;
    vec4 row3;
    blendPalette(row1, row2, row3);
    vec4 ePosition = GX_MVMatrix * skinned(vec4(a_position, 1.0), row1, row2, row3);
    vec3 normal = skinned(vec4(a_normal, 0.0), row1, row2, row3).xyz;
#ifdef USE_NORMAL_MAPPING
    vec3 tangent = skinned(vec4(a_tangent, 0.0), row1, row2, row3).xyz;
    vec3 binormal = skinned(vec4(a_binormal, 0.0), row1, row2, row3).xyz;
    passLighting(ePosition, normal, tangent, binormal);
#else
    passLighting(ePosition, normal, vec3(0.0), vec3(0.0));
#endif
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GX_PMatrix * ePosition;
}
)";

// 3D particles arrive in eye space.
constexpr const char* kParticleVert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;
#ifdef GL_ES
varying lowp vec4 ColorOut;
varying mediump vec2 TextureCoordOut;
#else
varying vec4 ColorOut;
varying vec2 TextureCoordOut;
#endif
void main()
{
    ColorOut = a_color;
    TextureCoordOut = vec2(a_texCoord.x, 1.0 - a_texCoord.y);
    gl_Position = GX_PMatrix * a_position;
}
)";

// The sky box sits on the far plane; the camera's rotation turns its corners into look-up directions.
constexpr const char* kSkyboxVert = R"(
uniform mat4 u_cameraRot;
attribute vec3 a_position;
varying vec3 v_reflect;
void main()
{
    v_reflect = (u_cameraRot * vec4(a_position, 1.0)).xyz;
    gl_Position = vec4(a_position.x, a_position.y, 1.0, 1.0);
}
)";

// The normal is passed on without GX_NormalMatrix, so kTerrainFrag compares it with u_lightDir in
// the terrain's own space, and the light direction has to be supplied in that space. Texture
// coordinates stay unscaled because the alpha and light maps use them directly; only the detail
// layers multiply them by u_detailSize.
constexpr const char* kTerrainVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;
#ifdef GL_ES
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
varying vec3 v_normal;
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
    v_normal = a_normal;
}
)";

// Camera background: positions are already in clip space, drawn at a chosen depth.
constexpr const char* kCameraClearVert = R"(
uniform float depth;
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
#ifdef GL_ES
varying mediump vec2 v_texCoord;
varying lowp vec4 v_color;
#else
varying vec2 v_texCoord;
varying vec4 v_color;
#endif
void main()
{
    gl_Position = vec4(a_position.x, a_position.y, depth, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// The gradient is computed from positions in the layer's own space.
constexpr const char* kRadialGradientVert = R"(
attribute vec4 a_position;
#ifdef GL_ES
varying lowp vec4 v_position;
#else
varying vec4 v_position;
#endif
void main()
{
    gl_Position = GX_MVPMatrix * a_position;
    v_position = a_position;
}
)";

// ---- Section: fragment shaders

constexpr const char* kLowp = R"(
#ifdef GL_ES
precision lowp float;
#endif
)";

// Neither varying has a precision qualifier, so under GL_ES they take the default in force where
// this piece is inserted. A precision statement meant for them has to be joined in before it, as
// kLowp is. The names must match those the vertex texts write, because varyings are linked by
// name.
constexpr const char* kColorTexcoordVaryings = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
)";

// Needs only v_fragmentColor, so it links with several vertex texts; an extra output such as
// v_texCoord may go unread. Premultiplying or fading has to happen in the vertex shader. The first
// piece is wrapped in std::string because + cannot join two character pointers.
const std::string kPositionColorFrag = std::string(kLowp) + R"(
varying vec4 v_fragmentColor;
void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// The texel is written with its alpha untouched, so the blend function has to match the way the
// texture stores colour, premultiplied or not. Reading v_fragmentColor here would stop the program
// linking, as kPositionTextureVert does not write it.
const std::string kPositionTextureFrag = std::string(kLowp) + R"(
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(GX_Texture0, v_texCoord);
}
)";

// Alpha-only textures: the texture gives the coverage, the vertex the colour.
const std::string kPositionTextureA8ColorFrag = std::string(kLowp) + kColorTexcoordVaryings + R"(
void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb, v_fragmentColor.a * texture2D(GX_Texture0, v_texCoord).a);
}
)";

// Multiplies channel by channel: a vertex colour of (1, 0.5, 0.5, 0.5) and a texel of (0.8, 0.8,
// 0.8, 1) give (0.8, 0.4, 0.4, 0.5). Vertex alpha does not dim rgb, so with premultiplied textures
// the vertex colour must be premultiplied as well, or a faded quad comes out too bright.
const std::string kPositionTextureColorFrag = std::string(kLowp) + kColorTexcoordVaryings + R"(
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(GX_Texture0, v_texCoord);
}
)";

// The same at the header's precision.
const std::string kPositionTextureColorNoMVPFrag = std::string(kColorTexcoordVaryings) + R"(
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(GX_Texture0, v_texCoord);
}
)";

// A texel at or below the threshold is dropped.
const std::string kAlphaTestFrag = std::string(kLowp) + kColorTexcoordVaryings + R"(
uniform float GX_alpha_value;
void main()
{
    vec4 texColor = texture2D(GX_Texture0, v_texCoord);
    if (texColor.a <= GX_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// The tint is a uniform and stays fixed through a draw call, so quads of different colours need
// separate draws or the vertex-colour program. White with alpha 1 gives the same result as
// kPositionTextureFrag.
const std::string kPositionTextureUColorFrag = std::string(kLowp) + R"(
uniform vec4 u_color;
varying vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(GX_Texture0, v_texCoord) * u_color;
}
)";

// Full colour inside the unit disc of the texture coordinates, nothing outside.
constexpr const char* kPositionLengthTextureColorFrag = R"(
varying vec4 v_color;
varying vec2 v_texcoord;
void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";


// The weights add up to 1, so white stays 1 while pure red becomes 0.2126. Tinting comes before
// the dot product, so the vertex colour affects brightness but cannot add a hue. Because the sum
// is linear, premultiplied input gives premultiplied grey.
const std::string kGrayScaleFrag = std::string(R"(
#ifdef GL_ES
precision mediump float;
#endif
)") + kColorTexcoordVaryings + R"(
void main()
{
    vec4 c = v_fragmentColor * texture2D(GX_Texture0, v_texCoord);
    gl_FragColor = vec4(vec3(dot(c.rgb, vec3(0.2126, 0.7152, 0.0722))), c.a);
}
)";

const std::string kLabelDistanceFieldNormalFrag = std::string(kLowp) + kColorTexcoordVaryings + R"(
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(GX_Texture0, v_texCoord).a;
    float width = 0.04;
    float alpha = smoothstep(0.5 - width, 0.5 + width, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// alpha chooses between glow and text colour, while mu sets how far the glow reaches. The square
// root stretches it outward, so that it ends at a distance value of 0.25 instead of 0.5. At 0.36,
// alpha is 0 and the root is 0.6, so mu is about 0.1 and u_effectColor shows at a tenth of its
// alpha. From 0.54 up, alpha is 1 and only u_textColor shows; max keeps that area solid where mu
// is still below 1.
const std::string kLabelDistanceFieldGlowFrag = std::string(kLowp) + kColorTexcoordVaryings + R"(
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(GX_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float mu = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, mu) * color.a);
}
)";

// Treats the texture's alpha as plain coverage and ignores its rgb. Three alphas multiply: text
// 0.8, coverage 0.5 and vertex 0.5 leave 0.2. Coverage does not scale rgb, so a blend function
// that expects premultiplied colour would give the glyphs bright edges.
const std::string kLabelNormalFrag = std::string(kLowp) + kColorTexcoordVaryings + R"(
uniform vec4 u_textColor;
void main()
{
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * texture2D(GX_Texture0, v_texCoord).a);
}
)";

// Glyph textures carry the glyph in alpha and its outline in red. Effect 0 is the text, 1 the outline, anything
// else the shadow.
const std::string kLabelOutlineFrag = std::string(kLowp) + kColorTexcoordVaryings + R"(
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
#ifdef GL_ES
uniform lowp int u_effectType;
#else
uniform int u_effectType;
#endif
void main()
{
    vec4 texel = texture2D(GX_Texture0, v_texCoord);
    float fontAlpha = texel.a;
    float outlineAlpha = texel.r;
    if (u_effectType == 0)
        gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, u_textColor.a * fontAlpha);
    else if (u_effectType == 1)
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha * (1.0 - fontAlpha));
    else
        gl_FragColor = v_fragmentColor * vec4(u_effectColor.rgb, u_effectColor.a * outlineAlpha);
}
)";

// Reads no varying, so it links with kMeshPositionTextureVert although TextureCoordOut goes
// unused. u_color relies on the header for its precision, as GL ES fragment shaders have no
// built-in default for float.
constexpr const char* kMeshColorFrag = R"(
uniform vec4 u_color;
void main()
{
    gl_FragColor = u_color;
}
)";

// Shared by the rigid and skinned textured programs, since both vertex texts write
// TextureCoordOut. That value is already flipped (0.25 arrives as 0.75), so the flip must not be
// repeated here. u_color has to be set even for an untinted mesh: an unset uniform is 0 and gives
// transparent black.
constexpr const char* kMeshTextureFrag = R"(
#ifdef GL_ES
varying mediump vec2 TextureCoordOut;
#else
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;
void main()
{
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * u_color;
}
)";

// The lit colour: ambient plus each light's diffuse term (range and cone attenuated for point and spot lights).
constexpr const char* kLitFragmentLighting = R"(
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];
uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];
uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];
uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];
uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];
#endif
uniform vec3 u_AmbientLightSourceColor;
uniform vec4 u_color;
#ifdef GX_LIT
vec3 diffuse(vec3 normal, vec3 lightDirection, vec3 lightColor, float attenuation)
{
    return lightColor * max(dot(normal, lightDirection), 0.0) * attenuation;
}
vec4 combinedLight(vec3 normal)
{
    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);
#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {
#ifdef USE_NORMAL_MAPPING
        vec3 l = normalize(v_dirLightDirection[i] * 2.0);
#else
        vec3 l = normalize(u_DirLightSourceDirection[i] * 2.0);
#endif
        combined.xyz += diffuse(normal, -l, u_DirLightSourceColor[i], 1.0);
    }
#endif
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        vec3 v = v_vertexToPointLightDirection[i];
        vec3 d = v * u_PointLightSourceRangeInverse[i];
        float a = clamp(1.0 - dot(d, d), 0.0, 1.0);
        combined.xyz += diffuse(normal, normalize(v), u_PointLightSourceColor[i], a);
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        vec3 v = v_vertexToSpotLightDirection[i];
        vec3 d = v * u_SpotLightSourceRangeInverse[i];
        float a = clamp(1.0 - dot(d, d), 0.0, 1.0);
#ifdef USE_NORMAL_MAPPING
        vec3 s = normalize(v_spotLightDirection[i] * 2.0);
#else
        vec3 s = normalize(u_SpotLightSourceDirection[i] * 2.0);
#endif
        vec3 toLight = normalize(v);
        a = clamp(a * smoothstep(u_SpotLightSourceOuterAngleCos[i], u_SpotLightSourceInnerAngleCos[i],
                                 dot(s, -toLight)), 0.0, 1.0);
        combined.xyz += diffuse(normal, toLight, u_SpotLightSourceColor[i], a);
    }
#endif
    return combined;
}
#endif
)";

// kLitVaryings must come first: it defines GX_LIT, which decides whether kLitFragmentLighting
// contains combinedLight. v_normal is declared only without USE_NORMAL_MAPPING, so a lit build of
// this text needs that define absent. Interpolation can shorten the normal, hence normalize.
// Ambient 0.2 plus a white directional light at a cosine of 0.5 scales the rgb of u_color by 0.7;
// alpha is kept because the light's w is 1. With no lights configured, u_color is written without
// the ambient term.
const std::string kMeshLitColorFrag = std::string(kLitVaryings) + kLitFragmentLighting + R"(
void main()
{
#ifdef GX_LIT
    gl_FragColor = combinedLight(normalize(v_normal)) * u_color;
#else
    gl_FragColor = u_color;
#endif
}
)";

// Under normal mapping the texel is unpacked from 0..1 to -1..1, so (0.5, 0.5, 1) becomes (0, 0,
// 1), the unbent surface. That normal is in tangent space, where passLighting has put the light
// vectors; without the define both are in eye space. The vertex and fragment texts must therefore
// be compiled with the same defines. When all three light counts are 0, the texture is shown with
// u_color alone and no ambient term.
const std::string kMeshLitTextureFrag = std::string(kLitVaryings) + kLitFragmentLighting + R"(
#ifdef USE_NORMAL_MAPPING
uniform sampler2D u_normalTex;
#endif
void main()
{
    vec4 color = texture2D(GX_Texture0, TextureCoordOut) * u_color;
#ifdef GX_LIT
#ifdef USE_NORMAL_MAPPING
    vec3 normal = normalize(2.0 * texture2D(u_normalTex, TextureCoordOut).xyz - 1.0);
#else
    vec3 normal = normalize(v_normal);
#endif
    color *= combinedLight(normal);
#endif
    gl_FragColor = color;
}
)";

// Both particle fragment texts start with this piece, so a varying renamed here has to be renamed
// in kParticleVert too. ColorOut differs from vertex to vertex, while u_color is one value for the
// whole draw.
constexpr const char* kParticleVaryings = R"(
#ifdef GL_ES
varying lowp vec4 ColorOut;
varying mediump vec2 TextureCoordOut;
#else
varying vec4 ColorOut;
varying vec2 TextureCoordOut;
#endif
uniform vec4 u_color;
)";

const std::string kParticleTextureFrag = std::string(kParticleVaryings) + R"(
void main()
{
    gl_FragColor = texture2D(GX_Texture0, TextureCoordOut) * ColorOut * u_color;
}
)";

// Samples nothing, so no texture has to be bound. TextureCoordOut is still declared through
// kParticleVaryings but goes unread, which lets kParticleVert serve both particle programs.
const std::string kParticleColorFrag = std::string(kParticleVaryings) + R"(
void main()
{
    gl_FragColor = ColorOut * u_color;
}
)";

// v_reflect is not normalised because a cube-map lookup uses only the direction: (0.5, 0, 1) and
// (1, 0, 2) reach the same point. With the default depth range kSkyboxVert yields depth 1.0, so
// against a buffer cleared to 1.0 the depth test must accept equal values, or nothing is drawn.
constexpr const char* kSkyboxFrag = R"(
uniform samplerCube u_Env;
uniform vec4 u_color;
varying vec3 v_reflect;
void main()
{
    gl_FragColor = textureCube(u_Env, v_reflect) * u_color;
}
)";

// Terrain: up to four detail layers mixed by an alpha map, lit by one direction and an optional light map.
constexpr const char* kTerrainFrag = R"(
#ifdef GL_ES
precision mediump float;
uniform lowp int u_has_alpha;
uniform lowp int u_has_light_map;
#else
uniform int u_has_alpha;
uniform int u_has_light_map;
#endif
uniform vec3 u_color;
varying vec2 v_texCoord;
varying vec3 v_normal;
uniform sampler2D u_alphaMap;
uniform sampler2D u_texture0;
uniform sampler2D u_texture1;
uniform sampler2D u_texture2;
uniform sampler2D u_texture3;
uniform sampler2D u_lightMap;
uniform float u_detailSize[4];
uniform vec3 u_lightDir;
void main()
{
    vec4 lightColor = vec4(1.0);
    if (u_has_light_map > 0)
        lightColor = texture2D(u_lightMap, v_texCoord);
    float lightFactor = dot(-u_lightDir, v_normal);
    if (u_has_alpha <= 0) {
        gl_FragColor = texture2D(u_texture0, v_texCoord) * lightColor * lightFactor;
    } else {
        vec4 blend = texture2D(u_alphaMap, v_texCoord);
        vec4 color = texture2D(u_texture0, v_texCoord * u_detailSize[0]) * blend.r
                   + texture2D(u_texture1, v_texCoord * u_detailSize[1]) * blend.g
                   + texture2D(u_texture2, v_texCoord * u_detailSize[2]) * blend.b
                   + texture2D(u_texture3, v_texCoord * u_detailSize[3]) * (1.0 - blend.a);
        gl_FragColor = vec4(color.rgb * lightColor.rgb * lightFactor, 1.0);
    }
}
)";

// Decides only the colour; the depth comes from the uniform in kCameraClearVert, in normalised
// device coordinates, where -1 is nearest and 1 farthest in the default range. GL stores it only
// while depth testing and depth writes are both on.
constexpr const char* kCameraClearFrag = R"(
varying vec4 v_color;
void main()
{
    gl_FragColor = v_color;
}
)";

// Colour from the first texture, alpha from the second, premultiplied.
constexpr const char* kSplitAlphaTexel = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
vec4 splitAlphaTexel()
{
    vec4 texColor = vec4(texture2D(GX_Texture0, v_texCoord).rgb, texture2D(GX_Texture1, v_texCoord).a);
    texColor.rgb *= texColor.a;
    return texColor;
}
)";

const std::string kSplitAlphaColorFrag = std::string(kSplitAlphaTexel) + R"(
void main()
{
    gl_FragColor = v_fragmentColor * splitAlphaTexel();
}
)";

// Grey is taken after premultiplying and tinting, and the result stays premultiplied: red at alpha
// 0.5 is (0.5, 0, 0, 0.5) and becomes grey 0.1063 with alpha 0.5. The blend function used with
// kSplitAlphaColorFrag therefore fits here as well.
const std::string kSplitAlphaGrayFrag = std::string(kSplitAlphaTexel) + R"(
void main()
{
    vec4 c = splitAlphaTexel() * v_fragmentColor;
    gl_FragColor = vec4(vec3(dot(c.rgb, vec3(0.2126, 0.7152, 0.0722))), c.a);
}
)";

// Start colour out to u_expand of the radius, a blend to the end colour beyond, nothing outside the radius.
constexpr const char* kRadialGradientFrag = R"(
#ifdef GL_ES
precision highp float;
#endif
uniform vec4 u_startColor;
uniform vec4 u_endColor;
uniform vec2 u_center;
uniform float u_radius;
uniform float u_expand;
varying vec4 v_position;
void main()
{
    float d = distance(v_position.xy, u_center) / u_radius;
    if (d > 1.0)
        gl_FragColor = vec4(0.0);
    else if (d <= u_expand)
        gl_FragColor = u_startColor;
    else
        gl_FragColor = mix(u_startColor, u_endColor, (d - u_expand) / (1.0 - u_expand));
}
)";


// ---- Section: the table, by type number

using P = GLProgram;
using E = BuiltInExtra;

// Rows are found by position, not by their first field, so their order must follow the type
// numbers. The c_str() pointers stay valid because the strings are const and live until exit. The
// table must remain below those strings: objects in one source file are initialised in order of
// definition, and a table placed higher would read strings not yet built. A row missing at the end
// still compiles and leaves null texts, while one too many does not compile. When changing a pair,
// check that the vertex text writes every varying the fragment text reads.
const BuiltInProgram kBuiltInPrograms[kBuiltInProgramCount] = {
    {P::kShaderPositionTextureColor, kPositionTextureColorVert, kPositionTextureColorFrag.c_str(), E::kNone},
    {P::kShaderPositionTextureColorNoMVP,
     kPositionTextureColorNoMVPVert, kPositionTextureColorNoMVPFrag.c_str(), E::kNone},
    {P::kShaderPositionTextureColorAlphaTest, kPositionTextureColorVert, kAlphaTestFrag.c_str(), E::kNone},
    {P::kShaderPositionTextureColorAlphaTestNoMV, kPositionTextureColorNoMVPVert, kAlphaTestFrag.c_str(), E::kNone},
    {P::kShaderPositionColor, kPositionColorVert, kPositionColorFrag.c_str(), E::kNone},
    {P::kShaderPositionColorTexAsPointsize, kPositionColorPointSizeVert, kPositionColorFrag.c_str(), E::kNone},
    {P::kShaderPositionColorNoMVP, kPositionTextureColorNoMVPVert, kPositionColorFrag.c_str(), E::kNone},
    {P::kShaderPositionTexture, kPositionTextureVert, kPositionTextureFrag.c_str(), E::kNone},
    {P::kShaderPositionTextureUColor, kPositionTextureVert, kPositionTextureUColorFrag.c_str(), E::kNone},
    {P::kShaderPositionTextureA8Color, kPositionTextureColorVert, kPositionTextureA8ColorFrag.c_str(), E::kNone},
    {P::kShaderPositionUColor, kPositionUColorVert, kPositionColorFrag.c_str(), E::kBindVertexAlias},
    {P::kShaderPositionLengthTextureColor, kPositionLengthTextureColorVert, kPositionLengthTextureColorFrag,
     E::kBindLowerCaseTexcoord},
    {P::kShaderLabelDFNormal, kPositionTextureColorVert, kLabelDistanceFieldNormalFrag.c_str(), E::kNone},
    {P::kShaderLabelDFGlow, kPositionTextureColorVert, kLabelDistanceFieldGlowFrag.c_str(), E::kNone},
    {P::kShaderUIGrayScale, kPositionTextureColorNoMVPVert, kGrayScaleFrag.c_str(), E::kNone},
    {P::kShaderLabelNormal, kPositionTextureColorVert, kLabelNormalFrag.c_str(), E::kNone},
    {P::kShaderLabelOutline, kPositionTextureColorVert, kLabelOutlineFrag.c_str(), E::kNone},
    {P::kShader3DPosition, kMeshPositionTextureVert, kMeshColorFrag, E::kNone},
    {P::kShader3DPositionTexture, kMeshPositionTextureVert, kMeshTextureFrag, E::kNone},
    {P::kShader3DSkinPositionTexture, kSkinPositionTextureVert.c_str(), kMeshTextureFrag, E::kNone},
    {P::kShader3DPositionNormal, kMeshLitVert.c_str(), kMeshLitColorFrag.c_str(), E::kLights},
    {P::kShader3DPositionNormalTexture, kMeshLitVert.c_str(), kMeshLitTextureFrag.c_str(), E::kLights},
    {P::kShader3DSkinPositionNormalTexture, kSkinMeshLitVert.c_str(), kMeshLitTextureFrag.c_str(), E::kLights},
    {P::kShader3DPositionBumpedNormalTexture,
     kMeshLitVert.c_str(), kMeshLitTextureFrag.c_str(), E::kLightsNormalMapped},
    {P::kShader3DSkinPositionBumpedNormalTexture,
     kSkinMeshLitVert.c_str(), kMeshLitTextureFrag.c_str(), E::kLightsNormalMapped},
    {P::kShader3DParticleTexture, kParticleVert, kParticleTextureFrag.c_str(), E::kNone},
    {P::kShader3DParticleColor, kParticleVert, kParticleColorFrag.c_str(), E::kNone},
    {P::kShader3DSkybox, kSkyboxVert, kSkyboxFrag, E::kNone},
    {P::kShader3DTerrain, kTerrainVert, kTerrainFrag, E::kNone},
    {P::kShaderCameraClear, kCameraClearVert, kCameraClearFrag, E::kNone},
    {P::kShaderETC1ASPositionTextureColor, kPositionTextureColorVert, kSplitAlphaColorFrag.c_str(), E::kNone},
    {P::kShaderETC1ASPositionTextureColorNoMVP, kPositionTextureColorNoMVPVert, kSplitAlphaColorFrag.c_str(), E::kNone},
    {P::kShaderETC1ASPositionTextureGray, kPositionTextureColorVert, kSplitAlphaGrayFrag.c_str(), E::kNone},
    {P::kShaderETC1ASPositionTextureGrayNoMVP, kPositionTextureColorNoMVPVert, kSplitAlphaGrayFrag.c_str(), E::kNone},
    {P::kShaderLayerRadialGradient, kRadialGradientVert, kRadialGradientFrag, E::kNone},
};

} // namespace

// Hands out a reference into the static table, so nothing is copied and the caller frees nothing.
// It must not be called from another source file's static initialiser, since the table may not be
// filled by then.
const BuiltInProgram& builtInProgram(int type)
{
    // The type number is the index itself: 0 gives the first row, kShaderPositionTextureColor. The
    // caller must keep it between 0 and kBuiltInProgramCount - 1.
    return kBuiltInPrograms[type];
}

} // namespace gx::detail
