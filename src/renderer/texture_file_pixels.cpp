// Image files through the toolkit's bitmap, and the upload of 8-bit pixels.

#include "src/renderer/texture_file_pixels.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <vector>

#include "qvsdk/ui/native_channel_order.h"
#include "src/renderer/gl_handles.h"
#include "src/renderer/texture_manager.h"
#include "src/renderer/texture_shrink.h"

// Checks the locked image's layout first and then converts pixel by pixel into a new buffer of
// width * height * 4 bytes, so the result does not depend on the lock.
std::vector<std::uint8_t> PackedBgra(const qvsdk::ui::bitmap_data& locked)
{
    const std::size_t width = static_cast<std::size_t>(locked.size.x);
    const std::size_t height = static_cast<std::size_t>(locked.size.y);
    const std::uint32_t bytesPerPixel = locked.bits_per_pixel / 8;
    // The sizes are tested first, so height - 1 cannot wrap in the last test. The last row need
    // not be padded to the pitch: 3 x 2 pixels of 3 bytes with a pitch of 12 need 12 * 1 + 9 = 21
    // bytes.
    if (locked.size.x <= 0 || locked.size.y <= 0 || !locked.pixels || locked.pitch < 0 ||
        (bytesPerPixel != 1 && bytesPerPixel != 3 && bytesPerPixel != 4) ||
        static_cast<std::size_t>(locked.pitch) < width * bytesPerPixel ||
        locked.byte_size < static_cast<std::size_t>(locked.pitch) * (height - 1) + width * bytesPerPixel)
        return {};
    // The channel that becomes the first byte (blue) and the third (red).
    const int blue = qvsdk::ui::native_bitmap_bgra ? 0 : 2;
    // Mirrors the blue index around green: 0 gives 2, and 2 gives 0.
    const int red = 2 - blue;

    std::vector<std::uint8_t> packed(width * height * 4);
    std::uint8_t* out = packed.data();
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* in = locked.pixels + y * static_cast<std::size_t>(locked.pitch);
        for (std::size_t x = 0; x < width; ++x, in += bytesPerPixel, out += 4) {
            if (bytesPerPixel == 1) {
                out[0] = out[1] = out[2] = in[0];
                out[3] = 255;
            } else if (bytesPerPixel == 3) {
                out[0] = in[blue];
                out[1] = in[1];
                out[2] = in[red];
                out[3] = 255;
            } else {
                // The image holds premultiplied colour; textures take it straight.
                const unsigned alpha = in[3];
                // Divides the alpha back out, rounding down: colour 64 at alpha 128 gives 64 * 255
                // / 128 = 127. Alpha 0 gives 0 instead of a division by zero, and a colour above
                // its alpha is held at 255.
                const auto straight = [alpha](unsigned c) {
                    return static_cast<std::uint8_t>(alpha == 0 ? 0 : std::min(c * 255 / alpha, 255u));
                };
                out[0] = straight(in[blue]);
                out[1] = straight(in[1]);
                out[2] = straight(in[red]);
                out[3] = static_cast<std::uint8_t>(alpha);
            }
        }
    }
    return packed;
}

GLuint TextureManager::LoadFile(const qvsdk::file_path& path, texture_quality quality, texture_type type,
                                qvsdk::_vec2<int>& imageSize, qvsdk::_vec2<int>& textureSize)
{
    const std::vector<std::uint8_t> file = ReadImageFile(path);
    if (file.empty())
        return 0;
    qvsdk::ui::bitmap image;
    try {
        if (!image.load_image(file.data(), file.size(), 1.0f))
            return 0;
    } catch (const std::exception&) {
        // A native decoder's failure is an image that does not load.
        return 0;
    }
    const qvsdk::ui::bitmap_data locked = image.lock();
    // Copied while the image is locked, since the source pixels belong to the lock.
    std::vector<std::uint8_t> pixels = PackedBgra(locked);
    const qvsdk::_vec2<int> size = locked.size;
    image.unlock(locked);
    if (pixels.empty())
        return 0;
    // The size before shrinking; SetSizeLimit compares it with textureSize to tell whether the
    // texture was reduced.
    imageSize = size;
    return LoadTexture(pixels.data(), size, quality, type, textureSize);
}

// Works in the caller's buffer: shrinking and masking overwrite the pixels, so they cannot be used
// again as the original image.
GLuint TextureManager::LoadTexture(std::uint8_t* pixels, const qvsdk::_vec2<int>& imageSize,
                                   texture_quality quality, texture_type type, qvsdk::_vec2<int>& textureSize)
{
    textureSize = imageSize;
    ShrinkPixels(pixels, textureSize, LimitFor(quality));
    // An image the limit leaves over the device's largest texture gives none.
    if (textureSize.x > maxTextureSize || textureSize.y > maxTextureSize)
        return 0;
    // Counted after shrinking, so the mask and the copy cover just the pixels that remain.
    const std::size_t count = static_cast<std::size_t>(textureSize.x) * static_cast<std::size_t>(textureSize.y);

    if (type == texture_alpha_from_first) {
        // A mask: white, with the first byte as its alpha.
        for (std::uint8_t* p = pixels; p != pixels + count * 4; p += 4) {
            // Must come first, as the next line overwrites the byte it reads.
            p[3] = p[0];
            p[0] = p[1] = p[2] = 255;
        }
    }

    // The new buffer stays bound, and the map, unmap and CreateTexture calls below all act on that
    // binding.
    GlBufferHandle buffer(CreatePixelBuffer(textureSize, 1, false));
    void* mapped = glMapBuffer(GL_PIXEL_UNPACK_BUFFER, GL_WRITE_ONLY);
    if (!mapped) {
        buffer.reset();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        return 0;
    }
    std::memcpy(mapped, pixels, count * 4);
    // A false result means the store's content was lost while mapped, so nothing is uploaded from
    // it.
    if (glUnmapBuffer(GL_PIXEL_UNPACK_BUFFER) != GL_TRUE) {
        buffer.reset();
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        return 0;
    }
    // Level count 0 uploads the full image and lets OpenGL generate the smaller ones. The buffer's
    // handle deletes it on return, also when CreateTexture throws.
    return CreateTexture(textureSize, 0, false, quality == texture_compressed, type == texture_array, false);
}
