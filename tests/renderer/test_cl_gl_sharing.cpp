/*
 * Checks that OpenCL and OpenGL see the same pixels through an image made from a texture. Such an
 * image has to be acquired before OpenCL touches it and released before OpenGL reads the results.
 * One test carries data from the texture to OpenCL, one carries it back, and the last checks that
 * unknown textures and plain buffers are refused. Device() supplies the context and the queue used
 * throughout.
 */
#include <CL/cl.h>
#include <CL/cl_gl.h>
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <vector>

#include "src/renderer/cl_handles.h"
#include "src/renderer/gl_handles.h"
#include "tests/renderer/gpu_fixture.h"

namespace {

// An odd size, so that the image's row pitch and the texture's rows differ in padding.
constexpr int width = 13;
constexpr int height = 7;

using ClGlSharingTest = GpuTest;

// Makes a texture with a single level and hands its name to the returned handle, which owns it.
// Null pixels allocate the storage and leave its contents undefined. No texture stays bound
// afterwards.
GlTextureHandle MakeTexture(GLenum format, GLenum type, const void* pixels)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, GL_RGBA, type, pixels);
    glBindTexture(GL_TEXTURE_2D, 0);
    return GlTextureHandle(name);
}

// Values run from 0 to 12 in steps of 1/8, which floats hold exactly, so the test can compare with
// ==. The cycle of 97 does not divide the 52 floats of a row: the seven rows start at different
// values, and a shifted or swapped row shows.
std::vector<float> Ramp()
{
    std::vector<float> pixels(width * height * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<float>(i % 97) / 8.0f;
    return pixels;
}

TEST_F(ClGlSharingTest, AcquireShowsTheTextureToOpenCl)
{
    const std::vector<float> pixels = Ramp();
    GlTextureHandle texture = MakeTexture(GL_RGBA32F, GL_FLOAT, pixels.data());
    cl_int status = CL_SUCCESS;
    ClMemHandle image(clCreateFromGLTexture(Device().context.get(), CL_MEM_READ_ONLY, GL_TEXTURE_2D, 0,
                                            texture.get(), &status));
    ASSERT_EQ(status, CL_SUCCESS);
    cl_command_queue queue = Device().queue.get();
    const cl_mem objects[] = {image.get()};
    ASSERT_EQ(clEnqueueAcquireGLObjects(queue, 1, objects, 0, nullptr, nullptr), CL_SUCCESS);

    // The ramp has no negative value, so a -1 left over marks a component that the read never
    // wrote.
    std::vector<float> seen(pixels.size(), -1.0f);
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {width, height, 1};
    // CL_TRUE makes the read block, so the vector is filled when the call returns. A row pitch of
    // 0 means tightly packed rows, here 13 * 16 = 208 bytes, as the vector holds them.
    ASSERT_EQ(clEnqueueReadImage(queue, image.get(), CL_TRUE, origin, region, 0, 0, seen.data(), 0,
                                 nullptr, nullptr),
              CL_SUCCESS);
    EXPECT_EQ(seen, pixels);
    EXPECT_EQ(clEnqueueReleaseGLObjects(queue, 1, objects, 0, nullptr, nullptr), CL_SUCCESS);
}

TEST_F(ClGlSharingTest, ReleaseWritesOpenClResultsBackIntoTheTexture)
{
    GlTextureHandle texture = MakeTexture(GL_RGBA16F, GL_FLOAT, nullptr);
    cl_int status = CL_SUCCESS;
    ClMemHandle image(clCreateFromGLTexture(Device().context.get(), CL_MEM_WRITE_ONLY, GL_TEXTURE_2D,
                                            0, texture.get(), &status));
    ASSERT_EQ(status, CL_SUCCESS);
    cl_command_queue queue = Device().queue.get();
    const cl_mem objects[] = {image.get()};
    ASSERT_EQ(clEnqueueAcquireGLObjects(queue, 1, objects, 0, nullptr, nullptr), CL_SUCCESS);

    // Half floats written by OpenCL: 0x3C00 is 1.0, 0x3800 is 0.5.
    std::vector<cl_half> halves(width * height * 4);
    // The two values alternate by component, so each pixel is 0.5, 1, 0.5, 1 and swapped channels
    // would show.
    for (std::size_t i = 0; i < halves.size(); ++i)
        halves[i] = i % 2 ? 0x3C00 : 0x3800;
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {width, height, 1};
    ASSERT_EQ(clEnqueueWriteImage(queue, image.get(), CL_TRUE, origin, region, 0, 0, halves.data(), 0,
                                  nullptr, nullptr),
              CL_SUCCESS);

    // The renderer's own unpack buffer stays bound across the release.
    GlBufferHandle unpack;
    {
        GLuint name = 0;
        glGenBuffers(1, &name);
        unpack.reset(name);
    }
    // While a buffer is bound here, OpenGL takes the pixel pointer of a texture upload as an
    // offset into that buffer. A release that uploads through OpenGL has to unbind it for the
    // upload and bind it again, which the query below checks.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, unpack.get());
    ASSERT_EQ(clEnqueueReleaseGLObjects(queue, 1, objects, 0, nullptr, nullptr), CL_SUCCESS);
    GLint bound = 0;
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), unpack.get());
    // Taken off again so that later uploads from client memory read their pointers as pointers.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);

    std::vector<float> back(halves.size(), -1.0f);
    glBindTexture(GL_TEXTURE_2D, texture.get());
    // OpenGL widens the half floats on the way out; 0.5 and 1 are exact in both formats, so the
    // comparison needs no tolerance.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, back.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    for (std::size_t i = 0; i < back.size(); ++i)
        ASSERT_EQ(back[i], i % 2 ? 1.0f : 0.5f) << "component " << i;
}

TEST_F(ClGlSharingTest, RefusesWhatItCannotStandFor)
{
    cl_int status = CL_SUCCESS;
    // No such texture.
    EXPECT_EQ(clCreateFromGLTexture(Device().context.get(), CL_MEM_READ_WRITE, GL_TEXTURE_2D, 0,
                                    4242, &status),
              nullptr);
    EXPECT_EQ(status, CL_INVALID_GL_OBJECT);

    // Plain objects were never made from a texture, also where a released
    // image's address comes back to the next object.
    const float pixels[width * height * 4] = {};
    GlTextureHandle texture = MakeTexture(GL_RGBA32F, GL_FLOAT, pixels);
    // Several rounds give the allocator repeated chances to place the buffer where the image was.
    for (int i = 0; i < 8; ++i) {
        // The handle is an unnamed temporary, destroyed at the end of this statement, so the image
        // is already released when the buffer is created. Giving it a name would keep the address
        // taken and defeat the test.
        ClMemHandle(clCreateFromGLTexture(Device().context.get(), CL_MEM_READ_ONLY, GL_TEXTURE_2D, 0,
                                          texture.get(), &status));
        ClMemHandle buffer(clCreateBuffer(Device().context.get(), CL_MEM_READ_WRITE, 64, nullptr, &status));
        const cl_mem objects[] = {buffer.get()};
        ASSERT_EQ(clEnqueueAcquireGLObjects(Device().queue.get(), 1, objects, 0, nullptr, nullptr),
                  CL_INVALID_GL_OBJECT);
    }
}

}  // namespace
