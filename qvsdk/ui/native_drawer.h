/*
 * Declares the drawing operations that a native layer implements, for a window or for an offscreen
 * pixel buffer. Colours, pen, font, text format and image extension are set by separate calls, and
 * most drawing calls take only geometry, so what they paint depends on the settings made before
 * them. Widgets are drawn between start_draw and end_draw.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "draw_types.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

// Used only by reference here, so declarations are enough and the header pulls in none of their
// definitions.
class native_bitmap;
class native_window;
class widget;

// The platform half of drawer. Coordinates are toolkit units relative to the
// widget being drawn, y downwards. Text positions in runs and ranges arrive in
// UTF-16 code units of the text.
class native_drawer {
public:
    // Left incomplete so that no system type appears in this header; each native layer defines its
    // own.
    struct platform;

    // A window drawer.
    explicit native_drawer(const native_window& target);
    // An offscreen drawer of its own pixels.
    explicit native_drawer(const _vec2<int>& size);
    // Must be defined where platform is complete, since unique_ptr deletes it there.
    ~native_drawer();
    native_drawer(const native_drawer&) = delete;
    native_drawer& operator=(const native_drawer&) = delete;

    // Used by the window's paint walk: the widget's top-left corner becomes the
    // origin and drawing is clipped to its size; calls nest.
    void start_draw(const widget& target, const ivec4& dirty);
    // Because calls nest, each start_draw needs its own end_draw, the innermost ending first.
    void end_draw();
    void draw_shadow(const ivec4& rect, const _vec2<int>& offset, std::uint32_t size);

    void resize(const _vec2<int>& size);
    // Returns the pixels by value, so the caller's copy does not change with later drawing.
    std::vector<std::uint8_t> get_buffer() const;

    void set_brush_color(const vec4& color);
    void set_pen_color(const vec4& color, float width);
    void set_pen_style(pen_style style, draw_aliasing aliasing);
    void set_text_color(const vec4& color);
    void set_text_font(std::string_view family, float size, font_weight weight, font_style style, bool underline,
                       draw_aliasing aliasing);
    void set_text_format(text_align align, text_valign valign);
    void set_image_extend(image_extend horizontal, image_extend vertical);

    void clear(const vec4& color);
    void draw_rect(const ivec4& rect);
    void draw_rect(const ivec4& rect, native_bitmap& image);
    // Gradient calls take both colours as arguments instead of relying on a colour set earlier.
    void draw_rect_gradient(const ivec4& rect, const vec4& first, const vec4& second, orientation direction);
    void draw_rect_border(const ivec4& rect);
    void draw_line(const _vec2<int>& from, const _vec2<int>& to);
    void draw_bezier(const std::vector<bezier_segment>& segments);
    void draw_bezier_gradient(const std::vector<bezier_segment>& segments, const vec4& first, const vec4& second);
    void draw_geometry(const std::vector<_vec2<int>>& points);
    void draw_geometry_border(const std::vector<_vec2<int>>& points, bool closed);
    // The two overloads with a rectangle differ in how the outline is given: as points or as
    // bezier segments.
    void draw_geometry_gradient(const ivec4& rect, const std::vector<_vec2<int>>& points, const vec4& first,
                                const vec4& second, orientation direction);
    void draw_geometry_gradient(const ivec4& rect, const std::vector<bezier_segment>& segments, const vec4& first,
                                const vec4& second, orientation direction);
    void draw_circle(const _vec2<int>& center, float radius);
    void draw_circle_border(const _vec2<int>& center, float radius);

    void draw_image(const _vec2<int>& point, native_bitmap& image);
    void draw_image(const _vec2<int>& point, native_bitmap& image, const ivec4& source);
    void draw_image(const ivec4& rect, native_bitmap& image, bool stretch);
    void draw_image(const ivec4& rect, native_bitmap& image, const ivec4& source, bool stretch);

    // A byte index into the text is not a valid run position. In UTF-16 an "é" (U+00E9) is one
    // unit and U+1F600 is two, while in UTF-8 they take two and four bytes.
    void draw_text(const ivec4& rect, std::string_view text, const std::vector<text_full_format>& runs);
    void draw_clipped_text(const ivec4& rect, const ivec4& clip, std::string_view text);
    // Pass the same runs as for drawing, since formats that differ can change the measured size.
    _vec2<int> calc_text_size(std::string_view text, const _vec2<int>& max_size,
                              const std::vector<text_full_format>& runs);
    std::vector<float> calc_char_offsets(std::string_view text);
    ivec4 get_string_rect(std::string_view text, const _vec2<int>& range, const _vec2<int>& max_size,
                          const std::vector<text_full_format>& runs);

    // Gives the native layer access to its own state; the reference is valid only as long as this
    // drawer.
    platform& get_platform() { return *self; }

private:
    // Sole owner of the platform state, which is why copying is deleted above.
    std::unique_ptr<platform> self;
};

}  // namespace qvsdk::ui
