/*
 * Turns drawing calls into records that tests can read back. Setters only change the state the
 * drawer holds; a drawing call then adds a readable line to the log and, except for shadows, a
 * draw_call carrying a copy of that state. Text sizes and line breaks come from the test layout,
 * which works from the held font size and the runs, and those measuring calls are recorded without
 * a log line. The calls between start_draw and end_draw are credited to the innermost widget, so
 * the two must be paired.
 */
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

// At the default size of 11 a unit advances 5.5, so ten units take 55, and a line is 13 high.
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

// The stream's default format drops trailing zeros, so 1.0 is logged as "1" and 0.5 as "0.5",
// where std::to_string would give "0.500000". Log lines compared as text depend on this form.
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

std::vector<int> rect_at(const ivec4& r)
{
    return {r.x, r.y, r.width, r.height};
}

std::vector<int> points_at(const std::vector<_vec2<int>>& points)
{
    std::vector<int> at;
    for (const _vec2<int>& p : points) {
        at.push_back(p.x);
        at.push_back(p.y);
    }
    return at;
}

// Eight numbers for each segment, in the order start, first control, second control, end.
std::vector<int> segments_at(const std::vector<bezier_segment>& segments)
{
    std::vector<int> at;
    for (const bezier_segment& s : segments) {
        for (const _vec2<int>& p : {s.start, s.control1, s.control2, s.end}) {
            at.push_back(p.x);
            at.push_back(p.y);
        }
    }
    return at;
}

std::vector<int> joined(std::vector<int> first, const std::vector<int>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The lines of a text as the test layout broke it, each as the text's own
// characters.
std::vector<std::string> lines_of(std::string_view text, const headless::text_layout& layout)
{
    std::vector<std::string> lines;
    for (const headless::text_layout::line& l : layout.lines()) {
        // A line's bounds are positions in the layout, not in the string, so both are turned into
        // byte offsets before the text is cut. The end is exclusive, which makes the difference
        // the length.
        const std::int32_t first = layout.byte_of(l.first);
        const std::int32_t end = layout.byte_of(l.end);
        lines.emplace_back(text.substr(static_cast<std::size_t>(first), static_cast<std::size_t>(end - first)));
    }
    return lines;
}

}  // namespace

// Callers fill in what is special to their operation through the returned reference. It holds only
// until the next record, since the vector may move its elements when it grows.
headless::draw_call& native_drawer::platform::record(std::string op, std::vector<int> at)
{
    headless::draw_call call;
    call.op = std::move(op);
    call.target = stack.empty() ? nullptr : stack.back();
    call.at = std::move(at);
    // Copies just the draw_state part of the drawer: colours, pen, font and alignment as they are
    // now. Later setter calls don't change calls already recorded.
    static_cast<headless::draw_state&>(call) = *this;
    calls.push_back(std::move(call));
    return calls.back();
}

native_drawer::native_drawer(const native_window&) : self(std::make_unique<platform>()) {}

native_drawer::native_drawer(const _vec2<int>& size) : self(std::make_unique<platform>())
{
    self->offscreen_size = size;
}

native_drawer::~native_drawer() = default;

// Only the widget's address is kept, and end_draw asks it for its name, so the widget must live at
// least until then. Recorded calls hold the same pointer as their target.
void native_drawer::start_draw(const widget& target, const ivec4& dirty)
{
    self->stack.push_back(&target);
    self->log.push_back("start_draw " + target.get_name() + " " + rect_text(dirty));
}

void native_drawer::end_draw()
{
    // Logged before the pop, because the name comes from the widget on top. With an empty stack
    // the line has no name and nothing is popped.
    self->log.push_back("end_draw " + (self->stack.empty() ? std::string() : self->stack.back()->get_name()));
    if (!self->stack.empty())
        self->stack.pop_back();
}

// Leaves a log line only, so a test looks for shadows in the log and not among the recorded calls.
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

void native_drawer::set_pen_style(pen_style style, draw_aliasing aliasing)
{
    self->pen = style;
    self->pen_aliasing = aliasing;
}

void native_drawer::set_text_color(const vec4& color)
{
    self->text_color = color;
}

