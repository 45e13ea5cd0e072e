/*
 * Draws the theme's pictures and lists them in one table with their names, sizes and frame counts.
 * Each paint function gets a frame number and that frame's top edge, and adds top to its y
 * coordinates so that the same drawing lands in the right place of the stack. Fills are layered
 * from back to front, so their order within a function matters. Small helpers supply the state
 * colours and the outlines that several pictures share.
 */
#include "pictures.h"

#include <cmath>
#include <vector>

// Artwork for a dark interface: light glyphs on transparent ground, the blue
// accent of toggled buttons, yellow for time marks.

namespace {

constexpr colour glyph{0.78f, 0.78f, 0.78f, 1.0f};
constexpr colour dark{0.067f, 0.071f, 0.078f, 1.0f};
constexpr colour accent{0.188f, 0.29f, 0.506f, 1.0f};
constexpr colour white{1.0f, 1.0f, 1.0f, 1.0f};
constexpr colour mark_yellow{1.0f, 1.0f, 0.0f, 1.0f};
constexpr colour loop_green{0.353f, 0.557f, 0.204f, 1.0f};

// Strips of four states: normal, hover, pressed, disabled.
colour state_colour(int state)
{
    // The remainder lets strips of eight frames reuse the four colours: frame 5 gives 1, the hover
    // colour.
    switch (state % 4) {
    case 1:
        return white;
    case 2:
        return colour{0.255f, 0.584f, 0.753f, 1.0f};
    case 3:
        return colour{0.35f, 0.35f, 0.35f, 1.0f};
    default:
        return colour{0.655f, 0.655f, 0.655f, 1.0f};
    }
}

// Unchecked: a dark box; checked: the accent box with a white tick.
void paint_checkbox(canvas& c, int frame, float top)
{
    const bool checked = frame == 1;
    // Edges at half pixels cover half the samples of the outermost pixels, which softens the
    // border.
    c.fill(rounded_rectangle(0.5f, top + 0.5f, 13.5f, top + 13.5f, 2.0f), checked ? accent : dark);
    if (checked)
        c.fill(polyline({{3.5f, top + 7.2f}, {6.0f, top + 9.8f}, {10.5f, top + 4.2f}}, 1.7f), white);
}

void paint_warning(canvas& c, int, float top)
{
    // The triangle goes first, since the bar and dot of the exclamation mark are painted over it.
    c.fill(polygon({{14.0f, top + 1.0f}, {27.0f, top + 23.0f}, {1.0f, top + 23.0f}}), colour{0.96f, 0.71f, 0.16f, 1.0f});
    c.fill(stroke({14.0f, top + 8.5f}, {14.0f, top + 15.0f}, 2.8f), colour{0.1f, 0.1f, 0.1f, 1.0f});
    c.fill(circle({14.0f, top + 19.0f}, 1.6f), colour{0.1f, 0.1f, 0.1f, 1.0f});
}

void paint_dropdown(canvas& c, int, float top)
{
    c.fill(polygon({{0.5f, top + 0.5f}, {7.5f, top + 0.5f}, {4.0f, top + 4.5f}}), glyph);
}

// Frames 0 to 3 open, 4 to 7 locked, each in the four states.
void paint_lock(canvas& c, int frame, float top)
{
    const colour paint = state_colour(frame);
    const bool locked = frame >= 4;
    // y grows downwards, so subtracting the lift raises the bow: its centre is at top + 7.5 when
    // locked and top + 5 when open.
    const float lift = locked ? 0.0f : 2.5f;
    const point bow{9.0f, top + 7.5f - lift};
    // Cuts the ring at its centre line, leaving only the arch; the legs take over from bow.y.
    const shape upper_half = rectangle(0.0f, top, 18.0f, bow.y);
    shape shackle = intersect(ring(bow, 4.2f, 2.6f), upper_half);
    // The legs continue the ring without a step: 9 - 4.2 = 4.8 and 9 - 2.6 = 6.4. This one reaches
    // top + 9 in both positions, half a pixel into the body.
    shackle = unite(shackle, rectangle(4.8f, bow.y, 6.4f, top + 9.0f));
    // When open, the right leg ends at top + 6.5, two pixels above the body at top + 8.5, and that
    // gap shows the lock as open.
    shackle = unite(shackle, rectangle(11.6f, bow.y, 13.2f, locked ? top + 9.0f : bow.y + 1.5f));
    c.fill(shackle, paint);
    c.fill(rounded_rectangle(3.5f, top + 8.5f, 14.5f, top + 16.5f, 1.5f), paint);
    // The keyhole, painted last so that the body does not hide it.
    c.fill(rectangle(8.3f, top + 11.0f, 9.7f, top + 14.0f), dark);
}

// Each half of the diamond is one arrow: top up, bottom down, left and right.
void paint_scroll_arrows(canvas& c, int, float top)
{
    c.fill(polygon({{4.0f, top + 0.5f}, {7.5f, top + 4.0f}, {4.0f, top + 7.5f}, {0.5f, top + 4.0f}}), glyph);
}

// Frames 0 to 3 collapsed (pointing right), 4 to 7 expanded (pointing down).
void paint_expand(canvas& c, int frame, float top)
{
    const colour paint = state_colour(frame);
    // Must split the frames at 4, as state_colour repeats its colours from there.
    if (frame < 4)
        c.fill(polygon({{4.0f, top + 2.5f}, {9.5f, top + 6.0f}, {4.0f, top + 9.5f}}), paint);
    else
        c.fill(polygon({{2.5f, top + 4.0f}, {9.5f, top + 4.0f}, {6.0f, top + 9.5f}}), paint);
}

void paint_folder(canvas& c, int, float top)
{
    c.fill(polygon({{2.0f, top + 4.0f}, {8.0f, top + 4.0f}, {10.0f, top + 6.0f}, {18.0f, top + 6.0f},
                    {18.0f, top + 16.0f}, {2.0f, top + 16.0f}}),
           colour{0.78f, 0.58f, 0.26f, 1.0f});
    // The front covers the lower part of the back, leaving the tab and a strip of the darker
    // colour visible above it.
    c.fill(rounded_rectangle(2.0f, top + 8.0f, 18.0f, top + 16.5f, 1.0f), colour{0.95f, 0.76f, 0.4f, 1.0f});
}

void paint_pack(canvas& c, int, float top)
{
    c.fill(rectangle(3.0f, top + 5.0f, 17.0f, top + 17.0f), colour{0.6f, 0.45f, 0.3f, 1.0f});
    c.fill(rectangle(2.0f, top + 3.0f, 18.0f, top + 7.0f), colour{0.72f, 0.56f, 0.38f, 1.0f});
    // The strap comes last because it crosses both the box and its lid.
    c.fill(rectangle(9.0f, top + 3.0f, 11.0f, top + 17.0f), colour{0.88f, 0.8f, 0.6f, 1.0f});
}

void paint_star(canvas& c, int, float top)
{
    std::vector<point> corners;
    const float pi = 3.14159265f;
    for (int i = 0; i < 10; ++i) {
        // Even corners are the tips and odd ones the notches between them.
        const float radius = i % 2 == 0 ? 9.0f : 3.8f;
        // Starts at -90 degrees, which points up as y grows downwards, and advances 36 degrees a
        // corner. With the centre at 10.8 the top tip lies at 1.8 and the lowest tips near 18.1,
        // so the star sits evenly in its 20 pixels.
        const float angle = -pi / 2.0f + static_cast<float>(i) * pi / 5.0f;
        corners.push_back({10.0f + radius * std::cos(angle), top + 10.8f + radius * std::sin(angle)});
    }
    c.fill(polygon(corners), colour{1.0f, 0.8f, 0.2f, 1.0f});
}

// A sheet with its top right corner cut off. It is returned unpainted so that paint_virtual can
// carve an outline from it.
shape page(float top)
{
    return polygon({{4.0f, top + 2.0f}, {12.0f, top + 2.0f}, {16.0f, top + 6.0f}, {16.0f, top + 18.0f},
                    {4.0f, top + 18.0f}});
}

// A page the application does not know: a page with a red badge.
void paint_alien(canvas& c, int, float top)
{
    c.fill(page(top), colour{0.8f, 0.8f, 0.8f, 1.0f});
    c.fill(circle({14.0f, top + 14.0f}, 4.5f), colour{0.85f, 0.25f, 0.2f, 1.0f});
    c.fill(rectangle(11.5f, top + 13.2f, 16.5f, top + 14.8f), white);
}

// A page that exists only by reference: a dashed outline.
void paint_virtual(canvas& c, int, float top)
{
    // Taking a smaller page out of the full one leaves a border about 1.3 pixels wide. The inner
    // page is written for top = 0, so it has to be moved down by top to match page(top).
    const shape outline = subtract(page(top), translate(polygon({{5.3f, 3.3f}, {11.5f, 3.3f}, {14.7f, 6.5f},
                                                                   {14.7f, 16.7f}, {5.3f, 16.7f}}),
                                                           0.0f, top));
    const shape dashes = [top](float x, float y) {
        // Diagonal stripes two pixels wide: points where x + y - top is from 0 to 2 are painted,
        // from 2 to 4 not. Subtracting top keeps the pattern the same wherever the frame lies.
        return static_cast<int>(std::floor((x + y - top) / 2.0f)) % 2 == 0;
    };
    c.fill(intersect(outline, dashes), colour{0.45f, 0.65f, 0.9f, 1.0f});
}

void paint_multiwindow_button(canvas& c, int, float top)
{
    c.fill(polygon({{0.5f, top + 1.0f}, {4.5f, top + 5.0f}, {0.5f, top + 9.0f}}), glyph);
}

// Frame 0 an open port, frame 1 a connected one.
void paint_port(canvas& c, int frame, float top)
{
    const point centre{20.0f, top + 20.0f};
    if (frame == 0) {
        // The ring leaves the middle transparent, whereas the connected port has a dark centre
        // painted in.
        c.fill(ring(centre, 16.0f, 10.0f), glyph);
    } else {
        c.fill(circle(centre, 16.0f), glyph);
        c.fill(circle(centre, 6.0f), dark);
    }
}

void paint_indicator(canvas& c, int, float top)
{
    c.fill(polygon({{2.0f, top + 2.0f}, {26.0f, top + 2.0f}, {26.0f, top + 22.0f}, {14.0f, top + 36.0f},
                    {2.0f, top + 22.0f}}),
           mark_yellow);
}

// half runs from the centre to a tip, so the diamond is twice that wide: 16 in a frame of 36
// pixels leaves a margin of 2.
shape diamond(point centre, float half)
{
    return polygon({{centre.x, centre.y - half}, {centre.x + half, centre.y}, {centre.x, centre.y + half},
                    {centre.x - half, centre.y}});
}

// Frame 0 a keyframe, frame 1 a selected one.
void paint_key_mark(canvas& c, int frame, float top)
{
    const point centre{18.0f, top + 18.0f};
    // The larger dark diamond shows around the smaller one as an outline.
    c.fill(diamond(centre, 16.0f), colour{0.25f, 0.25f, 0.0f, 1.0f});
    c.fill(diamond(centre, 12.5f), frame == 0 ? mark_yellow : white);
}

// Left half starts a loop range, right half ends it.
void paint_loop_mark(canvas& c, int, float top)
{
    // The triangles leave a gap from x = 28 to 36 along the top and end at top + 28, so the last 4
    // of the 32 rows stay transparent.
    c.fill(polygon({{0.0f, top}, {28.0f, top}, {0.0f, top + 28.0f}}), loop_green);
    c.fill(polygon({{64.0f, top}, {36.0f, top}, {64.0f, top + 28.0f}}), loop_green);
}

// Shared by both curve pictures, so a change here alters the points and their controls together.
// Frames other than 1 and 2 give yellow.
colour curve_state(int frame)
{
    return frame == 1 ? white : frame == 2 ? colour{1.0f, 0.6f, 0.1f, 1.0f} : mark_yellow;
}

// Normal, hover and selected.
void paint_curve_mark(canvas& c, int frame, float top)
{
    const point centre{22.0f, top + 22.0f};
    c.fill(diamond(centre, 18.0f), colour{0.1f, 0.1f, 0.1f, 1.0f});
    c.fill(diamond(centre, 14.0f), curve_state(frame));
}

void paint_curve_control(canvas& c, int frame, float top)
{
    const point centre{22.0f, top + 22.0f};
    c.fill(circle(centre, 14.0f), colour{0.1f, 0.1f, 0.1f, 1.0f});
    // Frame 0 is grey here instead of the yellow of curve_state, which tells resting controls from
    // curve points.
    c.fill(circle(centre, 10.5f), frame == 0 ? colour{0.655f, 0.655f, 0.655f, 1.0f} : curve_state(frame));
}

}  // namespace

