/*
 * Creates textures through a pixel unpack buffer and keeps account of the names that must be
 * deleted. CreatePixelBuffer allocates the buffer and leaves it bound, the caller maps, fills and
 * unmaps it, and CreateTexture reads from that binding and then clears it, so the three steps must
 * follow one another without another unpack buffer being bound. Names given out through HandOut
 * are tracked apart from the cache entries, and the destructor deletes what is left of both. An
 * OpenGL context must be current throughout, including in the destructor.
 */
#include "src/renderer/texture_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "src/renderer/buffer_size.h"
#include "src/renderer/gl_errors.h"
#include "src/renderer/gl_handles.h"
#include "qvsdk/utils/qv_assert.h"

namespace {

// The largest size glBufferData can take in its signed parameter.
constexpr auto MaxBufferBytes = static_cast<std::uint64_t>(std::numeric_limits<GLsizeiptr>::max());

}  // namespace

TextureManager::TextureManager()
{
    textures.max_load_factor(1.0f);
    // Without the extension the query is an error; anisotropy then stays off.
    if (GLEW_EXT_texture_filter_anisotropic)
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAnisotropy);
#if QV_GL_MAX_ANISOTROPY > 0
    // A build for a driver whose anisotropic filter cannot be trusted caps it: the
    // software rasteriser weights texels far from the pixel where coordinates
    // change fast, which speckles the sphere around its poles.
    maxAnisotropy = std::min(maxAnisotropy, static_cast<float>(QV_GL_MAX_ANISOTROPY));
#endif
    // Read once here; the size checks and the loading of DDS levels rely on it.
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
}

TextureManager::~TextureManager()
{
    // An entry left here is a load without its unload: name each one, so that
    // the fault is found even where assertions are compiled out.
    for (const auto& [key, ref] : textures)
        std::cerr << "texture cache entry left at the end: " << key << " (" << ref->references
                  << " references)\n";
    QV_ASSERT(textures.empty());
    // Reached with entries left only where the assertion does not stop the program; their textures
    // are then still deleted.
    for (const auto& entry : textures)
        glDeleteTextures(1, &entry.second->texture);
    for (GLuint texture : handedOut)
        glDeleteTextures(1, &texture);
}

// Zero, the result of a failed load, passes through unrecorded, so GetTextureCount does not count
// it.
GLuint TextureManager::HandOut(GLuint texture)
{
    if (texture != 0)
        handedOut.insert(texture);
    return texture;
}

// For names from HandOut only. A cached texture goes back through UnloadTexture, as its entry
// would otherwise keep a deleted name.
void TextureManager::Release(GLuint texture)
{
    glDeleteTextures(1, &texture);
    handedOut.erase(texture);
}

std::size_t TextureManager::GetTextureCount() const
{
    return handedOut.size() + textures.size();
}

// Zero sides pass; negative ones are refused here, before the callers multiply them into byte
// counts.
void TextureManager::RequireSupportedSize(const qvsdk::_vec2<int>& size) const
{
    if (size.x < 0 || size.y < 0 || size.x > maxTextureSize || size.y > maxTextureSize)
        throw std::runtime_error("texture size is over maximum supported size");
}

// Counts the levels after level 0 until a side reaches 1: 8 x 4 goes to 4 x 2 and 2 x 1, so the
// result is 2. The loop matches the one in CreatePixelBuffer. A result of 0 makes CreateTexture
// generate the mipmaps instead.
int TextureManager::CalculateNumberMipmaps(const qvsdk::_vec2<int>& size)
{
    int levels = 0;
    for (int w = size.x, h = size.y; w > 1 && h > 1; w /= 2, h /= 2)
        ++levels;
    return levels;
}

// The pixels must hold one float per texel for a single channel and four otherwise. A buffer that
// cannot be mapped or unmapped gives 0, while an unsupported size throws.
GLuint TextureManager::LoadFloatTexture(const float* pixels, const qvsdk::_vec2<int>& size,
                                        texture_type type)
{
    const bool single = type == texture_single_channel;
    // Sized for four channels even when one is used: 256 x 128 texels reserve 524288 bytes, of
    // which a single channel fills 131072.
    GlBufferHandle buffer(CreatePixelBuffer(size, 4, false));
    const std::uint64_t bytes = CheckedBufferSize({size.x, size.y, single ? 4 : 16}, MaxBufferBytes);

    void* mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    if (!mapped) {
        buffer.reset();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        return 0;
    }
    std::memcpy(mapped, pixels, static_cast<std::size_t>(bytes));
    const bool unmapped = glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) == GL_TRUE;
    if (!unmapped) {
        // The store was lost while mapped: its content is undefined.
        buffer.reset();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        return 0;
    }
    return CreateTexture(size, 0, true, false, type == texture_array, single);
}

