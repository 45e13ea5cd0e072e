#pragma once

#include <cstdint>
#include <string>

#include "qvsdk/utils/vector_math.h"

// Value types that cross between the toolkit and the native layers.

namespace qvsdk::ui {

enum class font_weight : std::int32_t { normal = 0, light = 1, bold = 2 };
enum class font_style : std::int32_t { normal = 0, italic = 1 };
enum class text_align : std::int32_t { left = 0, center = 1, right = 2 };
enum class text_valign : std::int32_t { center = 0, top = 1, bottom = 2 };
// macOS draws dashed pens solid.
enum class pen_style : std::int32_t { solid = 0, dotted = 1, dashed = 2 };
enum class draw_aliasing : std::int32_t { aliased = 0, antialiased = 1 };
// Any value other than horizontal is vertical (first colour at the top).
enum class orientation : std::int32_t { horizontal = 1, vertical = 2 };
// How an image repeats beyond its edge, per axis (Windows only).
enum class image_extend : std::int32_t { clamp = 0, wrap = 1, mirror = 2 };
enum class image_format : std::int32_t { png = 1, jpeg = 2 };
// Any value other than straight is premultiplied.
enum class image_alpha : std::int32_t { straight = 1, premultiplied = 2 };

struct bezier_segment {
    _vec2<int> start;
    _vec2<int> control1;
    _vec2<int> control2;
    _vec2<int> end;
};

// One formatted run of a text: the characters [first, end) of it, counted in
// bytes of the UTF-8 text. The drawer hands the positions to the native layer
// in UTF-16 code units. A colour of all zeros means the drawer's text colour.
struct text_full_format {
    font_weight weight = font_weight::normal;
    font_style style = font_style::normal;
    bool underline = false;
    std::string family;
    float size = 0.0f;
    std::int32_t first = 0;
    std::int32_t end = 0;
    vec4 color{};
    // Read by the text label only.
    std::string link;
};

// Locked pixels, 32 bits each; channel order and alpha form are the native
// image's.
struct bitmap_data {
    std::uint32_t byte_size;
    std::int32_t pitch;
    std::uint32_t bits_per_pixel;
    std::uint8_t* pixels;
    _vec2<int> size;
};

// Pointer shapes. 1, 4, 7 and 8 differ between the systems: macOS shows a
// closed hand for 1 and ignores 4, 7 and 8; Windows shows a cross for 1, the
// north-west/south-east arrows for 4 and 7 and the north-east/south-west ones
// for 8.
enum class cursor : std::int32_t {
    arrow = 0,
    cross = 1,
    size_left_right = 2,
    size_up_down = 3,
    size_diagonal = 4,
    ibeam = 5,
    hand = 6,
    size_diagonal_alt = 7,
    size_diagonal_reverse = 8,
};

}  // namespace qvsdk::ui
