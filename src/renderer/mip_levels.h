#pragma once

#include <GL/glew.h>

// Fills the mip levels of a two-dimensional texture from its level 0, each
// drawn from the one above with `program` (the full-screen quad and
// mip_level.frag): the values a driver's generated levels have, without the
// programs a driver would build for that in every process. Levels 1 and down
// to 1 x 1 are (re)allocated in RGBA half float. Needs the quad's vertex
// array and a level 0; leaves no framebuffer, program or vertex array bound
// and the texture bound on the active unit, sampling all its levels.
// Raises gpu_exception when a level cannot be drawn into.
void DrawMipLevels(GLuint program, GLuint quadVertexArray, GLuint texture, int width, int height);
