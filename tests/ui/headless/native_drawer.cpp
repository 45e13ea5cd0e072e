#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>

#include "headless.h"
#include "text_layout.h"
#include "qvsdk/ui/utf16_position.h"
#include "qvsdk/ui/widget.h"
#include "qvsdk/ui/window.h"

namespace qvsdk::ui {

namespace headless {

float char_advance(float font_size)
{
    return font_size * 0.5f;
}

float line_height(float font_size)
{
    return font_size + 2.0f;
}

native_drawer::platform& drawer_of(window& target)
{
    return target.get_drawer()->get_native().get_platform();
}

}  // namespace headless

namespace {

std::string rect_text(const ivec4& r)
{
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

std::string point_text(const _vec2<int>& p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

std::string number_text(float value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

std::string colour_text(const vec4& c)
{
    return "(" + number_text(c.red) + "," + number_text(c.green) + "," + number_text(c.blue) + "," +
           number_text(c.alpha) + ")";
}

}  // namespace

native_drawer::native_drawer(const native_window&) : self(std::make_unique<platform>()) {}

native_drawer::native_drawer(const _vec2<int>& size) : self(std::make_unique<platform>())
{
    self->offscreen_size = size;
}

native_drawer::~native_drawer() = default;

void native_drawer::start_draw(const widget& target, const ivec4& dirty)
{
    self->stack.push_back(&target);
    self->log.push_back("start_draw " + target.get_name() + " " + rect_text(dirty));
}

void native_drawer::end_draw()
{
    self->log.push_back("end_draw " + (self->stack.empty() ? std::string() : self->stack.back()->get_name()));
    if (!self->stack.empty())
        self->stack.pop_back();
}

void native_drawer::draw_shadow(const ivec4& rect, const _vec2<int>& offset, std::uint32_t size)
{
    self->log.push_back("draw_shadow " + rect_text(rect) + " " + point_text(offset) + " " + std::to_string(size));
}

void native_drawer::resize(const _vec2<int>& size)
{
    self->offscreen_size = size;
}

std::vector<std::uint8_t> native_drawer::get_buffer() const
{
    return {};
}

void native_drawer::set_brush_color(const vec4& color)
{
    self->brush = color;
}

void native_drawer::set_pen_color(const vec4& color, float width)
{
    self->pen_color = color;
    self->pen_width = width;
}

void native_drawer::set_pen_style(pen_style style, draw_aliasing)
{
    self->pen = style;
}

void native_drawer::set_text_color(const vec4& color)
{
    self->text_color = color;
}

void native_drawer::set_text_font(std::string_view family, float size, font_weight weight, font_style style,
                                  bool underline, draw_aliasing)
{
    self->family.assign(family);
    self->size = size;
    self->weight = weight;
    self->style = style;
    self->underline = underline;
}

void native_drawer::set_text_format(text_align align, text_valign valign)
{
    self->align = align;
    self->valign = valign;
}

void native_drawer::set_image_extend(image_extend, image_extend) {}

void native_drawer::clear(const vec4&)
{
    self->log.push_back("clear");
}

void native_drawer::draw_rect(const ivec4& rect)
{
    self->log.push_back("draw_rect " + rect_text(rect));
}

void native_drawer::draw_rect(const ivec4& rect, native_bitmap&)
{
    self->log.push_back("draw_rect_image " + rect_text(rect));
}

void native_drawer::draw_rect_gradient(const ivec4& rect, const vec4& first, const vec4& second, orientation direction)
{
    self->log.push_back("draw_rect_gradient " + rect_text(rect) + " " + colour_text(first) + " " +
                        colour_text(second) + " " + std::to_string(static_cast<int>(direction)));
}

void native_drawer::draw_rect_border(const ivec4& rect)
{
    self->log.push_back("draw_rect_border " + rect_text(rect));
}

void native_drawer::draw_line(const _vec2<int>& from, const _vec2<int>& to)
{
    self->log.push_back("draw_line " + point_text(from) + " " + point_text(to));
}

void native_drawer::draw_bezier(const std::vector<bezier_segment>& segments)
{
    self->log.push_back("draw_bezier " + std::to_string(segments.size()));
}

void native_drawer::draw_bezier_gradient(const std::vector<bezier_segment>& segments, const vec4&, const vec4&)
{
    self->log.push_back("draw_bezier_gradient " + std::to_string(segments.size()));
}

void native_drawer::draw_geometry(const std::vector<_vec2<int>>& points)
{
    self->log.push_back("draw_geometry " + std::to_string(points.size()));
}

void native_drawer::draw_geometry_border(const std::vector<_vec2<int>>& points, bool)
{
    self->log.push_back("draw_geometry_border " + std::to_string(points.size()));
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<_vec2<int>>&, const vec4&,
                                           const vec4&, orientation)
{
    self->log.push_back("draw_geometry_gradient " + rect_text(rect));
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<bezier_segment>&, const vec4&,
                                           const vec4&, orientation)
{
    self->log.push_back("draw_geometry_gradient " + rect_text(rect));
}

void native_drawer::draw_circle(const _vec2<int>& center, float radius)
{
    self->log.push_back("draw_circle " + point_text(center) + " r " + number_text(radius));
}

void native_drawer::draw_circle_border(const _vec2<int>& center, float)
{
    self->log.push_back("draw_circle_border " + point_text(center));
}

void native_drawer::draw_image(const _vec2<int>& point, native_bitmap&)
{
    self->log.push_back("draw_image " + point_text(point));
}

void native_drawer::draw_image(const _vec2<int>& point, native_bitmap&, const ivec4& source)
{
    self->log.push_back("draw_image " + point_text(point) + " from " + rect_text(source));
}

void native_drawer::draw_image(const ivec4& rect, native_bitmap&, bool)
{
    self->log.push_back("draw_image " + rect_text(rect));
}

void native_drawer::draw_image(const ivec4& rect, native_bitmap&, const ivec4& source, bool)
{
    self->log.push_back("draw_image " + rect_text(rect) + " from " + rect_text(source));
}

void native_drawer::draw_text(const ivec4& rect, std::string_view text, const std::vector<text_full_format>& runs)
{
    self->last_runs = runs;
    self->log.push_back("draw_text " + rect_text(rect) + " " + std::string(text));
}

void native_drawer::draw_clipped_text(const ivec4& rect, const ivec4&, std::string_view text)
{
    self->log.push_back("draw_clipped_text " + rect_text(rect) + " " + std::string(text));
}

_vec2<int> native_drawer::calc_text_size(std::string_view text, const _vec2<int>& max_size,
                                         const std::vector<text_full_format>& runs)
{
    self->last_runs = runs;
    self->last_max_size = max_size;
    return headless::text_layout(text, max_size, self->size).size();
}

std::vector<float> native_drawer::calc_char_offsets(std::string_view text)
{
    const auto units = static_cast<std::size_t>(utf16_position(text, static_cast<std::int32_t>(text.size())));
    return std::vector<float>(units, headless::char_advance(self->size));
}

ivec4 native_drawer::get_string_rect(std::string_view text, const _vec2<int>& range, const _vec2<int>& max_size,
                                     const std::vector<text_full_format>& runs)
{
    self->last_runs = runs;
    self->last_range = range;
    self->last_max_size = max_size;
    return headless::text_layout(text, max_size, self->size).range_rect(range.x, range.y);
}

}  // namespace qvsdk::ui
