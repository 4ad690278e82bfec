#pragma once
// The engine's one door to OpenGL ES 2.0: every GL call in gx goes through the headers included here.

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