// The height is that of the whole stack: 144 for 8 lock frames of 18. It must divide evenly by the
// frame count, as main divides in integers, and the count must match the frames its paint function
// tells apart.
const picture theme_pictures[] = {
    {"checkbox", 14, 28, 2, paint_checkbox},
    {"message_popup", 28, 24, 1, paint_warning},
    {"dropdown_button", 8, 5, 1, paint_dropdown},
    {"multicontrol_lock", 18, 144, 8, paint_lock},
    {"scroll_button_arrow", 8, 8, 1, paint_scroll_arrows},
    {"expand_button", 12, 96, 8, paint_expand},
    {"browser_folder", 20, 20, 1, paint_folder},
    {"browser_pack", 20, 20, 1, paint_pack},
    {"browser_stared", 20, 20, 1, paint_star},
    {"browser_alien", 20, 20, 1, paint_alien},
    {"browser_virtual", 20, 20, 1, paint_virtual},
    {"multiwindow_button", 5, 10, 1, paint_multiwindow_button},
    {"node_port", 40, 80, 2, paint_port},
    {"timeline_indicator", 28, 40, 1, paint_indicator},
    {"timeline_key_mark", 36, 72, 2, paint_key_mark},
    {"timeline_loop_mark", 64, 32, 1, paint_loop_mark},
    {"curve_editor_mark", 44, 132, 3, paint_curve_mark},
    {"curve_editor_mark_control", 44, 132, 3, paint_curve_control},
};

// Computed here because the header declares the array without a size; a new row is counted by
// itself.
const int theme_picture_count = static_cast<int>(sizeof theme_pictures / sizeof theme_pictures[0]);
