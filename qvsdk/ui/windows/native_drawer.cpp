/*
 * Paints nested widgets into one window with Direct2D. The outermost start_draw opens a frame,
 * each nested one adds clips and moves the origin to its widget, and the matching end_draw undoes
 * the clips and the running offset; the last one closes the frame unless a hold keeps it open. The
 * setters store colours and styles that later drawing calls use. The target and everything made
 * from it are thrown away when Direct2D reports the target lost, and begin_frame builds them
 * again.
 */
#include <algorithm>
#include <cmath>

#include "qvsdk/ui/widget.h"
#include "qvsdk/utils/qv_exception.h"
#include "qvsdk/utils/strings.h"
#include "windows_platform.h"

namespace qvsdk::ui {

namespace {

D2D1_COLOR_F color_of(const vec4& c)
{
    return D2D1::ColorF(c.x, c.y, c.z, c.w);
}

void check(HRESULT result, const char* message)
{
    if (FAILED(result))
        throw qv_exception(message);
}

}  // namespace

// The size is in pixels, but the resolution given to the target makes drawing coordinates units of
// 1/96 inch. At 144 dots per inch, coordinate 100 lands on pixel 150.
void native_drawer::platform::create_target()
{
    RECT client{};
    GetClientRect(window, &client);
    const D2D1_SIZE_U size = D2D1::SizeU(static_cast<UINT32>(client.right - client.left),
                                         static_cast<UINT32>(client.bottom - client.top));
    const D2D1_RENDER_TARGET_PROPERTIES properties = D2D1::RenderTargetProperties(
        D2D1_RENDER_TARGET_TYPE_DEFAULT, D2D1::PixelFormat(), static_cast<float>(dpi.x), static_cast<float>(dpi.y));
    check(factory->CreateHwndRenderTarget(properties,
                                          D2D1::HwndRenderTargetProperties(window, size, D2D1_PRESENT_OPTIONS_NONE),
                                          device.target.put()),
          "unable to create a d2d render target");
}

// Brushes and gradient stops belong to the target that made them, so this must run again after
// each create_target.
void native_drawer::platform::create_device_resources()
{
    ID2D1RenderTarget* t = target();
    t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    const char* brushes_failed = "unable to create one or more solid brushes";
    check(t->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), device.fill.put()), brushes_failed);
    check(t->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), device.text.put()), brushes_failed);
    check(t->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), device.pen.put()), brushes_failed);
    check(t->CreateSolidColorBrush(D2D1::ColorF(0, 0, 0, 1), device.shadow.put()), brushes_failed);

    // Alpha 3^(-(1 - l)^2 * 1.3888888) for l from 1 down to -1 in steps of 0.1.
    D2D1_GRADIENT_STOP stops[21];
    // For example, i = 0 gives alpha 1, i = 10 about 0.217 and i = 20 about 0.002. The last stop
    // lies at 20/21, and clamping carries its alpha on to the end.
    for (int i = 0; i < 21; ++i) {
        const float l = 1.0f - static_cast<float>(i) / 10.0f;
        const float alpha = std::pow(3.0f, -(1.0f - l) * (1.0f - l) * 1.3888888f);
        stops[i] = D2D1::GradientStop(static_cast<float>(i) / 21.0f, D2D1::ColorF(0, 0, 0, alpha));
    }
    check(t->CreateGradientStopCollection(stops, 21, D2D1_GAMMA_2_2, D2D1_EXTEND_MODE_CLAMP,
                                          device.shadow_gradient.put()),
          "unable to initialize the shadow gradients");
}

// Bitmap copies depend on the target as well, so the images give theirs up before the target goes.
void native_drawer::platform::release_device_resources()
{
    // release_drawer removes entries from bitmaps, so the loop runs over a copy of the list.
    for (native_bitmap* image : std::vector<native_bitmap*>(bitmaps))
        image->get_platform().release_drawer(*self);
    bitmaps.clear();
    device = device_resources{};
}

// A lost target is not an error for the caller: its resources are dropped here, and the next
// begin_frame creates new ones.
void native_drawer::platform::finish_frame(HRESULT result)
{
    if (result == static_cast<HRESULT>(D2DERR_RECREATE_TARGET))
        release_device_resources();
}

