/*
 * Stands between the widgets and one window's native drawer. Setters hand colours, pen, font and
 * alignment to the native side, which keeps them, so they must run before the draws that depend on
 * them. Image draws take the native image out of a bitmap once it reports itself loaded. Formatted
 * text passes through to_utf16 first, because callers count bytes and the native layer counts
 * UTF-16 units.
 */
#include "drawer.h"

#include "bitmap.h"
#include "native_bitmap.h"
#include "native_drawer.h"
#include "utf16_position.h"

namespace qvsdk::ui {

namespace {

// Works on a copy, so the caller's runs keep their byte positions and can be used again. In the
// text "éa" the letter a is the byte run [2, 3), and it becomes [1, 2) because é takes two bytes
// but one UTF-16 unit.
std::vector<text_full_format> to_utf16(std::string_view text, const std::vector<text_full_format>& runs)
{
    std::vector<text_full_format> converted = runs;
    for (text_full_format& run : converted) {
        run.first = utf16_position(text, run.first);
        run.end = utf16_position(text, run.end);
    }
    return converted;
}

}  // namespace

drawer::drawer(native_window& target) : native(std::make_unique<native_drawer>(target)) {}

// Needs the complete native_drawer, which the header only declares.
drawer::~drawer() = default;

void drawer::set_brush_color(const vec4& color)
{
    native->set_brush_color(color);
}

void drawer::set_pen_color(const vec4& color, float width)
{
    native->set_pen_color(color, width);
}

void drawer::set_pen_style(pen_style style, draw_aliasing aliasing)
{
    native->set_pen_style(style, aliasing);
}

// Runs whose own colour is all zeros are drawn in this one too.
void drawer::set_text_color(const vec4& color)
{
    native->set_text_color(color);
}

void drawer::set_text_font(std::string_view family, float size, font_weight weight, font_style style, bool underline,
                           draw_aliasing aliasing)
{
    native->set_text_font(family, size, weight, style, underline, aliasing);
}

void drawer::set_text_format(text_align align, text_valign valign)
{
    native->set_text_format(align, valign);
}

void drawer::set_image_extend(image_extend horizontal, image_extend vertical)
{
    native->set_image_extend(horizontal, vertical);
}

void drawer::clear(const vec4& color)
{
    native->clear(color);
}

void drawer::draw_rect(const ivec4& rect)
{
    native->draw_rect(rect);
}

void drawer::draw_rect(const ivec4& rect, bitmap& image)
{
    // An emptied bitmap also reports itself as not loaded, so this test guards the dereference of
    // a null native image as well.
    if (image.is_loaded())
        native->draw_rect(rect, *image.native);
}

void drawer::draw_rect_gradient(const ivec4& rect, const vec4& first, const vec4& second, orientation direction)
{
    native->draw_rect_gradient(rect, first, second, direction);
}

void drawer::draw_rect_border(const ivec4& rect)
{
    native->draw_rect_border(rect);
}

void drawer::draw_line(const _vec2<int>& from, const _vec2<int>& to)
{
    native->draw_line(from, to);
}

void drawer::draw_bezier(const std::vector<bezier_segment>& segments)
{
    if (!segments.empty())
        native->draw_bezier(segments);
}

void drawer::draw_bezier_gradient(const std::vector<bezier_segment>& segments, const vec4& first, const vec4& second)
{
    if (!segments.empty())
        native->draw_bezier_gradient(segments, first, second);
}

void drawer::draw_geometry(const std::vector<_vec2<int>>& points)
{
    if (!points.empty())
        native->draw_geometry(points);
}

void drawer::draw_geometry_border(const std::vector<_vec2<int>>& points, bool closed)
{
    if (!points.empty())
        native->draw_geometry_border(points, closed);
}

void drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<_vec2<int>>& points, const vec4& first,
                                    const vec4& second, orientation direction)
{
    if (!points.empty())
        native->draw_geometry_gradient(rect, points, first, second, direction);
}

void drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<bezier_segment>& segments,
                                    const vec4& first, const vec4& second, orientation direction)
{
    if (!segments.empty())
        native->draw_geometry_gradient(rect, segments, first, second, direction);
}

void drawer::draw_circle(const _vec2<int>& center, float radius)
{
    native->draw_circle(center, radius);
}

void drawer::draw_circle_border(const _vec2<int>& center, float radius)
{
    native->draw_circle_border(center, radius);
}

void drawer::draw_image(const _vec2<int>& point, const bitmap& image)
{
    // The const of the bitmap does not reach through its unique_ptr: the native drawer receives a
    // modifiable image.
    if (image.is_loaded())
        native->draw_image(point, *image.native);
}

void drawer::draw_image(const ivec4& rect, const bitmap& image, bool stretch)
{
    if (image.is_loaded())
        native->draw_image(rect, *image.native, stretch);
}

void drawer::draw_image(const ivec4& rect, const bitmap& image, const ivec4& source, bool stretch)
{
    // The source rectangle is passed on as given, with no clipping to the image's size here.
    if (image.is_loaded())
        native->draw_image(rect, *image.native, source, stretch);
}

void drawer::draw_image(const _vec2<int>& point, const bitmap& image, const ivec4& source)
{
    if (image.is_loaded())
        native->draw_image(point, *image.native, source);
}

void drawer::draw_text(const ivec4& rect, std::string_view text, const std::vector<text_full_format>& runs)
{
    // Runs must be counted in this same text, since their byte positions are converted against it.
    if (!text.empty())
        native->draw_text(rect, text, to_utf16(text, runs));
}

void drawer::draw_clipped_text(const ivec4& rect, const ivec4& clip, std::string_view text)
{
    // Takes no runs, so there are no positions to convert and the text goes on as UTF-8.
    if (!text.empty())
        native->draw_clipped_text(rect, clip, text);
}

_vec2<int> drawer::calc_text_size(std::string_view text, const _vec2<int>& max_size,
                                  const std::vector<text_full_format>& runs)
{
    // Empty text measures zero in height too, not one line of the current font.
    if (text.empty())
        return {0, 0};
    return native->calc_text_size(text, max_size, to_utf16(text, runs));
}

std::vector<float> drawer::calc_char_offsets(std::string_view text)
{
    if (text.empty())
        return {};
    // The offsets come back just as the native layer gives them; nothing is mapped back to byte
    // positions.
    return native->calc_char_offsets(text);
}

ivec4 drawer::get_string_rect(std::string_view text, const _vec2<int>& range, const _vec2<int>& max_size,
                              const std::vector<text_full_format>& runs)
{
    // An empty or reversed range, such as {5, 5} or {5, 3}, gives a zero rectangle without asking
    // the native layer.
    if (text.empty() || range.x >= range.y)
        return {0, 0, 0, 0};
    // The range and the runs are converted against the same text, so they stay aligned: in "aéb"
    // the byte range {1, 3} becomes {1, 2}.
    const _vec2<int> units{utf16_position(text, range.x), utf16_position(text, range.y)};
    return native->get_string_rect(text, units, max_size, to_utf16(text, runs));
}

}  // namespace qvsdk::ui