// The caller owns the returned name and finds it bound as the unpack buffer. Its content is
// undefined until written.
GLuint TextureManager::CreatePixelBuffer(const qvsdk::_vec2<int>& size, unsigned bytesPerComponent,
                                         bool mipmaps)
{
    RequireSupportedSize(size);
    const std::int64_t texelBytes = std::int64_t{bytesPerComponent} * 4;
    std::uint64_t bytes = CheckedBufferSize({texelBytes, size.x, size.y}, MaxBufferBytes);
    // Room for every level CreateTexture uploads after level 0, down to the one
    // where a side first reaches 1.
    if (mipmaps) {
        // At one byte per component, 8 x 4 needs 128 bytes for level 0, then 32 and 8 more, 168 in
        // all.
        for (int w = size.x, h = size.y; w > 1 && h > 1;) {
            w /= 2;
            h /= 2;
            bytes += CheckedBufferSize({texelBytes, w, h}, MaxBufferBytes);
        }
    }

    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    // Rows lie in the buffer without padding, and this setting also holds for the later upload.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, buffer);
    glBufferData(GL_PIXEL_UNPACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_DRAW);
    return buffer;
}

// Zero levels uploads level 0 and generates the rest; a positive number uploads that many further
// levels from the buffer, which must have been made with room for them; a negative one defines no
// image at all. The compressed flag has no effect on float textures.
GLuint TextureManager::CreateTexture(const qvsdk::_vec2<int>& size, int levels, bool isFloat,
                                     bool compressed, bool array, bool single)
{
    RequireSupportedSize(size);
    // Drops errors left by earlier calls, so that the check at the end does not blame them on this
    // texture.
    ClearGlErrors();

    const GLenum target = array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    GlTextureHandle texture;
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        texture.reset(name);
    }
    glBindTexture(target, texture.get());
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                    levels != 0 ? GL_LINEAR : GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    if (array)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_REPEAT);
    if (maxAnisotropy > 0.0f)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, maxAnisotropy);

    // Float pixels are the renderer's own tables in RGBA order; 8-bit pixels
    // come from decoded images in BGRA order.
    const GLenum pixelFormat = single ? GL_RED : isFloat ? GL_RGBA : GL_BGRA;
    const GLenum internalFormat = isFloat      ? (single ? GL_R16F : GL_RGBA16F)
                                  : compressed ? GL_COMPRESSED_RGBA_S3TC_DXT5_EXT
                                               : GL_RGBA8;
    const GLenum dataType = isFloat ? GL_FLOAT : GL_UNSIGNED_BYTE;
    // The size of a texel in the buffer, not in the texture: float RGBA takes 16 bytes here
    // although it is stored as half floats.
    const std::int64_t texelBytes = std::int64_t{single ? 1 : 4} * (isFloat ? 4 : 1);

    if (levels >= 0) {
        std::uint64_t offset = 0;
        int w = size.x;
        int h = size.y;
        for (int level = 0; level <= levels; ++level) {
            // While an unpack buffer is bound, OpenGL takes this pointer as a byte offset into it.
            // For 8 x 4 texels of 4 bytes the levels start at 0, 128 and 160.
            const void* data = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(offset));
            if (array)
                glTexImage3D(target, level, static_cast<GLint>(internalFormat), w, h, 1, 0,
                             pixelFormat, dataType, data);
            else
                glTexImage2D(target, level, static_cast<GLint>(internalFormat), w, h, 0,
                             pixelFormat, dataType, data);
            offset += CheckedBufferSize({texelBytes, w, h}, MaxBufferBytes);
            w /= 2;
            h /= 2;
        }
        if (levels > 0) {
            glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            // The uploaded chain may stop before 1 x 1, for example at 2 x 1. Without this bound
            // OpenGL would expect the remaining levels and treat the texture as incomplete.
            glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels);
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        } else {
            glGenerateMipmap(target);
        }
    }

    glBindTexture(target, 0);
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    ThrowOnGlError("failed to create texture");
    // Given up by the handle only after the error check, so a throw there still deletes the
    // texture.
    return texture.release();
}