// The order matters: the window and resolution are needed by create_target, and the brushes need
// the target. The factories, text format and stroke styles don't depend on the target and survive
// its loss.
native_drawer::native_drawer(const native_window& target) : self(std::make_unique<platform>())
{
    self->self = this;
    self->window = target.get_platform().handle();
    self->dpi = target.get_dpi();
    check(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory), nullptr,
                            reinterpret_cast<void**>(self->factory.put())),
          "unable to create a d2d resource factory");
    self->create_target();
    self->create_device_resources();

    check(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                              reinterpret_cast<IUnknown**>(self->write_factory.put())),
          "unable to create the write factory");
    check(self->write_factory->CreateTextFormat(L"Verdana", nullptr, DWRITE_FONT_WEIGHT_NORMAL,
                                                DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, 12.0f, L"en-us",
                                                self->text_format.put()),
          "unable to initialize the d2d write factory");

    const D2D1_STROKE_STYLE_PROPERTIES properties = D2D1::StrokeStyleProperties(
        D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10.0f,
        D2D1_DASH_STYLE_CUSTOM, 0.0f);
    // Dash lengths are multiples of the pen width: with a width of 2, the dashed pen draws 8 units
    // and leaves 8 free.
    const float dots[] = {1.0f, 1.0f};
    const float dashes[] = {4.0f, 4.0f};
    check(self->factory->CreateStrokeStyle(properties, dots, 2, self->dotted.put()),
          "unable to initialize the dotted stroke");
    check(self->factory->CreateStrokeStyle(properties, dashes, 2, self->dashed.put()),
          "unable to initialize the dotted stroke");
}

// Images may outlive the drawer, and they use its address as a key, so they must forget it here.
// The loop needs a copy of the list because release_drawer changes it.
native_drawer::~native_drawer()
{
    for (native_bitmap* image : std::vector<native_bitmap*>(self->bitmaps))
        image->get_platform().release_drawer(*this);
}

// Does nothing when a frame is already open, which lets a held frame continue across several
// outermost start_draw calls.
void native_drawer::platform::begin_frame()
{
    if (drawing)
        return;
    if (window != nullptr) {
        BeginPaint(window, &paint);
        painting = true;
    }
    // After a lost target the resources are rebuilt here, before anything is drawn.
    if (target() == nullptr) {
        create_target();
        create_device_resources();
    }
    target()->BeginDraw();
    drawing = true;
}

// Closes in the reverse order of begin_frame: EndDraw first, then EndPaint. finish_frame may
// release the target, so nothing after it may draw.
void native_drawer::platform::end_frame()
{
    if (!drawing)
        return;
    drawing = false;
    finish_frame(target()->EndDraw());
    if (painting) {
        EndPaint(window, &paint);
        painting = false;
    }
}

// Both rectangles end up as clips, so drawing is limited to where the dirty area and the widget
// overlap. The width and height of dirty are taken as its right and bottom edges: {10, 20, 110,
// 70} covers 100 by 50 units.
void native_drawer::start_draw(const widget& target, const ivec4& dirty)
{
    if (self->stack.empty()) {
        self->translation = {0, 0};
        self->begin_frame();
        // This extra clip surrounds the whole frame and is pushed under the identity transform, as
        // its area is in window units. end_draw pops it with the outermost widget.
        if (self->moved) {
            self->target()->SetTransform(D2D1::Matrix3x2F::Identity());
            self->target()->PushAxisAlignedClip(self->moved->area, D2D1_ANTIALIAS_MODE_ALIASED);
        }
    }
    // Fetched only after begin_frame, which may have created a new target.
    ID2D1RenderTarget* t = self->target();
    // The widget must stay alive, with its rectangle unchanged, until end_draw, which subtracts
    // the same rectangle again.
    self->stack.push_back(&target);
    const ivec4& r = target.get_rect();
    const D2D1_POINT_2F shift = self->moved ? self->moved->shift : D2D1::Point2F(0, 0);
    t->SetTransform(D2D1::Matrix3x2F::Identity());
    t->PushAxisAlignedClip(D2D1::RectF(static_cast<float>(dirty.x) + shift.x, static_cast<float>(dirty.y) + shift.y,
                                       static_cast<float>(dirty.width) + shift.x,
                                       static_cast<float>(dirty.height) + shift.y),
                           D2D1_ANTIALIAS_MODE_ALIASED);
    // The widget's clip is given in window units under the identity transform,
    // the same area as (0, 0, width, height) under the widget's translation:
    // Wine's Direct2D leaves the translation of a transformed clip unscaled
    // when the resolution is not 96 dots per inch.
    const float left = static_cast<float>(self->translation.x + r.x) + shift.x;
    const float top = static_cast<float>(self->translation.y + r.y) + shift.y;
    t->PushAxisAlignedClip(D2D1::RectF(left, top, left + static_cast<float>(r.width), top + static_cast<float>(r.height)),
                           D2D1_ANTIALIAS_MODE_ALIASED);
    // From here on, (0, 0) is the widget's top left corner for all drawing calls.
    t->SetTransform(D2D1::Matrix3x2F::Translation(left, top));
    // A widget at (10, 20) with a child at (5, 6) puts the child at (15, 26). The shift of a moved
    // frame is left out of the sum, so it counts once at every depth.
    self->translation.x += r.x;
    self->translation.y += r.y;
}

