// The Cocoa drawer: AppKit drawing into the current graphics context, the
// focused content view during a paint pass or an image of the drawer's own.
// Text is in native_drawer_text.mm.

#include <algorithm>
#include <cmath>

#include "cocoa_platform.h"
#include "bitmap_reps.h"
#include "qvsdk/ui/widget.h"
#include "qvsdk/utils/macos/autorelease_pool.h"
#include "qvsdk/utils/qv_assert.h"

namespace qvsdk::ui {

namespace {

NSRect to_rect(const ivec4& r)
{
    return NSMakeRect(r.x, r.y, r.width, r.height);
}

NSPoint to_point(const _vec2<int>& p)
{
    return NSMakePoint(p.x, p.y);
}

// Gradients: 1 is horizontal (first colour at the left); any other value runs
// down from the first colour at the top of the flipped drawing.
CGFloat gradient_angle(orientation direction)
{
    return direction == orientation::horizontal ? 0.0 : 90.0;
}

NSGradient* make_gradient(const vec4& first, const vec4& second)
{
    return [[[NSGradient alloc] initWithStartingColor:cocoa::to_color(first)
                                          endingColor:cocoa::to_color(second)] autorelease];
}

// Points in order, closed when asked.
NSBezierPath* polygon_path(const std::vector<_vec2<int>>& points, bool closed)
{
    NSBezierPath* path = [NSBezierPath bezierPath];
    [path moveToPoint:to_point(points.front())];
    for (std::size_t i = 1; i < points.size(); ++i)
        [path lineToPoint:to_point(points[i])];
    if (closed)
        [path lineToPoint:to_point(points.front())];
    return path;
}

// The segments while each starts where the last ended; a segment whose
// control points sit on its ends is a straight line.
NSBezierPath* segment_path(const std::vector<bezier_segment>& segments)
{
    NSBezierPath* path = [NSBezierPath bezierPath];
    _vec2<int> current = segments.front().start;
    [path moveToPoint:to_point(current)];
    for (const bezier_segment& s : segments) {
        if (s.start.x != current.x || s.start.y != current.y)
            break;
        if (s.control1.x == s.start.x && s.control1.y == s.start.y && s.control2.x == s.end.x &&
            s.control2.y == s.end.y)
            [path lineToPoint:to_point(s.end)];
        else
            [path curveToPoint:to_point(s.end) controlPoint1:to_point(s.control1) controlPoint2:to_point(s.control2)];
        current = s.end;
    }
    return path;
}

// The gradient across r (first colour at the left, or at the top), cut to
// the path: a background gradient seen through the shape. (A path whose
// bounds are widened with a far-away empty sub-path instead gives GNUstep's
// vertical gradients their second colour throughout.)
void fill_with_gradient(NSBezierPath* path, const ivec4& r, const vec4& first, const vec4& second,
                        orientation direction)
{
    [NSGraphicsContext saveGraphicsState];
    [path addClip];
    [make_gradient(first, second) drawInRect:to_rect(r) angle:gradient_angle(direction)];
    [NSGraphicsContext restoreGraphicsState];
}

void draw_bitmap(native_bitmap& image, const NSRect& target, const NSRect& source)
{
    native_bitmap::platform& b = image.get_platform();
    QV_ASSERT(b.isLoaded);
    QV_ASSERT(b.imageRep);
    // Upright in the flipped drawing: turned here, since GNUstep honours
    // respectFlipped only for a flipped view, not for a flipped image being
    // drawn into.
    [NSGraphicsContext saveGraphicsState];
    NSAffineTransform* upright = [NSAffineTransform transform];
    [upright translateXBy:target.origin.x yBy:target.origin.y + target.size.height];
    [upright scaleXBy:1.0 yBy:-1.0];
    [upright concat];
    [b.image drawInRect:NSMakeRect(0, 0, target.size.width, target.size.height)
               fromRect:source
              operation:NSCompositeSourceOver
               fraction:1.0
         respectFlipped:NO
                  hints:nil];
    [NSGraphicsContext restoreGraphicsState];
}

// A part of the image in logical units, y down, as pixels of the
// representation, which counts rows from the bottom.
NSRect source_pixels(native_bitmap& image, const ivec4& s)
{
    const native_bitmap::platform& b = image.get_platform();
    const CGFloat k = b.scale;
    return NSMakeRect(s.x * k, b.height - (s.y + s.height) * k, s.width * k, s.height * k);
}

// The image fitted into r, keeping its proportions, centred.
NSRect fitted(native_bitmap& image, const ivec4& r)
{
    const native_bitmap::platform& b = image.get_platform();
    const float f = std::min(static_cast<float>(r.width) / static_cast<float>(b.width),
                             static_cast<float>(r.height) / static_cast<float>(b.height));
    const int w = static_cast<int>(static_cast<float>(b.width) * f);
    const int h = static_cast<int>(static_cast<float>(b.height) * f);
    return NSMakeRect(r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h);
}

}  // namespace

native_drawer::native_drawer(const native_window&) : self(std::make_unique<platform>())
{
    set_text_font("Tahoma", 11.0f, font_weight::normal, font_style::normal, false, draw_aliasing::aliased);
}

native_drawer::native_drawer(const _vec2<int>& size) : self(std::make_unique<platform>())
{
    autorelease_pool pool;
    self->offscreen_size = size;
    // Drawing through a context made on a bitmap never reaches its pixels
    // here; a focused image does.
    self->offscreen = [[NSImage alloc] initWithSize:NSMakeSize(size.x, size.y)];
    [self->offscreen setFlipped:YES];
    [self->offscreen lockFocus];
    [NSGraphicsContext saveGraphicsState];
}

native_drawer::~native_drawer()
{
    autorelease_pool pool;
    if (self->offscreen != nil) {
        [NSGraphicsContext restoreGraphicsState];
        [self->offscreen unlockFocus];
        [self->offscreen release];
    }
    [self->font release];
}

void native_drawer::start_draw(const widget& target, const ivec4&)
{
    self->stack.push_back(&target);
    [NSGraphicsContext saveGraphicsState];
    const ivec4 r = target.get_rect();
    NSAffineTransform* shift = [NSAffineTransform transform];
    [shift translateXBy:r.x yBy:r.y];
    [shift concat];
    NSRectClip(NSMakeRect(0, 0, r.width, r.height));
}

void native_drawer::end_draw()
{
    [NSGraphicsContext restoreGraphicsState];
    self->stack.pop_back();
}

void native_drawer::draw_shadow(const ivec4&, const _vec2<int>&, std::uint32_t)
{
    QV_ASSERT(false && "Not implemented.");
}

void native_drawer::resize(const _vec2<int>&)
{
    QV_ASSERT(false && "Not implemented.");
}

std::vector<std::uint8_t> native_drawer::get_buffer() const
{
    if (self->offscreen == nil)
        return {};
    autorelease_pool pool;
    const _vec2<int> size = self->offscreen_size;
    NSBitmapImageRep* rep =
        [[[NSBitmapImageRep alloc] initWithFocusedViewRect:NSMakeRect(0, 0, size.x, size.y)] autorelease];
    std::vector<std::uint8_t> pixels = cocoa::to_argb_premultiplied(rep, size);
    // The device's rows run up the page; the toolkit's run down it.
    const std::size_t row = static_cast<std::size_t>(size.x) * 4;
    for (int y = 0; y < size.y / 2; ++y)
        std::swap_ranges(pixels.begin() + y * row, pixels.begin() + (y + 1) * row,
                         pixels.begin() + (size.y - 1 - y) * row);
    return pixels;
}

void native_drawer::set_brush_color(const vec4& color)
{
    self->brush = color;
}

void native_drawer::set_pen_color(const vec4& color, float width)
{
    self->pen = color;
    self->pen_width = width;
}

void native_drawer::set_pen_style(pen_style style, draw_aliasing aliasing)
{
    self->style = style;
    self->pen_aliasing = aliasing;
}

void native_drawer::set_text_color(const vec4& color)
{
    self->text_color = color;
}

void native_drawer::set_text_format(text_align align, text_valign valign)
{
    self->align = align;
    self->valign = valign;
}

void native_drawer::set_image_extend(image_extend, image_extend)
{
    QV_ASSERT(false && "Not implemented.");
}

void native_drawer::clear(const vec4& color)
{
    autorelease_pool pool;
    _vec2<int> size = self->offscreen_size;
    if (self->offscreen == nil && !self->stack.empty()) {
        const ivec4 r = self->stack.back()->get_rect();
        size = {r.width, r.height};
    }
    [NSGraphicsContext saveGraphicsState];
    [cocoa::to_color(color) set];
    NSRectFillUsingOperation(NSMakeRect(0, 0, size.x, size.y), NSCompositeCopy);
    [NSGraphicsContext restoreGraphicsState];
}

void native_drawer::draw_rect(const ivec4& rect)
{
    autorelease_pool pool;
    [cocoa::to_color(self->brush) set];
    // Source-atop keeps the target's alpha: ordinary blending over a window,
    // nothing where a transparent image is still empty.
    NSRectFillUsingOperation(to_rect(rect), NSCompositeSourceAtop);
}

void native_drawer::draw_rect(const ivec4&, native_bitmap&) {}

void native_drawer::draw_rect_gradient(const ivec4& rect, const vec4& first, const vec4& second,
                                       orientation direction)
{
    autorelease_pool pool;
    [make_gradient(first, second) drawInRect:to_rect(rect) angle:gradient_angle(direction)];
}

void native_drawer::draw_rect_border(const ivec4& rect)
{
    autorelease_pool pool;
    [NSGraphicsContext saveGraphicsState];
    [cocoa::to_color(self->pen) set];
    NSFrameRectWithWidthUsingOperation(to_rect(rect), self->pen_width, NSCompositeSourceAtop);
    [NSGraphicsContext restoreGraphicsState];
}

namespace {

void stroke(NSBezierPath* path, const native_drawer::platform& p)
{
    [path setLineWidth:p.pen_width];
    // Dotted is one on, one off; every other style draws solid.
    const CGFloat dash[2] = {1, p.style == pen_style::dotted ? 1.0 : 0.0};
    [path setLineDash:dash count:2 phase:0];
    [cocoa::to_color(p.pen) set];
    [path stroke];
}

}  // namespace

void native_drawer::draw_line(const _vec2<int>& from, const _vec2<int>& to)
{
    autorelease_pool pool;
    NSBezierPath* path = [NSBezierPath bezierPath];
    [path moveToPoint:to_point(from)];
    [path lineToPoint:to_point(to)];
    stroke(path, *self);
}

void native_drawer::draw_bezier(const std::vector<bezier_segment>& segments)
{
    if (segments.empty())
        return;
    autorelease_pool pool;
    stroke(segment_path(segments), *self);
}

void native_drawer::draw_bezier_gradient(const std::vector<bezier_segment>& segments, const vec4& first,
                                         const vec4&)
{
    self->pen = first;
    draw_bezier(segments);
}

void native_drawer::draw_geometry(const std::vector<_vec2<int>>& points)
{
    if (points.empty())
        return;
    autorelease_pool pool;
    [cocoa::to_color(self->pen) set];
    [polygon_path(points, false) fill];
}

void native_drawer::draw_geometry_border(const std::vector<_vec2<int>>& points, bool closed)
{
    if (points.empty())
        return;
    autorelease_pool pool;
    stroke(polygon_path(points, closed), *self);
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<_vec2<int>>& points,
                                           const vec4& first, const vec4& second, orientation direction)
{
    if (points.empty())
        return;
    autorelease_pool pool;
    fill_with_gradient(polygon_path(points, false), rect, first, second, direction);
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<bezier_segment>& segments,
                                           const vec4& first, const vec4& second, orientation direction)
{
    if (segments.empty())
        return;
    autorelease_pool pool;
    fill_with_gradient(segment_path(segments), rect, first, second, direction);
}

void native_drawer::draw_circle(const _vec2<int>& center, float radius)
{
    autorelease_pool pool;
    [NSGraphicsContext saveGraphicsState];
    [cocoa::to_color(self->brush) set];
    [[NSBezierPath bezierPathWithOvalInRect:NSMakeRect(center.x - radius, center.y - radius, 2 * radius,
                                                       2 * radius)] fill];
    [NSGraphicsContext restoreGraphicsState];
}

void native_drawer::draw_circle_border(const _vec2<int>& center, float radius)
{
    autorelease_pool pool;
    NSBezierPath* path =
        [NSBezierPath bezierPathWithOvalInRect:NSMakeRect(center.x - radius, center.y - radius, 2 * radius, 2 * radius)];
    [path setLineWidth:self->pen_width];
    [cocoa::to_color(self->pen) set];
    [path stroke];
}

void native_drawer::draw_image(const _vec2<int>& point, native_bitmap& image)
{
    autorelease_pool pool;
    const native_bitmap::platform& b = image.get_platform();
    const NSRect target = NSMakeRect(point.x, point.y, b.width / b.scale, b.height / b.scale);
    draw_bitmap(image, target, NSMakeRect(0, 0, b.width, b.height));
}

void native_drawer::draw_image(const _vec2<int>& point, native_bitmap& image, const ivec4& source)
{
    autorelease_pool pool;
    draw_bitmap(image, NSMakeRect(point.x, point.y, source.width, source.height), source_pixels(image, source));
}

void native_drawer::draw_image(const ivec4& rect, native_bitmap& image, bool stretch)
{
    autorelease_pool pool;
    const native_bitmap::platform& b = image.get_platform();
    draw_bitmap(image, stretch ? to_rect(rect) : fitted(image, rect), NSMakeRect(0, 0, b.width, b.height));
}

void native_drawer::draw_image(const ivec4& rect, native_bitmap& image, const ivec4& source, bool stretch)
{
    autorelease_pool pool;
    draw_bitmap(image, stretch ? to_rect(rect) : fitted(image, rect), source_pixels(image, source));
}

}  // namespace qvsdk::ui
