#pragma once

#include <CL/cl.h>
#include <GL/glew.h>

#include <cstddef>

// A plain OpenCL image standing in for an OpenGL texture level.
struct shared_image {
    GLuint texture = 0;
    GLint level = 0;
    GLsizei width = 0;
    GLsizei height = 0;
    GLenum dataType = GL_FLOAT;  // of four RGBA channels
    std::size_t pixelBytes = 0;
    cl_mem_flags flags = CL_MEM_READ_WRITE;
};

// Copies between the texture level and its image through a mapping of the image.
// Need the OpenGL context current; the caller has finished the other side's work
// first. Return an OpenCL status.
cl_int CopyTextureToImage(cl_command_queue queue, cl_mem image, const shared_image& source);
cl_int CopyImageToTexture(cl_command_queue queue, cl_mem image, const shared_image& target);