// An unmatched call does nothing. The transform stays that of the widget just ended; the next
// start_draw sets its own.
void native_drawer::end_draw()
{
    if (self->stack.empty())
        return;
    const ivec4& r = self->stack.back()->get_rect();
    self->translation.x -= r.x;
    self->translation.y -= r.y;
    ID2D1RenderTarget* t = self->target();
    // Two pops match the dirty clip and the widget clip from start_draw.
    t->PopAxisAlignedClip();
    t->PopAxisAlignedClip();
    self->stack.pop_back();
    if (self->stack.empty()) {
        if (self->moved)
            t->PopAxisAlignedClip();
        // While frames are held the target stays in its drawing state, and closing it is left to
        // whoever holds it.
        if (self->frame_holds == 0)
            self->end_frame();
    }
}

// The size is in pixels. Without a target there is nothing to resize, since create_target reads
// the window's current size.
void native_drawer::resize(const _vec2<int>& size)
{
    if (self->device.target)
        self->device.target->Resize(D2D1::SizeU(static_cast<UINT32>(size.x), static_cast<UINT32>(size.y)));
}

void native_drawer::set_brush_color(const vec4& color)
{
    // The brush is missing between the loss of the target and the next begin_frame.
    if (self->device.fill)
        self->device.fill->SetColor(color_of(color));
}

void native_drawer::set_text_color(const vec4& color)
{
    if (self->device.text)
        self->device.text->SetColor(color_of(color));
}

void native_drawer::set_pen_color(const vec4& color, float width)
{
    if (self->device.pen)
        self->device.pen->SetColor(color_of(color));
    // The width isn't part of the brush, so it is kept even when there is no pen brush.
    self->pen_width = width;
}

void native_drawer::set_pen_style(pen_style style, draw_aliasing aliasing)
{
    self->pen = style;
    self->pen_aliasing = aliasing;
}

// Only stores the choices; the shared text_format isn't changed. The weights are DirectWrite's
// numbers, with 400, normal, for anything but light and bold.
void native_drawer::set_text_font(std::string_view family, float size, font_weight weight, font_style style,
                                  bool underline, draw_aliasing aliasing)
{
    self->font_family = utf8_to_wstring(family);
    self->font_size = size;
    self->font_underline = underline;
    self->font_weight_value = weight == font_weight::light ? 300 : weight == font_weight::bold ? 700 : 400;
    self->font_style_value = style == font_style::italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL;
    self->text_aliasing = aliasing;
}

void native_drawer::set_text_format(text_align align, text_valign valign)
{
    self->text_format->SetTextAlignment(align == text_align::left    ? DWRITE_TEXT_ALIGNMENT_LEADING
                                        : align == text_align::right ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                                     : DWRITE_TEXT_ALIGNMENT_CENTER);
    self->text_format->SetParagraphAlignment(valign == text_valign::top      ? DWRITE_PARAGRAPH_ALIGNMENT_NEAR
                                             : valign == text_valign::bottom ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                                             : DWRITE_PARAGRAPH_ALIGNMENT_CENTER);
}

// Any mode other than wrap or mirror clamps, repeating the edge pixels.
void native_drawer::set_image_extend(image_extend horizontal, image_extend vertical)
{
    const auto mode = [](image_extend e) {
        return e == image_extend::wrap     ? D2D1_EXTEND_MODE_WRAP
               : e == image_extend::mirror ? D2D1_EXTEND_MODE_MIRROR
                                           : D2D1_EXTEND_MODE_CLAMP;
    };
    self->extend_x = mode(horizontal);
    self->extend_y = mode(vertical);
}

void native_drawer::draw_rect(const ivec4& r)
{
    self->target()->FillRectangle(D2D1::RectF(static_cast<float>(r.x), static_cast<float>(r.y),
                                              static_cast<float>(r.x + r.width), static_cast<float>(r.y + r.height)),
                                  self->device.fill.get());
}

// Null is Direct2D's solid stroke, used for every other pen style.
void native_drawer::platform::stroke_style_for_pen(ID2D1StrokeStyle*& style) const
{
    style = pen == pen_style::dotted ? dotted.get() : pen == pen_style::dashed ? dashed.get() : nullptr;
}

