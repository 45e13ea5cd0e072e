#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw_types.h"
#include "image_stream.h"
#include "qvsdk/utils/file_path.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class native_bitmap;

// An image the toolkit draws, held in one native image. Moving, or
// constructing from a non-const bitmap, takes the other's image over and
// leaves the other empty; an empty bitmap holds no native image and answers
// every query as an unloaded one.
class bitmap {
public:
    bitmap();
    bitmap(bitmap&& other) noexcept;
    bitmap(bitmap& other) noexcept;
    bitmap& operator=(const bitmap&) = delete;
    ~bitmap();

    void create(const _vec2<int>& size, image_alpha alpha);
    bool load_image(const std::uint8_t* bytes, std::uint64_t length, float scale);
    bool load_image(const image_stream& stream);
    // False instead of any failure of the native loader; the file and the
    // reason are written to the standard log stream.
    bool load_image(const file_path& path, float scale);
    bool load_image_from_clipboard();
    bool save_image(const file_path& path, image_format format);
    std::vector<std::uint8_t> save_image_stream(image_format format);

    bitmap_data lock();
    void unlock(const bitmap_data& data);

    // The logical size: the pixel size divided by the scale.
    _vec2<int> get_size() const;
    void set_size(const _vec2<int>& size, bool exact);
    bool is_loaded() const;
    void unload();

    // A new image of this one's logical size with a copy of its pixels; only
    // as many pixels as the copy holds are copied, so an image whose scale is
    // not 1 gives its top-left part.
    bitmap clone();

    // For the native layer and its tests.
    native_bitmap& get_native() { return *native; }

private:
    friend class drawer;

    std::unique_ptr<native_bitmap> native;
};

}  // namespace qvsdk::ui
