#pragma once
// The engine's one door to OpenGL ES 2.0: every GL call in gx goes through the headers included here.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace gx::glext {

// OES entry points that core ES 2.0 libraries need not export; each target resolves them in its platform
// folder. Call them only when the configuration reports the extension.

/** glMapBufferOES; null when mapping failed or the driver lacks it. */
void* mapBufferOES(GLenum target, GLenum access);
/** glUnmapBufferOES; GL_FALSE when the driver lacks it. */
GLboolean unmapBufferOES(GLenum target);
/** glMapBufferRangeEXT (GL_EXT_map_buffer_range); null when mapping failed or the driver lacks it. */
void* mapBufferRangeEXT(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access);
/** glGenVertexArraysOES; names stay 0 when the driver lacks it. */
void genVertexArraysOES(GLsizei count, GLuint* arrays);
/** glBindVertexArrayOES. */
void bindVertexArrayOES(GLuint array);
/** glDeleteVertexArraysOES. */
void deleteVertexArraysOES(GLsizei count, const GLuint* arrays);

} // namespace gx::glext
