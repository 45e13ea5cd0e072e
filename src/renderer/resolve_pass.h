#pragma once

#include <GL/glew.h>

#include "qvsdk/utils/vector_math.h"

// Draws into the bound draw framebuffer, over (0, 0) to `size`, the mean of
// each pixel's `samples` samples of a multisampled texture, with `program`
// (the full-screen quad and resolve.frag): what a resolving blit gives, without
// the program a driver would build for that in every process. Blending, face
// culling and depth testing are left off; no program or vertex array stays bound.
void DrawResolve(GLuint program, GLuint quadVertexArray, GLuint multisampleTexture, int samples,
                 const qvsdk::_vec2<int>& size);