// Direct2D centres a stroke on its outline, so the outline moves in by half the pen width to keep
// the border inside r. With x 10, width 100 and a pen of 2, the outline runs from 11 to 109 and
// the ink from 10 to 110.
void native_drawer::draw_rect_border(const ivec4& r)
{
    ID2D1RenderTarget* t = self->target();
    const float e = self->pen_width * 0.5f;
    ID2D1StrokeStyle* style = nullptr;
    self->stroke_style_for_pen(style);
    if (self->pen_aliasing == draw_aliasing::aliased)
        t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
    t->DrawRectangle(D2D1::RectF(static_cast<float>(r.x) + e, static_cast<float>(r.y) + e,
                                 static_cast<float>(r.x + r.width) - e, static_cast<float>(r.y + r.height) - e),
                     self->device.pen.get(), self->pen_width, style);
    // Restored because the other shapes expect the smoothing set in create_device_resources.
    t->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
}

// The rectangle s, in image units, selects the part and also gives its drawn size. At image scale
// 2, 100 units therefore show 200 pixels.
void native_drawer::draw_image(const _vec2<int>& p, native_bitmap& image, const ivec4& s)
{
    if (!image.is_loaded())
        return;
    ID2D1Bitmap* part = image.get_platform().part_for(*this, s);
    if (part == nullptr)
        return;
    self->target()->DrawBitmap(part,
                               D2D1::RectF(static_cast<float>(p.x), static_cast<float>(p.y),
                                           static_cast<float>(p.x + s.width), static_cast<float>(p.y + s.height)),
                               1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR, nullptr);
}

// A soft black shadow: four radial corners, four linear bands, an opaque core.
void native_drawer::draw_shadow(const ivec4& r, const _vec2<int>& o, std::uint32_t size)
{
    ID2D1RenderTarget* t = self->target();
    ID2D1GradientStopCollection* stops = self->device.shadow_gradient.get();
    const int a = static_cast<int>(size);
    // The shadow reaches 7/10 of its size beyond the shifted rectangle, and the rest of the fade
    // lies inside. With size 10, x 100, width 50 and no offset, L is 93 and R is 157, and the fade
    // on the left runs from 103 out to 93.
    const int g = a * 7 / 10;
    const float L = static_cast<float>(r.x + o.x - g);
    const float T = static_cast<float>(r.y + o.y - g);
    const float R = static_cast<float>(r.x + r.width + o.x + g);
    const float U = static_cast<float>(r.y + r.height + o.y + g);
    const float A = static_cast<float>(a);

    // The gradient is centred on the square's inner corner with radius A, so it is darkest where
    // it meets the core. If a brush can't be made, just that piece is left out.
    const auto corner = [&](D2D1_RECT_F square, D2D1_POINT_2F inner) {
        com_ptr<ID2D1RadialGradientBrush> brush;
        if (SUCCEEDED(t->CreateRadialGradientBrush(
                D2D1::RadialGradientBrushProperties(inner, D2D1::Point2F(0, 0), A, A), stops, brush.put())))
            t->FillRectangle(square, brush.get());
    };
    corner(D2D1::RectF(L, T, L + A, T + A), D2D1::Point2F(L + A, T + A));
    corner(D2D1::RectF(R - A, T, R, T + A), D2D1::Point2F(R - A, T + A));
    corner(D2D1::RectF(L, U - A, L + A, U), D2D1::Point2F(L + A, U - A));
    corner(D2D1::RectF(R - A, U - A, R, U), D2D1::Point2F(R - A, U - A));

    // Runs from the inner edge to the outer one, so stop 0, the opaque one, touches the core and
    // the bands match the corners. The coordinate along the band is the same at both ends and has
    // no effect.
    const auto band = [&](D2D1_RECT_F area, D2D1_POINT_2F from, D2D1_POINT_2F to) {
        com_ptr<ID2D1LinearGradientBrush> brush;
        if (SUCCEEDED(t->CreateLinearGradientBrush(D2D1::LinearGradientBrushProperties(from, to), stops,
                                                   brush.put())))
            t->FillRectangle(area, brush.get());
    };
    band(D2D1::RectF(L, T + A, L + A, U - A), D2D1::Point2F(L + A, 0), D2D1::Point2F(L, 0));
    band(D2D1::RectF(L + A, T, R - A, T + A), D2D1::Point2F(0, T + A), D2D1::Point2F(0, T));
    band(D2D1::RectF(R - A, T + A, R, U - A), D2D1::Point2F(R - A, 0), D2D1::Point2F(R, 0));
    band(D2D1::RectF(L + A, U - A, R - A, U), D2D1::Point2F(0, U - A), D2D1::Point2F(0, U));

    t->FillRectangle(D2D1::RectF(L + A, T + A, R - A, U - A), self->device.shadow.get());
}

}  // namespace qvsdk::ui
