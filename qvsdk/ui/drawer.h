#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "draw_types.h"
#include "qvsdk/utils/vector_math.h"

namespace qvsdk::ui {

class bitmap;
class native_drawer;
class native_window;

// Draws for the widgets of one window through its native drawer. Calls are
// forwarded one to one, except that empty paths, empty texts and unloaded
// images draw nothing, and that text positions (runs, ranges), given in bytes
// of the UTF-8 text, reach the native layer in UTF-16 code units.
class drawer {
public:
    explicit drawer(native_window& target);
    ~drawer();
    drawer(const drawer&) = delete;
    drawer& operator=(const drawer&) = delete;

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
    void draw_rect(const ivec4& rect, bitmap& image);
    void draw_rect_gradient(const ivec4& rect, const vec4& first, const vec4& second, orientation direction);
    void draw_rect_border(const ivec4& rect);
    void draw_line(const _vec2<int>& from, const _vec2<int>& to);
    void draw_bezier(const std::vector<bezier_segment>& segments);
    void draw_bezier_gradient(const std::vector<bezier_segment>& segments, const vec4& first, const vec4& second);
    void draw_geometry(const std::vector<_vec2<int>>& points);
    void draw_geometry_border(const std::vector<_vec2<int>>& points, bool closed);
    void draw_geometry_gradient(const ivec4& rect, const std::vector<_vec2<int>>& points, const vec4& first,
                                const vec4& second, orientation direction);
    void draw_geometry_gradient(const ivec4& rect, const std::vector<bezier_segment>& segments, const vec4& first,
                                const vec4& second, orientation direction);
    void draw_circle(const _vec2<int>& center, float radius);
    void draw_circle_border(const _vec2<int>& center, float radius);

    void draw_image(const _vec2<int>& point, const bitmap& image);
    void draw_image(const ivec4& rect, const bitmap& image, bool stretch);
    void draw_image(const ivec4& rect, const bitmap& image, const ivec4& source, bool stretch);
    void draw_image(const _vec2<int>& point, const bitmap& image, const ivec4& source);

    void draw_text(const ivec4& rect, std::string_view text, const std::vector<text_full_format>& runs = {});
    void draw_clipped_text(const ivec4& rect, const ivec4& clip, std::string_view text);
    // A maximum width or height of 0 means no limit.
    _vec2<int> calc_text_size(std::string_view text, const _vec2<int>& max_size,
                              const std::vector<text_full_format>& runs = {});
    std::vector<float> calc_char_offsets(std::string_view text);
    // The rectangle of the characters [range.x, range.y).
    ivec4 get_string_rect(std::string_view text, const _vec2<int>& range, const _vec2<int>& max_size,
                          const std::vector<text_full_format>& runs = {});

    // For the window's paint walk and the native layer.
    native_drawer& get_native() { return *native; }

private:
    std::unique_ptr<native_drawer> native;
};

}  // namespace qvsdk::ui
