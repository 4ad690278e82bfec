#pragma once
// The GL calls behind the script table "gl" that are more than one GL function: single names made and deleted,
// single values queried, and the calls whose data GL would take from a script-chosen place, checked first.

#include <cstdint>
#include <string>
#include <vector>

namespace gx::luagl {

uint32_t genBuffer();
uint32_t genTexture();
uint32_t genFramebuffer();
uint32_t genRenderbuffer();
void deleteBuffer(uint32_t buffer);
void deleteFramebuffer(uint32_t framebuffer);
void deleteRenderbuffer(uint32_t renderbuffer);

/** The first integer GL writes for the query (0 when it writes none). */
int programParameter(uint32_t program, uint32_t pname);
int shaderParameter(uint32_t shader, uint32_t pname);
float texParameter(uint32_t target, uint32_t pname);

/** One source string, read by GL up to its first zero byte. */
void shaderSource(uint32_t shader, const char* source);

/** offset is a byte offset into the bound array buffer. With no array buffer bound, or a negative offset, the
 *  call is refused (logged, no GL call): GL would take the number as an address in the process. */
void vertexAttribPointer(uint32_t index, int size, uint32_t type, bool normalized, int stride, int offset);

/** Whether every enabled vertex attribute array reads from a buffer; otherwise logs the refusal of cName. An
 *  array left with a client pointer (by engine drawing) points at memory that is gone. */
bool attributesInBuffers(const char* cName);
/** glDrawArrays when attributesInBuffers. */
void drawArrays(uint32_t mode, int first, int count);

/** Bytes one pixel of format and type takes; 16 (the most any takes) for a pair GL ES 2.0 does not know. */
int64_t bytesPerPixel(uint32_t format, uint32_t type);
/** Bytes GL reads or writes for a width × height image of format and type with the alignment that the
 *  parameter (GL_PACK_ALIGNMENT or GL_UNPACK_ALIGNMENT) holds now; 0 for an empty image. */
int64_t imageBytes(int width, int height, uint32_t format, uint32_t type, uint32_t alignmentParameter);

/** The extension names of GL's extension text: each space or comma ends a name, and the character after a
 *  separator is never itself taken as one (", " leaves the space in front of the next name); no empty names. */
std::vector<std::string> splitExtensionNames(const std::string& text);

} // namespace gx::luagl
