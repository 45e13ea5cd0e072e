#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "draw_types.h"
#include "qvsdk/utils/file_path.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

// The platform half of bitmap: one decoded image with a scale (pixels per
// toolkit unit).
class native_bitmap {
public:
    struct platform;

    native_bitmap();
    ~native_bitmap();
    native_bitmap(const native_bitmap&) = delete;
    native_bitmap& operator=(const native_bitmap&) = delete;

    // A blank image; it becomes drawable when first unlocked.
    void create(const _vec2<int>& size, image_alpha alpha);
    // False when the bytes do not decode; the image then stays as it was.
    bool load_image(const std::uint8_t* bytes, std::uint64_t length, float scale);
    // Raises qv_exception for a file that cannot be opened; false when its
    // bytes do not decode.
    bool load_image(const file_path& path, float scale);
    bool load_image_from_clipboard();
    bool save_image(const file_path& path, image_format format);
    std::vector<std::uint8_t> save_image_stream(image_format format);

    // A locked image must be unlocked before it is locked again.
    bitmap_data lock();
    void unlock(const bitmap_data& data);

    // The logical size: pixels divided by the scale.
    _vec2<int> get_size() const;
    void set_size(const _vec2<int>& size, bool exact);
    bool is_loaded() const;
    void unload();

    platform& get_platform() { return *self; }

private:
    std::unique_ptr<platform> self;
};

}  // namespace qvsdk::ui
