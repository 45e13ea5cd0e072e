/*
 * Copies pixels between an OpenGL texture level and an OpenCL image by mapping the image into host
 * memory and letting OpenGL read or write there directly. Both directions share one routine that
 * maps, transfers, checks for OpenGL errors and unmaps; each supplies only its map flags and its
 * OpenGL call. Pixel-transfer state is changed just for the length of that call.
 */
#include "platform/cl_gl_sharing/texture_copy.h"

namespace {

void ClearGlErrorFlags()
{
    // OpenGL may hold several error flags, and each call clears one. The limit ends the loop even
    // if every call keeps reporting an error.
    for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Binds the texture and neutral pixel-transfer state for one copy and puts back
// what the renderer had.
class transfer_state {
public:
    transfer_state(GLuint texture, GLenum rowLengthName, GLenum alignmentName, GLenum bufferTarget,
                   GLenum bufferBinding, GLint rowLength)
        : rowLengthName(rowLengthName), alignmentName(alignmentName), bufferTarget(bufferTarget)
    {
        // The old values have to be read before any of them is changed, since the destructor puts
        // them back.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &oldTexture);
        glGetIntegerv(rowLengthName, &oldRowLength);
        glGetIntegerv(alignmentName, &oldAlignment);
        glGetIntegerv(bufferBinding, &oldBuffer);
        glBindTexture(GL_TEXTURE_2D, texture);
        glPixelStorei(rowLengthName, rowLength);
        glPixelStorei(alignmentName, 1);
        // With a pixel buffer bound, OpenGL would take the mapped pointer as an offset into that
        // buffer.
        glBindBuffer(bufferTarget, 0);
    }
    ~transfer_state()
    {
        glBindBuffer(bufferTarget, static_cast<GLuint>(oldBuffer));
        glPixelStorei(alignmentName, oldAlignment);
        glPixelStorei(rowLengthName, oldRowLength);
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(oldTexture));
    }
    transfer_state(const transfer_state&) = delete;
    transfer_state& operator=(const transfer_state&) = delete;

private:
    GLenum rowLengthName;
    GLenum alignmentName;
    GLenum bufferTarget;
    GLint oldTexture = 0;
    GLint oldRowLength = 0;
    GLint oldAlignment = 4;
    GLint oldBuffer = 0;
};

template <class Transfer>
cl_int CopyThroughMapping(cl_command_queue queue, cl_mem image, const shared_image& info,
                          cl_map_flags mapFlags, Transfer transfer)
{
    const std::size_t origin[3] = {0, 0, 0};
    const std::size_t region[3] = {static_cast<std::size_t>(info.width),
                                   static_cast<std::size_t>(info.height), 1};
    std::size_t rowPitch = 0;
    cl_int status = CL_SUCCESS;
    void* pixels = clEnqueueMapImage(queue, image, CL_TRUE, mapFlags, origin, region, &rowPitch,
                                     nullptr, 0, nullptr, nullptr, &status);
    if (status != CL_SUCCESS || !pixels)
        return status != CL_SUCCESS ? status : CL_MAP_FAILURE;

    // Errors left by earlier code would otherwise be blamed on this transfer.
    ClearGlErrorFlags();
    // OpenGL counts row length in pixels, OpenCL gives the pitch in bytes. A pitch of 1024 bytes
    // with 8-byte pixels gives 128, even if the image is only 100 pixels wide. The pitch must be a
    // whole number of pixels.
    transfer(pixels, static_cast<GLint>(rowPitch / info.pixelBytes));
    const bool copied = glGetError() == GL_NO_ERROR;

    // Unmapping happens even after a failed transfer, or the image would stay mapped.
    status = clEnqueueUnmapMemObject(queue, image, pixels, 0, nullptr, nullptr);
    if (!copied)
        return CL_INVALID_GL_OBJECT;
    return status;
}

}  // namespace

cl_int CopyTextureToImage(cl_command_queue queue, cl_mem image, const shared_image& source)
{
    // The old image content may be discarded because the whole region is overwritten.
    return CopyThroughMapping(
        queue, image, source, CL_MAP_WRITE_INVALIDATE_REGION, [&](void* pixels, GLint rowLength) {
            transfer_state state(source.texture, GL_PACK_ROW_LENGTH, GL_PACK_ALIGNMENT,
                                 GL_PIXEL_PACK_BUFFER, GL_PIXEL_PACK_BUFFER_BINDING, rowLength);
            // Writes the entire level without taking a size, so the level must still have the
            // dimensions recorded for the image.
            glGetTexImage(GL_TEXTURE_2D, source.level, GL_RGBA, source.dataType, pixels);
        });
}

cl_int CopyImageToTexture(cl_command_queue queue, cl_mem image, const shared_image& target)
{
    return CopyThroughMapping(
        queue, image, target, CL_MAP_READ, [&](void* pixels, GLint rowLength) {
            transfer_state state(target.texture, GL_UNPACK_ROW_LENGTH, GL_UNPACK_ALIGNMENT,
                                 GL_PIXEL_UNPACK_BUFFER, GL_PIXEL_UNPACK_BUFFER_BINDING, rowLength);
            glTexSubImage2D(GL_TEXTURE_2D, target.level, 0, 0, target.width, target.height, GL_RGBA,
                            target.dataType, pixels);
            // Completes the upload before the mapping is given up.
            glFinish();
        });
}
