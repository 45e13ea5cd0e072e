// DDS files: their DXT blocks go to OpenGL as they are, level by level.

#include <algorithm>

#include "qvsdk/utils/memory_map.h"
#include "src/renderer/dds_file.h"
#include "src/renderer/gl_errors.h"
#include "src/renderer/gl_handles.h"
#include "src/renderer/texture_manager.h"

namespace {

GLenum CompressedFormat(DdsFormat format)
{
    switch (format) {
    case DdsFormat::dxt1:
        return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case DdsFormat::dxt3:
        return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case DdsFormat::dxt5:
        break;
    }
    return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
}

}  // namespace

GLuint TextureManager::LoadDds(const qvsdk::file_path& path, texture_quality quality,
                               qvsdk::_vec2<int>& imageSize, qvsdk::_vec2<int>& textureSize, unsigned& depth)
{
    qvsdk::memory_map map(path, qvsdk::memory_map_type::read_only, 0, false, false);
    if (!map.data)
        return 0;
    DdsFile file;
    if (ReadDdsFile(map.data, map.size, file) != nullptr)
        return 0;

    GLint maxLayers = 0;
    glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
    if (file.array && file.layers > static_cast<std::uint32_t>(maxLayers))
        return 0;

    ClearGlErrors();
    const GLenum target = file.array ? GL_TEXTURE_2D_ARRAY : GL_TEXTURE_2D;
    const GLenum format = CompressedFormat(file.format);
    GlTextureHandle texture;
    {
        GLuint name = 0;
        glGenTextures(1, &name);
        texture.reset(name);
    }
    // The blocks come from the mapped file, never from a bound unpack buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glBindTexture(target, texture.get());
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_REPEAT);
    if (GLEW_EXT_texture_filter_anisotropic)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);

    // Levels over the device's largest texture are skipped like those over the limit.
    const qvsdk::_vec2<int> asked = LimitFor(quality);
    const qvsdk::_vec2<int> limit{std::min(asked.x, maxTextureSize), std::min(asked.y, maxTextureSize)};
    GLint uploaded = 0;
    qvsdk::_vec2<int> first{0, 0};
    for (const DdsLevel& level : file.levels) {
        if (level.width > limit.x || level.height > limit.y)
            continue;
        const void* blocks = map.data + level.offset;
        const auto bytes = static_cast<GLsizei>(level.bytes);
        if (file.array)
            glCompressedTexImage3D(target, uploaded, format, level.width, level.height,
                                   static_cast<GLsizei>(file.layers), 0, bytes, blocks);
        else
            glCompressedTexImage2D(target, uploaded, format, level.width, level.height, 0, bytes, blocks);
        if (uploaded == 0)
            first = {level.width, level.height};
        ++uploaded;
    }
    if (uploaded > 1) {
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, uploaded - 1);
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    } else {
        glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    }
    glBindTexture(target, 0);
    // A level the driver refused leaves no texture, as a malformed file does.
    if (uploaded == 0 || glGetError() != GL_NO_ERROR) {
        ClearGlErrors();
        return 0;
    }

    imageSize = {file.width, file.height};
    // The level-0 size actually uploaded: a texture with levels skipped is
    // reloaded when the limit grows again.
    textureSize = first;
    depth = file.depth;
    return texture.release();
}
