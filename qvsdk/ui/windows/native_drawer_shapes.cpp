// The drawing operations beyond rectangles, shadows, images at a point and
// text: lines, curves, polygons, circles, gradients and stretched images.

#include <algorithm>
#include <cmath>

#include "windows_platform.h"

namespace qvsdk::ui {

namespace {

// Whole coordinates are taken as they stand, with no shift to pixel centres: (3, 4) becomes (3.0,
// 4.0), the corner where four pixels meet. That is why draw_line adds an offset of its own.
D2D1_POINT_2F point_of(const _vec2<int>& p)
{
    return D2D1::Point2F(static_cast<float>(p.x), static_cast<float>(p.y));
}

// Direct2D wants edges where ivec4 holds a size: x 10 and width 5 give left 10 and right 15, so
// the shape covers columns 10 to 14.
D2D1_RECT_F rect_of(const ivec4& r)
{
    return D2D1::RectF(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.x + r.width),
                       static_cast<float>(r.y + r.height));
}

// Builds one figure from the points in order. closed decides whether the last point is joined back
// to the first, filled whether the inside counts for filling. No points, or a failure to create or
// open the path, gives an empty pointer, which the callers test before drawing.
com_ptr<ID2D1PathGeometry> polygon(ID2D1Factory& factory, const std::vector<_vec2<int>>& points, bool closed,
                                   bool filled)
{
    com_ptr<ID2D1PathGeometry> path;
    com_ptr<ID2D1GeometrySink> sink;
    if (points.empty() || FAILED(factory.CreatePathGeometry(path.put())) || FAILED(path->Open(sink.put())))
        return {};
    sink->BeginFigure(point_of(points.front()), filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    for (std::size_t i = 1; i < points.size(); ++i)
        sink->AddLine(point_of(points[i]));
    sink->EndFigure(closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
    // A path geometry can be drawn only once its sink is closed.
    sink->Close();
    return path;
}

// The segments joined end to start: a segment that does not start where the
// previous one ended ends the path there.
com_ptr<ID2D1PathGeometry> curves(ID2D1Factory& factory, const std::vector<bezier_segment>& segments)
{
    com_ptr<ID2D1PathGeometry> path;
    com_ptr<ID2D1GeometrySink> sink;
    if (segments.empty() || FAILED(factory.CreatePathGeometry(path.put())) || FAILED(path->Open(sink.put())))
        return {};
    // Begun as filled though the figure stays open: a stroke leaves out the edge from the last end
    // to the first start, while a fill, as in draw_geometry_gradient, closes it with a straight
    // line.
    sink->BeginFigure(point_of(segments.front().start), D2D1_FIGURE_BEGIN_FILLED);
    _vec2<int> current = segments.front().start;
    for (const bezier_segment& s : segments) {
        // The first segment matches by construction, since current begins as its start. With
        // (0,0)-(10,0), (10,0)-(20,5) and (21,5)-(30,5) the third does not start at (20,5), so the
        // path keeps two segments and drops the rest.
        if (s.start.x != current.x || s.start.y != current.y)
            break;
        sink->AddBezier(D2D1::BezierSegment(point_of(s.control1), point_of(s.control2), point_of(s.end)));
        current = s.end;
    }
    sink->EndFigure(D2D1_FIGURE_END_OPEN);
    sink->Close();
    return path;
}

// The two points are in the target's coordinates, not relative to the shape painted. Before the
// first point its colour goes on, and past the second likewise. If the stops or the brush cannot
// be made the result is empty, and the callers then draw nothing.
com_ptr<ID2D1LinearGradientBrush> gradient(ID2D1RenderTarget& t, const vec4& first, const vec4& second,
                                           D2D1_POINT_2F from, D2D1_POINT_2F to)
{
    const D2D1_GRADIENT_STOP stops[] = {{0.0f, D2D1::ColorF(first.x, first.y, first.z, first.w)},
                                        {1.0f, D2D1::ColorF(second.x, second.y, second.z, second.w)}};
    com_ptr<ID2D1GradientStopCollection> collection;
    com_ptr<ID2D1LinearGradientBrush> brush;
    if (SUCCEEDED(t.CreateGradientStopCollection(stops, 2, collection.put())))
        t.CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(from, to), collection.get(), brush.put());
    return brush;
}

// Horizontal runs left to right; any other direction top to bottom.
com_ptr<ID2D1LinearGradientBrush> gradient_over(ID2D1RenderTarget& t, const ivec4& r, const vec4& first,
                                                const vec4& second, orientation direction)
{
    // For x 10, y 20, width 100 and height 40 a horizontal run goes from (10,20) to (110,20) and a
    // vertical one from (10,20) to (10,60). One coordinate is equal at both ends, which keeps the
    // bands straight.
    const D2D1_RECT_F box = rect_of(r);
    return direction == orientation::horizontal
               ? gradient(t, first, second, D2D1::Point2F(box.left, box.top), D2D1::Point2F(box.right, box.top))
               : gradient(t, first, second, D2D1::Point2F(box.left, box.top), D2D1::Point2F(box.left, box.bottom));
}

}  // namespace

void native_drawer::clear(const vec4& color)
{
    // Clear replaces what is there, alpha included, instead of blending over it.
    self->target()->Clear(D2D1::ColorF(color.x, color.y, color.z, color.w));
}

// Fills the rectangle with the image as a brush, so the image is not stretched to fit; extend_x
// and extend_y settle what shows where the rectangle is larger than the image.
void native_drawer::draw_rect(const ivec4& rect, native_bitmap& image)
{
    if (!image.is_loaded())
        return;
    com_ptr<ID2D1BitmapBrush> brush;
    const D2D1_BITMAP_BRUSH_PROPERTIES properties =
        D2D1::BitmapBrushProperties(self->extend_x, self->extend_y, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
    if (FAILED(self->target()->CreateBitmapBrush(image.get_platform().image_for(*this), properties, brush.put())))
        return;
    // Image pixels per drawing unit: at 2, an image 64 pixels wide covers 32 units.
    const float k = image.get_platform().scale;
    // A brush starts at the target's origin, so it is moved to the rectangle's corner. Scaling
    // comes first in the product; the other way round the corner's position would be divided by k
    // as well.
    brush->SetTransform(D2D1::Matrix3x2F::Scale(1.0f / k, 1.0f / k) *
                        D2D1::Matrix3x2F::Translation(static_cast<float>(rect.x), static_cast<float>(rect.y)));
    self->target()->FillRectangle(rect_of(rect), brush.get());
}

void native_drawer::draw_rect_gradient(const ivec4& rect, const vec4& first, const vec4& second,
                                       orientation direction)
{
    const auto brush = gradient_over(*self->target(), rect, first, second, direction);
    if (brush)
        self->target()->FillRectangle(rect_of(rect), brush.get());
}

// Offset by the fractional part of half the pen width, so that lines of odd
// widths lie on pixel centres and stay crisp.
void native_drawer::draw_line(const _vec2<int>& from, const _vec2<int>& to)
{
    ID2D1StrokeStyle* style = nullptr;
    self->stroke_style_for_pen(style);
    ID2D1RenderTarget* t = self->target();
    if (self->pen_aliasing == draw_aliasing::aliased)
        t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
    // Width 1 gives half 0.5 and a shift of 0.5, width 3 gives 1.5 and again 0.5, width 2 gives
    // 1.0 and no shift, as an even pen already covers whole pixels on both sides.
    const float half = self->pen_width * 0.5f;
    const float f = half - std::floor(half);
    t->DrawLine(D2D1::Point2F(static_cast<float>(from.x) + f, static_cast<float>(from.y) + f),
                D2D1::Point2F(static_cast<float>(to.x) + f, static_cast<float>(to.y) + f), self->device.pen.get(),
                self->pen_width, style);
    // The target keeps its mode between calls, so without this the shapes drawn after an aliased
    // line would be aliased too.
    t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

void native_drawer::draw_bezier(const std::vector<bezier_segment>& segments)
{
    const auto path = curves(*self->factory, segments);
    // Stroked without a style, so the curve is solid; draw_line and draw_geometry_border ask for
    // the pen's style.
    if (path)
        self->target()->DrawGeometry(path.get(), self->device.pen.get(), self->pen_width);
}

void native_drawer::draw_bezier_gradient(const std::vector<bezier_segment>& segments, const vec4& first,
                                         const vec4& second)
{
    const auto path = curves(*self->factory, segments);
    // A path exists only if segments is not empty, so front() and back() below depend on this
    // return.
    if (!path)
        return;
    // The colours change along the straight line between these two points, not along the length of
    // the curve.
    const auto brush = gradient(*self->target(), first, second, point_of(segments.front().start),
                                point_of(segments.back().end));
    if (brush)
        self->target()->DrawGeometry(path.get(), brush.get(), self->pen_width);
}

void native_drawer::draw_geometry(const std::vector<_vec2<int>>& points)
{
    const auto path = polygon(*self->factory, points, true, true);
    if (path)
        self->target()->FillGeometry(path.get(), self->device.fill.get());
}

void native_drawer::draw_geometry_border(const std::vector<_vec2<int>>& points, bool closed)
{
    // Hollow, as only the outline is drawn. With closed false the edge from the last point back to
    // the first is missing.
    const auto path = polygon(*self->factory, points, closed, false);
    ID2D1StrokeStyle* style = nullptr;
    self->stroke_style_for_pen(style);
    if (path)
        self->target()->DrawGeometry(path.get(), self->device.pen.get(), self->pen_width, style);
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<_vec2<int>>& points,
                                           const vec4& first, const vec4& second, orientation direction)
{
    const auto path = polygon(*self->factory, points, true, true);
    // The colours are spread over rect, not over the bounds of the points, so shapes given the
    // same rect share one continuous run of colour.
    const auto brush = gradient_over(*self->target(), rect, first, second, direction);
    if (path && brush)
        self->target()->FillGeometry(path.get(), brush.get());
}

void native_drawer::draw_geometry_gradient(const ivec4& rect, const std::vector<bezier_segment>& segments,
                                           const vec4& first, const vec4& second, orientation direction)
{
    const auto path = curves(*self->factory, segments);
    const auto brush = gradient_over(*self->target(), rect, first, second, direction);
    if (path && brush)
        self->target()->FillGeometry(path.get(), brush.get());
}

void native_drawer::draw_circle(const _vec2<int>& center, float radius)
{
    self->target()->FillEllipse(D2D1::Ellipse(point_of(center), radius, radius), self->device.fill.get());
}

void native_drawer::draw_circle_border(const _vec2<int>& center, float radius)
{
    // The pen is centred on the outline: radius 10 with a pen of 2 covers distances 9 to 11 from
    // the centre.
    self->target()->DrawEllipse(D2D1::Ellipse(point_of(center), radius, radius), self->device.pen.get(),
                                self->pen_width);
}

void native_drawer::draw_image(const _vec2<int>& point, native_bitmap& image)
{
    const _vec2<int> size = image.get_size();
    draw_image(point, image, ivec4{0, 0, size.x, size.y});
}

void native_drawer::draw_image(const ivec4& rect, native_bitmap& image, bool stretch)
{
    const _vec2<int> size = image.get_size();
    draw_image(rect, image, ivec4{0, 0, size.x, size.y}, stretch);
}

// Stretched to the rectangle, or fitted into it with its proportions kept
// and centred; the fit goes by the whole image's size, not the part's.
void native_drawer::draw_image(const ivec4& rect, native_bitmap& image, const ivec4& source, bool stretch)
{
    if (!image.is_loaded())
        return;
    ivec4 into = rect;
    if (!stretch) {
        const _vec2<int> pixels = image.get_platform().size;
        // The divisions below need sizes above zero.
        if (pixels.x <= 0 || pixels.y <= 0)
            return;
        // The smaller ratio wins so that both sides fit. An image of 200 by 50 in a rectangle of
        // 100 by 100 has ratios 0.5 and 2, so f is 0.5 and the result 100 by 25, moved down by
        // (100 - 25) / 2 = 37. The ratio may exceed 1, so small images are enlarged.
        const float f = std::min(static_cast<float>(rect.width) / static_cast<float>(pixels.x),
                                 static_cast<float>(rect.height) / static_cast<float>(pixels.y));
        const int w = static_cast<int>(static_cast<float>(pixels.x) * f);
        const int h = static_cast<int>(static_cast<float>(pixels.y) * f);
        into = {rect.x + (rect.width - w) / 2, rect.y + (rect.height - h) / 2, w, h};
    }
    // The bitmap from part_for is drawn whole, as the null source rectangle asks; if there is
    // none, nothing is drawn.
    if (ID2D1Bitmap* part = image.get_platform().part_for(*this, source))
        self->target()->DrawBitmap(part, rect_of(into), 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

}  // namespace qvsdk::ui
