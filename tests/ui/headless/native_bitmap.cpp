/*
 * Holds a test image as tightly packed premultiplied BGRA bytes, four to a pixel, filled with
 * zeros by create or from a decoded PNG by load_image. Callers reach the bytes between lock and
 * unlock, either directly or through a padded copy that unlock writes back. Unlock also marks the
 * image as loaded, which is how one made by create and filled by hand gets that state. Width and
 * height count pixels, while get_size divides them by the scale.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "headless.h"
#include "png_decoder.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

native_bitmap::native_bitmap() : self(std::make_unique<platform>()) {}

native_bitmap::~native_bitmap() = default;

// Negative sides count as zero. The loaded flag is left as it was, so a new bitmap still reads as
// not loaded after this.
void native_bitmap::create(const _vec2<int>& size, image_alpha)
{
    self->width = std::max(size.x, 0);
    self->height = std::max(size.y, 0);
    self->pixels.assign(static_cast<std::size_t>(self->width) * static_cast<std::size_t>(self->height) * 4, 0);
    self->scale = 1.0f;
    self->locked = false;
}

// Decodes into a local image first, so null or undecodable bytes return false with the present
// pixels, size and scale untouched.
bool native_bitmap::load_image(const std::uint8_t* bytes, std::uint64_t length, float scale)
{
    headless::decoded_png image;
    if (bytes == nullptr || !headless::decode_png(bytes, static_cast<std::size_t>(length), image))
        return false;
    self->width = image.width;
    self->height = image.height;
    self->pixels.resize(image.rgba.size());
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const unsigned alpha = image.rgba[i + 3];
        // Adding 127 before dividing rounds to the nearest value: channel 199 at alpha 128 gives
        // 25599 / 255 = 100, where plain division would give 99.
        const auto premultiply = [alpha](unsigned channel) { return static_cast<std::uint8_t>((channel * alpha + 127) / 255); };
        // The decoder's order is RGBA and the stored order BGRA, so bytes 0 and 2 change places
        // here.
        self->pixels[i] = premultiply(image.rgba[i + 2]);
        self->pixels[i + 1] = premultiply(image.rgba[i + 1]);
        self->pixels[i + 2] = premultiply(image.rgba[i]);
        self->pixels[i + 3] = static_cast<std::uint8_t>(alpha);
    }
    self->scale = scale;
    self->loaded = true;
    self->locked = false;
    return true;
}

// A file that can't be opened throws, while one that opens but doesn't decode returns false;
// callers have to handle both.
bool native_bitmap::load_image(const file_path& path, float scale)
{
    std::ifstream file(std::filesystem::path(path.native()), std::ios::binary);
    if (!file)
        throw std::runtime_error("unable to open the image file");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return load_image(bytes.data(), bytes.size(), scale);
}

bool native_bitmap::load_image_from_clipboard()
{
    return false;
}

// No encoder in the test layer.
bool native_bitmap::save_image(const file_path&, image_format)
{
    return false;
}

std::vector<std::uint8_t> native_bitmap::save_image_stream(image_format)
{
    return {};
}

namespace headless {

// Read afresh on each call, so a test can change it between locks. Text that isn't a number gives
// 0, as does a negative value.
int bitmap_row_padding()
{
    const char* value = std::getenv("QV_HEADLESS_BITMAP_PADDING");
    return value ? std::max(std::atoi(value), 0) : 0;
}

}  // namespace headless

bitmap_data native_bitmap::lock()
{
    QV_ASSERT(!self->locked);
    self->locked = true;
    const std::size_t row = static_cast<std::size_t>(self->width) * 4;
    const int padding = headless::bitmap_row_padding();
    if (padding == 0) {
        return bitmap_data{static_cast<std::uint32_t>(row * self->height), static_cast<std::int32_t>(row), 32,
                           self->pixels.data(), {self->width, self->height}};
    }
    // Padded rows are lent as a copy whose padding holds a marker byte, and
    // copied back on unlock.
    const std::size_t pitch = row + static_cast<std::size_t>(padding);
    // With a width of 3 and a padding of 5, a row holds 12 bytes and the pitch is 17, so row 2
    // starts at byte 34 here but at byte 24 in the pixels.
    self->padded.assign(pitch * static_cast<std::size_t>(self->height), 0xA5);
    for (int y = 0; y < self->height; ++y)
        std::memcpy(&self->padded[y * pitch], &self->pixels[y * row], row);
    return bitmap_data{static_cast<std::uint32_t>(self->padded.size()), static_cast<std::int32_t>(pitch), 32,
                       self->padded.data(), {self->width, self->height}};
}

void native_bitmap::unlock(const bitmap_data& data)
{
    QV_ASSERT(self->locked);
    // A filled copy, not the environment variable, tells that padded rows were lent, so changing
    // the variable during a lock does no harm. The data passed in must carry the pitch that lock
    // gave out.
    if (!self->padded.empty()) {
        const std::size_t row = static_cast<std::size_t>(self->width) * 4;
        for (int y = 0; y < self->height; ++y)
            std::memcpy(&self->pixels[y * row], &self->padded[y * static_cast<std::size_t>(data.pitch)], row);
        self->padded.clear();
    }
    self->locked = false;
    self->loaded = true;
}

// Fractions are dropped: 25 pixels at scale 2 give a logical width of 12.
_vec2<int> native_bitmap::get_size() const
{
    return {static_cast<int>(static_cast<float>(self->width) / self->scale),
            static_cast<int>(static_cast<float>(self->height) / self->scale)};
}

// Nearest pixel; the scale stays.
void native_bitmap::set_size(const _vec2<int>& size, bool)
{
    const int width = std::max(size.x, 0);
    const int height = std::max(size.y, 0);
    std::vector<std::uint8_t> resized(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    // An image without pixels skips the copying and leaves the new one all zero.
    for (int y = 0; y < height && self->height > 0; ++y) {
        for (int x = 0; x < width && self->width > 0; ++x) {
            // The division rounds down, which keeps the source index below the old width. Going
            // from 4 pixels to 2 takes columns 0 and 2; going from 2 to 4 takes 0, 0, 1, 1.
            const int sx = x * self->width / width;
            const int sy = y * self->height / height;
            std::copy_n(&self->pixels[(static_cast<std::size_t>(sy) * self->width + sx) * 4], 4,
                        &resized[(static_cast<std::size_t>(y) * width + x) * 4]);
        }
    }
    self->pixels = std::move(resized);
    self->width = width;
    self->height = height;
}

bool native_bitmap::is_loaded() const
{
    return self->loaded;
}

void native_bitmap::unload()
{
    self->pixels.clear();
    self->width = 0;
    self->height = 0;
    self->loaded = false;
    self->locked = false;
}

}  // namespace qvsdk::ui
