#pragma once

#include <GL/glew.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "qvsdk/utils/file_path.h"
#include "qvsdk/utils/vector_math.h"

// What a loaded texture holds.
enum texture_type {
    texture_color = 0,
    texture_array = 1,             // a two-dimensional array with one layer
    texture_alpha_from_first = 2,  // file loads: alpha from each pixel's first byte
    texture_single_channel = 3,    // floating-point loads: one channel
};

// How a texture is loaded from a file.
enum texture_quality {
    texture_uncompressed = 0,  // the image unchanged
    texture_compressed = 1,    // a DDS file beside the image, else the image compressed to DXT5
    texture_small = 2,         // a DDS file beside the image, and never above 512 by 512
};

// One cache entry of a texture loaded from a file, owned by the manager.
struct texture_ref {
    qvsdk::file_path path;  // as asked for
    texture_quality quality = texture_uncompressed;
    texture_type type = texture_color;
    GLuint texture = 0;
    qvsdk::_vec2<int> imageSize{0, 0};    // of the image in the file
    qvsdk::_vec2<int> textureSize{0, 0};  // of level 0 after shrinking or skipping levels
    unsigned depth = 1;                   // a DDS file's depth field, else 1
    std::int64_t modified = 0;            // the file's modification time when loaded
    int references = 0;                   // loads not yet unloaded
};

// Makes OpenGL textures from pixels in memory through a pixel-unpack buffer and
// supplies the context's maximum anisotropy; loads textures from image and DDS
// files into a cache of reference-counted entries. Render thread only, context
// current. Texture names it returns belong to the caller; cache entries are
// given back through UnloadTexture. The renderer's map textures, which it makes
// for its callers, are counted here from HandOut to Release, so that how many
// textures the renderer holds can be told at any time.
//
// The file half (texture_cache.cpp, texture_dds.cpp, texture_file_pixels.cpp)
// decodes images with the toolkit's bitmap: it is built by programs that link
// a native layer of it (the qv_texture_files library).
class TextureManager {
public:
    TextureManager();
    // Every cache entry must have been unloaded: one left is reported and ends
    // the process in builds with assertions (others delete its texture).
    // Map textures handed out and never released are deleted with the manager.
    ~TextureManager();

    TextureManager(const TextureManager&) = delete;
    TextureManager& operator=(const TextureManager&) = delete;

    // Four floats per texel in RGBA order (one for texture_single_channel),
    // stored as half floats with a generated mip chain. Returns 0 when the
    // staging buffer cannot be mapped; raises std::runtime_error for a size
    // over the context's limit.
    GLuint LoadFloatTexture(const float* pixels, const qvsdk::_vec2<int>& size, texture_type type);
    // Left bound as the pixel-unpack buffer. Room for bytesPerComponent times
    // four per texel, and for the mip levels when asked.
    GLuint CreatePixelBuffer(const qvsdk::_vec2<int>& size, unsigned bytesPerComponent,
                             bool mipmaps);
    // Uploads levels 0 to `levels` from the bound pixel-unpack buffer (only level
    // 0 with mip levels generated when `levels` is 0). Float data is RGBA, 8-bit
    // data BGRA.
    GLuint CreateTexture(const qvsdk::_vec2<int>& size, int levels, bool isFloat, bool compressed,
                         bool array, bool single);
    // How often both sides halve before either reaches 1.
    static int CalculateNumberMipmaps(const qvsdk::_vec2<int>& size);

    float GetMaxAnisotropy() const { return maxAnisotropy; }
    GLint GetMaxTextureSize() const { return maxTextureSize; }

    // Counts a texture made for a caller until Release; returns it.
    GLuint HandOut(GLuint texture);
    // Deletes a texture and ends its count (0 and names never handed out are
    // deleted all the same, as OpenGL does).
    void Release(GLuint texture);
    // The textures held for callers: handed out and not released, plus the
    // cache entries of loaded files.
    std::size_t GetTextureCount() const;

    // The cache entry of the file, loaded or taken from the cache with one
    // more reference; none for an empty path or a file that does not load. A
    // cached entry of quality 0, then 1, stands in for a missing one of the
    // asked quality.
    texture_ref* LoadTextureFromFile(const qvsdk::file_path& path, texture_quality quality,
                                     texture_type type);
    // Gives back one reference; the last one deletes the texture and the
    // entry. An entry the cache does not hold (given back once too often) is
    // reported and ends the process in builds with assertions; others ignore
    // the call.
    void UnloadTexture(texture_ref* ref);
    // Loads every entry of the path (or the one entry) again from its file.
    void ReloadTexture(const qvsdk::file_path& path);
    void ReloadTexture(texture_ref& ref);
    // Reloads the entry's path when the file's modification time changed.
    void CheckUpdate(texture_ref& ref);
    // The largest level 0 of textures of quality 0 and 1; entries it affects
    // are loaded again.
    void SetSizeLimit(const qvsdk::_vec2<int>& limit);

    // A texture from an image or DDS file, preferring a DDS file beside the
    // image above quality 0; 0 when none loads.
    GLuint LoadTexture(const qvsdk::file_path& path, texture_quality quality, texture_type type,
                       qvsdk::_vec2<int>& imageSize, qvsdk::_vec2<int>& textureSize, unsigned& depth);
    // DXT1, DXT3 or DXT5 blocks uploaded compressed with their mip levels,
    // skipping levels above the size limit; 0 for anything else or a
    // malformed file.
    GLuint LoadDds(const qvsdk::file_path& path, texture_quality quality, qvsdk::_vec2<int>& imageSize,
                   qvsdk::_vec2<int>& textureSize, unsigned& depth);
    // An image file decoded by the toolkit's bitmap; 0 when it does not decode.
    GLuint LoadFile(const qvsdk::file_path& path, texture_quality quality, texture_type type,
                    qvsdk::_vec2<int>& imageSize, qvsdk::_vec2<int>& textureSize);
    // Four bytes per pixel in blue, green, red, alpha order, rows packed;
    // halved while over the size limit, which overwrites the pixels.
    GLuint LoadTexture(std::uint8_t* pixels, const qvsdk::_vec2<int>& imageSize, texture_quality quality,
                       texture_type type, qvsdk::_vec2<int>& textureSize);

    // The cache key of (path, quality, type): "a.png_2_0".
    static std::string CacheKey(const qvsdk::file_path& path, texture_quality quality, texture_type type);

private:
    // Whether the entry's image has a DDS file beside it that its quality
    // prefers (which of the two the entry holds depends on the size limit).
    static bool DdsBesideServes(const texture_ref& ref);
    void RequireSupportedSize(const qvsdk::_vec2<int>& size) const;
    qvsdk::_vec2<int> LimitFor(texture_quality quality) const;

    std::unordered_map<std::string, std::unique_ptr<texture_ref>> textures;
    std::unordered_set<GLuint> handedOut;
    qvsdk::_vec2<int> sizeLimit{INT_MAX, INT_MAX};
    float maxAnisotropy = 0.0f;
    GLint maxTextureSize = 0;
};