void native_drawer::set_text_font(std::string_view family, float size, font_weight weight, font_style style,
                                  bool underline, draw_aliasing)
{
    // The family arrives as a view, so its characters are copied to outlast the caller's string.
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

void native_drawer::clear(const vec4& color)
{
    self->log.push_back("clear");
    // The colour goes into the recorded call's brush alone. The drawer's own brush stays, so a
    // draw_rect after a clear still records the colour last given to set_brush_color.
    self->record("clear", {}).brush = color;
}

void native_drawer::draw_rect(const ivec4& rect)
{
    self->log.push_back("draw_rect " + rect_text(rect));
    self->record("draw_rect", rect_at(rect));
}

// Logged and recorded under its own name, so a test can tell an image fill from a brush fill of
// the same rectangle. The recorded size is the logical one, after the image's scale.
void native_drawer::draw_rect(const ivec4& rect, native_bitmap& image)
{
    self->log.push_back("draw_rect_image " + rect_text(rect));
    self->record("draw_rect_image", rect_at(rect)).image_size = image.get_size();
}

void native_drawer::draw_rect_gradient(const ivec4& rect, const vec4& first, const vec4& second, orientation direction)
{
    // The direction is written as its enum number at the end of the log line. The recorded call
    // keeps the two colours but not the direction.
    self->log.push_back("draw_rect_gradient " + rect_text(rect) + " " + colour_text(first) + " " +
                        colour_text(second) + " " + std::to_string(static_cast<int>(direction)));
    self->record("draw_rect_gradient", rect_at(rect)).gradient = {first, second};
}

void native_drawer::draw_rect_border(const ivec4& rect)
{
    self->log.push_back("draw_rect_border " + rect_text(rect));
    self->record("draw_rect_border", rect_at(rect));
}

void native_drawer::draw_line(const _vec2<int>& from, const _vec2<int>& to)
{
    self->log.push_back("draw_line " + point_text(from) + " " + point_text(to));
    self->record("draw_line", {from.x, from.y, to.x, to.y});
}

void native_drawer::draw_bezier(const std::vector<bezier_segment>& segments)
{
    // The log gives just the number of segments; their points are in the recorded call, 16 numbers
    // for two segments.
    self->log.push_back("draw_bezier " + std::to_string(segments.size()));
    self->record("draw_bezier", segments_at(segments));
}

void native_drawer::draw_bezier_gradient(const std::vector<bezier_segment>& segments, const vec4& first,
                                         const vec4& second)
{
    self->log.push_back("draw_bezier_gradient " + std::to_string(segments.size()));
    self->record("draw_bezier_gradient", segments_at(segments)).gradient = {first, second};
}

void native_drawer::draw_geometry(const std::vector<_vec2<int>>& points)
{
    self->log.push_back("draw_geometry " + std::to_string(points.size()));
    self->record("draw_geometry", points_at(points));
}

void native_drawer::draw_geometry_border(const std::vector<_vec2<int>>& points, bool)
{
    self->log.push_back("draw_geometry_border " + std::to_string(points.size()));
    self->record("draw_geometry_border", points_at(points));
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<_vec2<int>>& points,
                                           const vec4& first, const vec4& second, orientation)
{
    self->log.push_back("draw_geometry_gradient " + rect_text(rect));
    // The rectangle's four numbers come first and the points after them, so a triangle records 4 +
    // 6 = 10 numbers.
    self->record("draw_geometry_gradient", joined(rect_at(rect), points_at(points))).gradient = {first, second};
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<bezier_segment>& segments,
                                           const vec4& first, const vec4& second, orientation)
{
    self->log.push_back("draw_geometry_gradient " + rect_text(rect));
    // Shares its operation name with the overload for points. The count of numbers doesn't tell
    // them apart either: one segment and four points both give 4 + 8 = 12.
    self->record("draw_geometry_gradient", joined(rect_at(rect), segments_at(segments))).gradient = {first,
                                                                                                   second};
}

void native_drawer::draw_circle(const _vec2<int>& center, float radius)
{
    self->log.push_back("draw_circle " + point_text(center) + " r " + number_text(radius));
    // The radius is kept in both fields of the limit, cut to a whole number: 7.5 becomes 7 there,
    // while the log line keeps 7.5.
    self->record("draw_circle", {center.x, center.y}).limit = {static_cast<int>(radius), static_cast<int>(radius)};
}

void native_drawer::draw_circle_border(const _vec2<int>& center, float radius)
{
    // Unlike the filled circle, the log line leaves out the radius; it is found only in the
    // recorded limit.
    self->log.push_back("draw_circle_border " + point_text(center));
    self->record("draw_circle_border", {center.x, center.y}).limit = {static_cast<int>(radius),
                                                                      static_cast<int>(radius)};
}

// The four overloads all record "draw_image", and the count of numbers tells which one ran: 2 for
// a point, 4 for a rectangle, 6 for a point with a source and 8 for a rectangle with a source.
void native_drawer::draw_image(const _vec2<int>& point, native_bitmap& image)
{
    self->log.push_back("draw_image " + point_text(point));
    self->record("draw_image", {point.x, point.y}).image_size = image.get_size();
}

void native_drawer::draw_image(const _vec2<int>& point, native_bitmap& image, const ivec4& source)
{
    self->log.push_back("draw_image " + point_text(point) + " from " + rect_text(source));
    self->record("draw_image", joined({point.x, point.y}, rect_at(source))).image_size = image.get_size();
}

void native_drawer::draw_image(const ivec4& rect, native_bitmap& image, bool)
{
    self->log.push_back("draw_image " + rect_text(rect));
    self->record("draw_image", rect_at(rect)).image_size = image.get_size();
}

void native_drawer::draw_image(const ivec4& rect, native_bitmap& image, const ivec4& source, bool)
{
    self->log.push_back("draw_image " + rect_text(rect) + " from " + rect_text(source));
    self->record("draw_image", joined(rect_at(rect), rect_at(source))).image_size = image.get_size();
}

void native_drawer::draw_text(const ivec4& rect, std::string_view text, const std::vector<text_full_format>& runs)
{
    // Kept apart from the recorded call, which has no field for runs; the next text call that
    // takes runs replaces them.
    self->last_runs = runs;
    self->log.push_back("draw_text " + rect_text(rect) + " " + std::string(text));
    // Laid out in the rectangle's width; what passes its height is left to
    // the widget's clip, as on the systems.
    headless::draw_call& call = self->record("draw_text", rect_at(rect));
    call.text.assign(text);
    call.limit = {rect.width, rect.height};
    call.lines = lines_of(text, headless::text_layout(text, {rect.width, 0}, self->size, runs));
}

// No layout is made: the whole text counts as one line however narrow the rectangle is. The clip
// is recorded as the last four numbers but isn't logged, and the runs of the last text call stay
// as they were.
void native_drawer::draw_clipped_text(const ivec4& rect, const ivec4& clip, std::string_view text)
{
    self->log.push_back("draw_clipped_text " + rect_text(rect) + " " + std::string(text));
    headless::draw_call& call = self->record("draw_clipped_text", joined(rect_at(rect), rect_at(clip)));
    call.text.assign(text);
    call.limit = {rect.width, rect.height};
    call.lines = {std::string(text)};
}

_vec2<int> native_drawer::calc_text_size(std::string_view text, const _vec2<int>& max_size,
                                         const std::vector<text_full_format>& runs)
{
    self->last_runs = runs;
    self->last_max_size = max_size;
    // Measuring has no place on the surface, so the position is left empty.
    headless::draw_call& call = self->record("calc_text_size", {});
    call.text.assign(text);
    call.limit = max_size;
    // One layout gives both the recorded lines and the returned size, so the two always agree.
    const headless::text_layout layout(text, max_size, self->size, runs);
    call.lines = lines_of(text, layout);
    return layout.size();
}

std::vector<float> native_drawer::calc_char_offsets(std::string_view text)
{
    // Counts UTF-16 units, not bytes: a two-byte "é" is one unit, and a four-byte emoji is two.
    const auto units = static_cast<std::size_t>(utf16_position(text, static_cast<std::int32_t>(text.size())));
    // Each entry is the advance of one unit, not a running sum: "abc" at size 10 gives 5, 5, 5.
    // Empty text gives an empty list.
    return std::vector<float>(units, headless::char_advance(self->size));
}

ivec4 native_drawer::get_string_rect(std::string_view text, const _vec2<int>& range, const _vec2<int>& max_size,
                                     const std::vector<text_full_format>& runs)
{
    self->last_runs = runs;
    self->last_range = range;
    self->last_max_size = max_size;
    // The two numbers of the range stand where other calls have their position.
    headless::draw_call& call = self->record("get_string_rect", {range.x, range.y});
    call.text.assign(text);
    call.limit = max_size;
    // The whole text is laid out and not just the range, since the line breaks before the range
    // decide where it falls.
    const headless::text_layout layout(text, max_size, self->size, runs);
    call.lines = lines_of(text, layout);
    return layout.range_rect(range.x, range.y);
}

}  // namespace qvsdk::ui
