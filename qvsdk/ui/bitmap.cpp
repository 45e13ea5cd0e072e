/*
 * Forwards image work to a native image that the bitmap owns and that another bitmap may have
 * taken away. Operations therefore test the pointer first, and an emptied bitmap answers with
 * false, zero sizes, null pixels or nothing at all. Pixels are reached between lock and unlock, a
 * pair that clone holds on two bitmaps at once.
 */
#include "bitmap.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <utility>

#include "native_bitmap.h"

namespace qvsdk::ui {

bitmap::bitmap() : native(std::make_unique<native_bitmap>()) {}

bitmap::bitmap(bitmap&& other) noexcept : native(std::move(other.native)) {}

bitmap::bitmap(bitmap& other) noexcept : native(std::move(other.native)) {}

// Defined here because the header only declares native_bitmap, and unique_ptr needs the complete
// type to delete it.
bitmap::~bitmap() = default;

void bitmap::create(const _vec2<int>& size, image_alpha alpha)
{
    // A bitmap whose image was taken gets no new one here, so it stays empty even after create.
    if (native)
        native->create(size, alpha);
}

bool bitmap::load_image(const std::uint8_t* bytes, std::uint64_t length, float scale)
{
    return native && native->load_image(bytes, length, scale);
}

bool bitmap::load_image(const image_stream& stream)
{
    if (stream.data == nullptr || stream.size == 0)
        return false;
    return load_image(stream.data, stream.size, stream.scale);
}

bool bitmap::load_image(const file_path& path, float scale)
{
    if (!native)
        return false;
    // The answer is only yes or no: why a file gave no image goes to the log.
    std::string reason;
    try {
        if (native->load_image(path, scale))
            return true;
        reason = "no image the system can decode";
    } catch (const std::exception& failure) {
        reason = failure.what();
    } catch (...) {
        reason = "unknown failure";
    }
    try {
        std::clog << "image file not loaded: " << path.to_string() << ": " << reason << std::endl;
    } catch (...) {
        // The path has no text form to write; the answer stands.
    }
    return false;
}

bool bitmap::load_image_from_clipboard()
{
    return native && native->load_image_from_clipboard();
}

bool bitmap::save_image(const file_path& path, image_format format)
{
    return native && native->save_image(path, format);
}

std::vector<std::uint8_t> bitmap::save_image_stream(image_format format)
{
    return native ? native->save_image_stream(format) : std::vector<std::uint8_t>{};
}

bitmap_data bitmap::lock()
{
    // Callers must test pixels for null before touching them, as clone does.
    return native ? native->lock() : bitmap_data{0, 0, 32, nullptr, {0, 0}};
}

void bitmap::unlock(const bitmap_data& data)
{
    if (native)
        native->unlock(data);
}

_vec2<int> bitmap::get_size() const
{
    return native ? native->get_size() : _vec2<int>{0, 0};
}

void bitmap::set_size(const _vec2<int>& size, bool exact)
{
    if (native)
        native->set_size(size, exact);
}

bool bitmap::is_loaded() const
{
    return native && native->is_loaded();
}

void bitmap::unload()
{
    if (native)
        native->unload();
}

bitmap bitmap::clone()
{
    bitmap copy;
    if (!is_loaded())
        return copy;
    copy.create(get_size(), image_alpha::premultiplied);

    const bitmap_data source = lock();
    const bitmap_data target = copy.lock();
    if (source.pixels != nullptr && target.pixels != nullptr) {
        if (source.pitch == target.pitch && source.byte_size <= target.byte_size) {
            // With equal pitches one copy serves, row padding included, and the byte count is the
            // source's.
            std::memcpy(target.pixels, source.pixels, source.byte_size);
        } else {
            // Row by row, within both images: sizes differ when the scale is
            // not 1.
            const int rows = std::min(source.size.y, target.size.y);
            // For a 200x100 pixel image at scale 2, the copy is 100x50. With unpadded rows this
            // gives min(800, 400, 400) = 400 bytes for each of 50 rows.
            const int row_bytes = std::min({source.pitch, target.pitch, std::min(source.size.x, target.size.x) * 4});
            for (int row = 0; row < rows; ++row) {
                // The wider type keeps row times pitch from overflowing int on large images.
                std::memcpy(target.pixels + static_cast<std::ptrdiff_t>(row) * target.pitch,
                            source.pixels + static_cast<std::ptrdiff_t>(row) * source.pitch,
                            static_cast<std::size_t>(std::max(row_bytes, 0)));
            }
        }
    }
    // Both locks are released even when one gave no pixels and nothing was copied.
    copy.unlock(target);
    unlock(source);
    return copy;
}

}  // namespace qvsdk::ui
