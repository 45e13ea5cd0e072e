#pragma once

// The Win32 state behind the toolkit's native interface: what each native
// class keeps. Included by the layer's own sources only.

#include <windows.h>
#include <d2d1.h>
#include <dwrite.h>
#include <wincodec.h>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "com_ptr.h"
#include "native_drop_target.h"
#include "qvsdk/ui/draw_types.h"
#include "qvsdk/ui/native_bitmap.h"
#include "qvsdk/ui/native_drawer.h"
#include "qvsdk/ui/native_ime.h"
#include "qvsdk/ui/native_window.h"
#include "win32_handles.h"

namespace qvsdk::ui {

class widget;
class window;

// Undoes a successful COM or OLE initialisation of the thread; one that
// failed because the thread is in another apartment mode is left alone.
class com_init_guard {
public:
    enum class kind { com_multithreaded, ole };
    explicit com_init_guard(kind what);
    ~com_init_guard();
    com_init_guard(const com_init_guard&) = delete;
    com_init_guard& operator=(const com_init_guard&) = delete;

    HRESULT result() const { return outcome; }

private:
    kind what;
    HRESULT outcome;
};

struct native_window::platform {
    struct user_timer {
        widget* target;
        std::uint32_t id;
        bool once;
    };

    static constexpr std::uint32_t tooltip_timer_id = 0xFFFFFFFFu;
    static constexpr std::uint32_t animation_timer_id = 0xFFFFFFFEu;

    explicit platform(native_window& outer);

    // The window the messages go to: the one made here, or the one wrapped.
    HWND handle() const { return wrapped != nullptr ? wrapped : made.get(); }
    // The window this one is owned by, when it is not the desktop.
    HWND owner_window() const;
    void enable_owner() const;
    void process_timer_event(std::uint32_t id);
    // The close box: unless forced, a close handler of the toolkit window
    // decides; otherwise the modal loop ends and the window hides.
    void close(bool forced);
    // Keeps the last rectangles of the window while it is not maximized.
    void update_unmaximized_rect(bool now_maximized);
    int to_pixels_x(int units) const { return MulDiv(units, dpi_x, 96); }
    int to_pixels_y(int units) const { return MulDiv(units, dpi_y, 96); }
    int to_units_x(int pixels) const { return MulDiv(pixels, 96, dpi_x); }
    int to_units_y(int pixels) const { return MulDiv(pixels, 96, dpi_y); }
    // The frame the window style adds around the client area, in pixels.
    RECT frame() const;
    // Lowers the resolution of a window whose client area of the given size
    // in units, framed, is larger than the work area of the monitor at the
    // given point (pixels): at the highest resolution at which it fits, every
    // part of it can be reached.
    void fit_to_work_area(const _vec2<int>& size, POINT where);

    native_window& outer;
    com_init_guard ole{com_init_guard::kind::ole};
    owned_window made;
    HWND wrapped = nullptr;
    window* owner = nullptr;
    bool modal = false;
    bool shown = false;
    bool maximized = false;
    bool pointer_inside = false;
    bool session_registered = false;
    std::uint32_t timer_counter = 0;
    std::unordered_map<std::uint32_t, user_timer> timers;
    DWORD style = 0;
    DWORD ex_style = 0;
    int resize_border = 8;
    bool has_resize_border = false;
    int dpi_x = 96;
    int dpi_y = 96;
    // In pixels.
    _vec2<int> min_size{0, 0};
    _vec2<int> max_size{100000, 100000};
    ivec4 unmaximized_rect{100, 100, 1024, 768};
    ivec4 unmaximized_client_rect{0, 0, 0, 0};
    native_drop_target drop_target;
};

struct native_drawer::platform {
    // The target and everything made on it; made again after the device is lost.
    struct device_resources {
        com_ptr<ID2D1HwndRenderTarget> target;
        com_ptr<ID2D1SolidColorBrush> fill;
        com_ptr<ID2D1SolidColorBrush> text;
        com_ptr<ID2D1SolidColorBrush> pen;
        com_ptr<ID2D1SolidColorBrush> shadow;
        com_ptr<ID2D1GradientStopCollection> shadow_gradient;
    };

    void create_target();
    void create_device_resources();
    // The target is lost: it and everything made on it (brushes, gradients,
    // the bitmaps' copies) go, and the next paint makes them again.
    void release_device_resources();
    // What ending a drawing pass reported.
    void finish_frame(HRESULT result);
    // The system's paint of the window and the target's drawing: begun by the
    // outermost start_draw, ended by the outermost end_draw unless a paint
    // holds them open over several walks of the widget tree (frame_holds).
    void begin_frame();
    void end_frame();
    ID2D1RenderTarget* target() { return device.target.get(); }
    com_ptr<IDWriteTextLayout> make_layout(std::string_view text, const _vec2<int>& max_size,
                                           const std::vector<text_full_format>& runs, bool underline,
                                           std::vector<com_ptr<ID2D1SolidColorBrush>>* run_brushes);
    void stroke_style_for_pen(ID2D1StrokeStyle*& style) const;

