#pragma once
// snPathAttachment: a chain of cubic Bezier curves that path constraints lay bones along.
//
// Each path point is three vertices: the control point before it, the point, the control point after it. An open
// path of n points has n - 1 curves; a closed one also the curve from the last point back to the first.

#include "gx/sinew/vertex_attachment.h"

struct snPathAttachment {
    snVertexAttachment super;
    int lengthsLength; // the vertex count / 3
    float* lengths;    // owned: the path's length at the end of each curve, skeleton units
    int closed;        // boolean
    int constantSpeed; // boolean: positions are measured along the curves rather than by their parameter
};

/** An empty path named name, with a vertex id. */
snPathAttachment* snPathAttachment_create(const char* name);
