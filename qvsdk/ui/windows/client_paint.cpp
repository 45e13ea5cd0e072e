#include "windows_platform.h"

#include "qvsdk/ui/window.h"

namespace qvsdk::ui {

namespace {

// Pixel areas of the system to toolkit units, rounded outwards.
ivec4 units_area(const native_window::platform& p, const RECT& r)
{
    return {MulDiv(r.left, 96, p.dpi_x) - 1, MulDiv(r.top, 96, p.dpi_y) - 1, MulDiv(r.right, 96, p.dpi_x) + 1,
            MulDiv(r.bottom, 96, p.dpi_y) + 1};
}

// Keeps the walks of one paint in one drawing frame, ended when it goes.
class frame_hold {
public:
    explicit frame_hold(native_drawer::platform& painter) : painter(painter) { ++painter.frame_holds; }
    ~frame_hold()
    {
        if (--painter.frame_holds == 0 && painter.stack.empty())
            painter.end_frame();
    }
    frame_hold(const frame_hold&) = delete;
    frame_hold& operator=(const frame_hold&) = delete;

private:
    native_drawer::platform& painter;
};

class moved_scope {
public:
    moved_scope(native_drawer::platform& painter, const native_drawer::platform::moved_walk& walk) : painter(painter)
    {
        painter.moved = walk;
    }
    ~moved_scope() { painter.moved.reset(); }
    moved_scope(const moved_scope&) = delete;
    moved_scope& operator=(const moved_scope&) = delete;

private:
    native_drawer::platform& painter;
};

}  // namespace

// The client area is the window's size in units rounded to whole pixels, so
// the root widget can end inside its last pixel column or row (at 144 dots
// per inch, an odd number of units ends half way through one), where nothing
// covers the pixels. Those past the root widget's last whole pixel get what
// is drawn next to them: the widget tree is walked again, moved onto them by
// whole pixels and kept to them, for the right column, the bottom row and the
// corner between them.
void paint_client(HWND handle, const native_window::platform& native, window& owner, const RECT& dirty)
{
    widget& root = owner.get_root_widget();
    drawer* d = owner.get_drawer();
    if (d == nullptr) {
        owner.process_draw(&root, units_area(native, dirty));
        return;
    }
    native_drawer::platform& painter = d->get_native().get_platform();
    const frame_hold hold(painter);
    owner.process_draw(&root, units_area(native, dirty));

    RECT client{};
    GetClientRect(handle, &client);
    const ivec4& r = root.get_rect();
    const int reach_x = r.width * native.dpi_x / 96;
    const int reach_y = r.height * native.dpi_y / 96;
    const int gap_x = client.right - reach_x;
    const int gap_y = client.bottom - reach_y;
    const auto units_x = [&native](int pixels) { return static_cast<float>(pixels) * 96.0f / native.dpi_x; };
    const auto units_y = [&native](int pixels) { return static_cast<float>(pixels) * 96.0f / native.dpi_y; };
    const POINT quarters[] = {{1, 0}, {0, 1}, {1, 1}};
    for (const POINT q : quarters) {
        if ((q.x != 0 && (gap_x <= 0 || reach_x <= 0)) || (q.y != 0 && (gap_y <= 0 || reach_y <= 0)))
            continue;
        const RECT quarter{q.x != 0 ? reach_x : 0, q.y != 0 ? reach_y : 0, q.x != 0 ? client.right : reach_x,
                           q.y != 0 ? client.bottom : reach_y};
        RECT area{};
        if (!IntersectRect(&area, &quarter, &dirty))
            continue;
        const int shift_x = q.x != 0 ? gap_x : 0;
        const int shift_y = q.y != 0 ? gap_y : 0;
        RECT source = area;
        OffsetRect(&source, -shift_x, -shift_y);
        const moved_scope moved(
            painter, {D2D1::Point2F(units_x(shift_x), units_y(shift_y)),
                      D2D1::RectF(units_x(area.left), units_y(area.top), units_x(area.right), units_y(area.bottom))});
        owner.process_draw(&root, units_area(native, source));
    }
}

}  // namespace qvsdk::ui