    HWND window = nullptr;
    // The window's resolution: one unit is 1/96 inch at it.
    _vec2<int> dpi{96, 96};
    com_ptr<ID2D1Factory> factory;
    com_ptr<IDWriteFactory> write_factory;
    com_ptr<IDWriteTextFormat> text_format;
    com_ptr<ID2D1StrokeStyle> dotted;
    com_ptr<ID2D1StrokeStyle> dashed;
    device_resources device;

    std::uint16_t font_weight_value = 400;
    DWRITE_FONT_STYLE font_style_value = DWRITE_FONT_STYLE_NORMAL;
    std::wstring font_family;
    float font_size = 12.0f;
    bool font_underline = false;
    float pen_width = 1.0f;
    pen_style pen = pen_style::solid;
    draw_aliasing pen_aliasing = draw_aliasing::antialiased;
    draw_aliasing text_aliasing = draw_aliasing::antialiased;
    D2D1_EXTEND_MODE extend_x = D2D1_EXTEND_MODE_CLAMP;
    D2D1_EXTEND_MODE extend_y = D2D1_EXTEND_MODE_CLAMP;
    std::vector<const widget*> stack;
    _vec2<int> translation{0, 0};
    PAINTSTRUCT paint{};
    bool painting = false;
    bool drawing = false;
    int frame_holds = 0;
    // A walk of the widget tree moved by `shift` and kept to `area` (units,
    // both whole pixels): it draws the content next to the pixels that the
    // window's units do not reach onto them.
    struct moved_walk {
        D2D1_POINT_2F shift;
        D2D1_RECT_F area;
    };
    std::optional<moved_walk> moved;
    std::vector<native_bitmap*> bitmaps;
    native_drawer* self = nullptr;
};

struct native_bitmap::platform {
    // The drawer's copy of the image, made on first use.
    ID2D1Bitmap* image_for(native_drawer& painter);
    // The drawer's copy of a part of the image (in units: pixels over the
    // scale) as a bitmap of its own, made on first use: a frame of a strip
    // drawn scaled then takes its filtered edge pixels from itself, never
    // from the next frame. Null for an empty part.
    ID2D1Bitmap* part_for(native_drawer& painter, const ivec4& units);
    void release_drawer(native_drawer& painter);
    void forget_all_drawers();
    void create_from_source(IWICBitmapSource* source);

    bool loaded = false;
    bool locked = false;
    bool changed = false;
    com_init_guard com{com_init_guard::kind::com_multithreaded};
    com_ptr<IWICBitmapLock> lock;
    com_ptr<IWICImagingFactory> factory;
    com_ptr<IWICBitmap> image;
    std::unordered_map<native_drawer*, com_ptr<ID2D1Bitmap>> cache;
    struct part {
        native_drawer* painter;
        ivec4 pixels;
        com_ptr<ID2D1Bitmap> bitmap;
    };
    // Few per image: one per frame of a strip and drawer.
    std::vector<part> parts;
    _vec2<int> size{0, 0};
    float scale = 1.0f;
    native_bitmap* self = nullptr;
};

struct native_ime::platform {
    enum class which { composition, result };

    void start();
    void end(WPARAM flags);
    void composition(LPARAM flags);
    void input_language_changed();
    void place_candidate_window();
    bool update_composition(LPARAM flags, which string);
    void read_composition_string(HIMC context, which string);
    void notify(std::uint64_t value);

    native_window* served = nullptr;
    std::wstring text;
    bool composing = false;
    bool converted = false;
    std::uint16_t language = 0;
    bool is_ime = false;
    ivec4 caret{0, 0, 0, 0};
    HWND window = nullptr;
    std::uint64_t last_key = 0;
    wchar_t last_char = 0;
    std::int32_t cursor = 0;
};

// Paints the dirty pixels (the system's update rectangle) of a toolkit
// window's client area (client_paint.cpp).
void paint_client(HWND handle, const native_window::platform& native, window& owner, const RECT& dirty);
// The library's window class, registered on first use (window_class.cpp).
const wchar_t* window_class_name();
// The window styles for a toolkit style (window_styles.cpp; the build picks
// the plug-in's or the installer's rules).
void window_styles(std::uint16_t toolkit_style, DWORD& style, DWORD& ex_style, bool& resize_border);
LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The resize-border hit test of a window with a border of `border` pixels.
LRESULT resize_border_hit(const RECT& window_rect, POINT pointer, int border);
// The screen's dots per inch.
_vec2<int> screen_dpi();
// The input method of the window's toolkit window, when it has one.
native_ime::platform* ime_of(native_window& target);

}  // namespace qvsdk::ui
