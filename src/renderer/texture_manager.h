#pragma once

#include <GL/glew.h>

#include <climits>

#include "qvsdk/utils/vector_math.h"

// What a loaded texture holds.
enum texture_type {
    texture_color = 0,
    texture_array = 1,             // a two-dimensional array with one layer
    texture_alpha_from_first = 2,  // file loads: alpha from each pixel's first byte
    texture_single_channel = 3,    // floating-point loads: one channel
};

// Makes OpenGL textures from pixels in memory through a pixel-unpack buffer and
// supplies the context's maximum anisotropy. Render thread only, context current.
// Textures it returns belong to the caller.
class TextureManager {
public:
    TextureManager();
    ~TextureManager() = default;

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

private:
    void RequireSupportedSize(const qvsdk::_vec2<int>& size) const;

    qvsdk::_vec2<int> sizeLimit{INT_MAX, INT_MAX};
    float maxAnisotropy = 0.0f;
    GLint maxTextureSize = 0;
};
