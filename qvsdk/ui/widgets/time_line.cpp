/*
 * Converts between the frames, seconds and pixel positions of a horizontal ruler, and places its
 * ticks, indicator and loop range by that mapping. A time or frame given by a caller is first
 * turned into a position, while the mouse supplies one directly; both then go through
 * set_indicator_pos(), which derives time and frame back from the position. The ticks are part of
 * the mapping, since a frame that has a tick sits on it and not in the middle of its cell. So a
 * change of fps, length or width rebuilds the ticks before anything is placed by them.
 */
#include "time_line.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "widget_style.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/mouse.h"

namespace qvsdk::ui {

time_line::time_line()
{
    event_manager::instance().add_event(this, this, event_type::create, [this](const event_info&) { on_create(); });
    get_theme().link("default_back_color", "timeline_back_color");
}

time_line::~time_line() = default;

void time_line::on_create()
{
    event_manager& events = event_manager::instance();
    const int h = get_rect().height;
    const int mx = get_theme().get_style_value<_vec2<int>>("timeline_margins").x;
    const int w = get_theme().get_style_value<std::int32_t>("timeline_indicator_width");

    indicator.create(*this, {mx - w / 2, 0, w, h});
    // The indicator lies over the ruler, so its mouse events go to the ruler's own handlers; a
    // drag that starts on it works like one that starts beside it.
    events.add_event(&indicator, this, event_type::mouse_down, [this](const event_info& info) { mouse_down(info); });
    events.add_event(&indicator, this, event_type::mouse_up, [this](const event_info& info) { mouse_up(info); });
    events.add_event(&indicator, this, event_type::mouse_move, [this](const event_info&) { mouse_move(); });
    loop_mark.create(*this, {100, 0, 200, h});
    loop_mark.show(false);

    events.add_event(this, this, event_type::draw, [this](const event_info&) { draw(); });
    events.add_event(this, this, event_type::mouse_wheel, [](const event_info&) {});
    events.add_event(this, this, event_type::mouse_down, [this](const event_info& info) { mouse_down(info); });
    events.add_event(this, this, event_type::mouse_up, [this](const event_info& info) { mouse_up(info); });
    events.add_event(this, this, event_type::mouse_move, [this](const event_info&) { mouse_move(); });
    events.add_event(this, this, event_type::resized, [this](const event_info&) { resize(); });
    events.add_event(this, this, event_type::theme_changed, [this](const event_info& info) { theme_changed(info); });
    generate_timeline_marks();
    // current_frame is 0 already, so without force this call would return before placing the
    // indicator. The x of 0 is clamped to the left margin.
    set_indicator_pos(0, false, true, true);
}

namespace {

bool acceptable(float value)
{
    return std::isfinite(value) && value > 0.0f;
}

// The decimal a float was written as: the shortest that reads back as the
// same float (0.7f holds 0.699999988 but was written 0.7). Frame counts are
// taken from these, so that one that is whole in decimal comes out whole
// rather than a hair off (0.5 s at 24 fps as 11.9999990).
double written_decimal(float value)
{
    char text[32];
    const char* end = std::to_chars(text, text + sizeof text, value).ptr;
    double decimal = static_cast<double>(value);
    std::from_chars(text, end, decimal);
    return decimal;
}

// What is left of the products of those decimals is a few units of the last
// place of a double, far below the distance between the frame counts of two
// positions; a count that close to a whole number is that number, so
// truncating it cannot give the frame before.
double whole_frames(double frames)
{
    const double nearest = std::round(frames);
    return std::abs(frames - nearest) <= 1e-9 * std::max(1.0, std::abs(nearest)) ? nearest : frames;
}

}  // namespace

void time_line::set_fps(float value)
{
    // A ruler of no frames, or of a negative count, has no cells to map.
    if (!acceptable(value))
        return;
    fps = value;
    fps_decimal = written_decimal(value);
    // The ticks come first, because set_time() looks its frame up among them. The indicator then
    // goes to the frame nearest the old time: 1 s is frame 30 at 30 fps and frame 60 at 60.
    generate_timeline_marks();
    set_time(time);
}

void time_line::set_max_time(float value)
{
    if (!acceptable(value))
        return;
    max_time = value;
    max_time_decimal = written_decimal(value);
    generate_timeline_marks();
    set_time(time);
}

void time_line::set_time(float seconds)
{
    set_indicator_pos(get_frame_pos(static_cast<int>(std::roundf(seconds * fps))), false, true, false);
}

void time_line::set_frame(int frame)
{
    set_indicator_pos(get_frame_pos(frame), false, true, false);
}

time_line::scale time_line::measure() const
{
    const int mx = get_theme().get_style_value<_vec2<int>>("timeline_margins").x;
    const float usable = static_cast<float>(get_rect().width - 2 * mx);
    const double frames = fps_decimal * max_time_decimal;
    // The last value is the width of one frame: 960 usable units for 10 s at 24 fps make 240
    // frames of 4 units. A ruler no wider than its two margins gives a usable width of 0 or less,
    // which callers test before they divide by it.
    return {mx, usable, frames, static_cast<double>(usable) / frames};
}

double time_line::frames_at(const scale& s, int x) const
{
    return whole_frames(s.frames * static_cast<double>(clamp_x(s, x) - s.mx) / static_cast<double>(s.usable));
}

int time_line::cell_centre(const scale& s, int frame) const
{
    return static_cast<int>(std::round(static_cast<double>(s.mx) + (static_cast<double>(frame) + 0.5) * s.cell));
}

int time_line::clamp_x(const scale& s, int x) const
{
    return std::max(s.mx, std::min(x, get_rect().width - s.mx));
}

const time_line::mark* time_line::mark_at_x(int x) const
{
    for (const mark& m : marks) {
        if (m.top.x == x)
            return &m;
    }
    return nullptr;
}

const time_line::mark* time_line::mark_of_frame(int frame) const
{
    for (const mark& m : marks) {
        // A tick between two frames stands for the frame it lies in, as its count is truncated:
        // one at 12.5 serves frame 12. Of several ticks within one frame the earliest gives the
        // position.
        if (static_cast<int>(m.frame) == frame)
            return &m;
    }
    return nullptr;
}

// Without usable width every position maps to frame 0 at the left margin.
int time_line::get_frame(int x) const
{
    // A tick's x is rounded, so working back from it could give the frame before. With cells of
    // 4.1 units frame 3 starts at 12.3 and its tick is drawn at 12, but 12 / 4.1 truncates to 2.
    if (const mark* m = mark_at_x(x))
        return static_cast<int>(m->frame);
    const scale s = measure();
    if (s.usable <= 0.0f)
        return 0;
    return static_cast<int>(frames_at(s, x));
}

int time_line::get_fixed_pos(int x) const
{
    const scale s = measure();
    if (s.usable <= 0.0f)
        return s.mx;
    // Snaps to where the frame is shown. With 4-unit cells and a tick at every third frame, 13
    // units past the margin is frame 3 and goes back to its tick at 12, while 17 is frame 4 and
    // goes to the middle of its cell at 18.
    const int r = static_cast<int>(frames_at(s, x));
    if (const mark* m = mark_of_frame(r))
        return m->top.x;
    return cell_centre(s, r);
}

int time_line::get_frame_pos(int frame) const
{
    if (const mark* m = mark_of_frame(frame))
        return m->top.x;
    const scale s = measure();
    if (s.usable <= 0.0f)
        return s.mx;
    // get_fixed_pos() clamps frames outside the ruler: a negative one ends at frame 0, one past
    // the end at the last frame. Where cells are narrower than a unit, the result belongs to the
    // frame that owns the rounded position.
    return get_fixed_pos(cell_centre(s, frame));
}

int time_line::get_indicator_pos() const
{
    return indicator.get_rect().x + get_theme().get_style_value<std::int32_t>("timeline_indicator_width") / 2;
}

// position_only moves the picture and leaves time, frame and events alone. force places the
// indicator even when the frame is unchanged. notify allows value_changed, which position_only
// still suppresses.
void time_line::set_indicator_pos(int x, bool position_only, bool force, bool notify)
{
    const scale s = measure();
    x = clamp_x(s, x);
    float position_time = 0.0f;
    double position_frame = 0.0;
    if (const mark* m = mark_at_x(x)) {
        position_time = m->time;
        position_frame = m->frame;
    } else if (s.usable > 0.0f) {
        position_time = max_time / s.usable * static_cast<float>(x - s.mx);
        position_frame = frames_at(s, x);
    }
    const int frame = static_cast<int>(position_frame);

    if (!position_only) {
        // The time follows x even within one frame, so it is stored before the early return;
        // current_frame and frame_time change only after it.
        time = position_time;
        if (frame == current_frame && !force)
            return;
    }

    int target = 0;
    if (const mark* m = mark_of_frame(frame))
        target = m->top.x;
    else
        target = cell_centre(s, frame);
    const int w = get_theme().get_style_value<std::int32_t>("timeline_indicator_width");
    const ivec4& r = indicator.get_rect();
    indicator.set_rect({target - w / 2, r.y, r.width, r.height});

    if (!position_only) {
        // The new frame and the indicator's place are set before the event fires, so a listener
        // that asks for them gets the new ones.
        current_frame = frame;
        frame_time = static_cast<float>(current_frame) / fps;
        if (notify)
            event_manager::instance().fire_event(this, event_type::value_changed, 0);
    }
    update(false);
}

void time_line::set_loop_time_begin(float seconds)
{
    loop_time_begin = std::clamp(seconds, 0.0f, max_time);
    // An end before the new begin moves to max_time. This also covers the unset end of -1: a first
    // begin of 5 s on a 30 s ruler gives frames 150 to 900 at 30 fps.
    if (seconds > loop_time_end)
        loop_time_end = max_time;
    set_loop_frame_begin(static_cast<int>(std::roundf(loop_time_begin * fps)));
    set_loop_frame_end(static_cast<int>(std::roundf(loop_time_end * fps)));
}

void time_line::set_loop_time_end(float seconds)
{
    loop_time_end = std::clamp(seconds, 0.0f, max_time);
    if (loop_time_begin > seconds)
        loop_time_begin = 0.0f;
    // An unset begin time of -1 becomes frame -30 at 30 fps, which set_loop_frame_begin() clamps
    // to 0; an end time alone thus gives a range from the start.
    set_loop_frame_begin(static_cast<int>(std::roundf(loop_time_begin * fps)));
    set_loop_frame_end(static_cast<int>(std::roundf(loop_time_end * fps)));
}

void time_line::set_loop_frame_begin(int frame)
{
    const int last = static_cast<int>(std::roundf(max_time * fps));
    loop_frame_begin = std::clamp(frame, 0, last);
    if (loop_frame_end < frame)
        loop_frame_end = last;
    update_loop_mark();
}

void time_line::set_loop_frame_end(int frame)
{
    const int last = static_cast<int>(std::roundf(max_time * fps));
    loop_frame_end = std::clamp(frame, 0, last);
    if (loop_frame_begin > frame)
        loop_frame_begin = 0;
    update_loop_mark();
}

void time_line::update_loop_mark()
{
    if (loop_frame_begin < 0 || loop_frame_end < 0) {
        loop_mark.show(false);
        return;
    }
    const int a = get_frame_pos(loop_frame_begin);
    const int b = get_frame_pos(loop_frame_end);
    const ivec4& r = loop_mark.get_rect();
    // One unit more than the distance, so that the mark covers both a and b and the border lines
    // in its first and last column fall on the two frame positions.
    loop_mark.set_rect({a, 0, b - a + 1, r.height});
    loop_mark.show(true);
}

void time_line::generate_timeline_marks()
{
    marks.clear();
    const scale s = measure();
    const theme& t = get_theme();
    const int my = t.get_style_value<_vec2<int>>("timeline_margins").y;
    const _vec2<int> heights = t.get_style_value<_vec2<int>>("timeline_mark_height");

    // One labelled interval per 60 units at most; a ruler with room for none
    // has no ticks.
    const float room = s.usable / 60.0f;
    const int k = static_cast<int>(room);
    float major_spacing = 0.0f;
    if (k > 0) {
        // Scales the length to at least 10 and below 100, so that one search for a step serves
        // short and long rulers: 300 s becomes 30 with shift -1, and 0.5 s becomes 50 with shift
        // 2.
        float d = max_time;
        int shift = 0;
        while (d < 10.0f) {
            d *= 10.0f;
            ++shift;
        }
        while (d >= 100.0f) {
            d /= 10.0f;
            --shift;
        }
        // The smallest step that leaves 60 units per label; when none up to
        // k does, k + 1. Ticks, labels and frames all use that one step.
        int step = k + 1;
        for (int i = 1; i <= k; ++i) {
            if (d / static_cast<float>(i) <= room) {
                step = i;
                break;
            }
        }
        // For 30 s on 900 units room is 15, so step is 2 and there are 15 intervals of 60 units.
        // On 480 units step is 4 and intervals is 7.5: n is 7, the last label stands at 28 s and
        // the rest has no ticks.
        const float intervals = d / static_cast<float>(step);
        const int n = static_cast<int>(intervals);
        major_spacing = s.usable / intervals;

        int minor = 1;
        // Halves the gaps until small ticks are at most 20 units apart, but only while a gap is a
        // whole number of thousandths of d's unit; a step of 1 thus stops at 8 parts. An interval
        // of 60 units at step 2 gets 4 parts of 15.
        if (major_spacing >= 2.0f) {
            minor = 2;
            while (major_spacing / static_cast<float>(minor) > 20.0f) {
                if ((step * 1000) % (2 * minor) != 0)
                    break;
                minor *= 2;
            }
        }

        // Times and frames in double, so that a tick on a whole frame carries
        // exactly that frame.
        const double unit = std::pow(10.0, -shift);  // max time / d
        const auto tick = [&](int x, int top, double seconds, bool major) {
            marks.push_back({{x, top}, {x, my + heights.x}, static_cast<float>(seconds),
                             static_cast<float>(whole_frames(seconds * fps_decimal)), major});
        };
        for (int o = 0; o <= n; ++o) {
            const int x = static_cast<int>(std::roundf(static_cast<float>(o) * major_spacing)) + s.mx;
            const double major_time = unit * o * step;
            tick(x, my, major_time, true);
            if (o >= n || minor < 2)
                continue;
            for (int j = 1; j < minor; ++j) {
                const int mx = x + static_cast<int>(std::roundf(static_cast<float>(j) * major_spacing / static_cast<float>(minor)));
                tick(mx, my + heights.x - heights.y, major_time + unit * step * j / minor, false);
            }
        }
    }

    _vec2<int> label{0, 0};
    if (drawer* d = drawer_of(*this)) {
        select_font(*d, t, "timeline_font_name", "timeline_font_size", "timeline_font_weight", "timeline_font_style",
                    false);
        label = d->calc_text_size("000s", {get_rect().width, get_rect().height});
    }
    label_rect = {0, my + heights.x + 2, static_cast<int>(std::roundf(major_spacing)), label.y};
    update(false);
}

void time_line::resize()
{
    // Keyframes, indicator and loop mark take their positions from the new ticks, so these come
    // first. The indicator moves with position_only, so a resize changes neither time nor frame
    // and fires no value_changed.
    generate_timeline_marks();
    update_keyframes();
    set_indicator_pos(get_frame_pos(static_cast<int>(std::roundf(time * fps))), true, true, false);
    const ivec4& r = loop_mark.get_rect();
    // update_loop_mark() keeps the height it finds and returns early without a range, so the new
    // height is set here.
    loop_mark.set_rect({r.x, 0, r.width, get_rect().height});
    update_loop_mark();
}

void time_line::theme_changed(const event_info& info)
{
    // The ticks follow new margins at the next resize.
    if (changed_key(info.value) == "timeline_margins")
        set_indicator_pos(get_frame_pos(current_frame), false, true, false);
}

void time_line::mouse_down(const event_info& info)
{
    if (info.value != mouse::left)
        return;
    // The ruler takes the capture even when the press was on the indicator, since mouse_move()
    // acts only while the ruler holds it. With force a press on the current frame is reported too.
    mouse::capture_widget(*this);
    set_indicator_pos(mouse::get_position(this).x, false, true, true);
}

void time_line::mouse_move()
{
    if (mouse::get_captured_widget() != this)
        return;
    set_indicator_pos(mouse::get_position(this).x, false, false, true);
    update(true);
}

void time_line::mouse_up(const event_info& info)
{
    if (info.value == mouse::left && mouse::get_captured_widget() == this)
        mouse::release_widget(*this);
}

void time_line::draw()
{
    drawer* d = drawer_of(*this);
    if (d == nullptr)
        return;
    const theme& t = get_theme();
    d->set_brush_color(t.get_style_value<vec4>("default_back_color"));
    d->draw_rect({0, 0, get_rect().width, get_rect().height});

    d->set_pen_color(t.get_style_value<vec4>("timeline_mark_color"), 1.0f);
    d->set_pen_style(pen_style::solid, draw_aliasing::aliased);
    select_font(*d, t, "timeline_font_name", "timeline_font_size", "timeline_font_weight", "timeline_font_style",
                false);
    d->set_text_color(t.get_style_value<vec4>("timeline_font_color"));
    d->set_text_format(text_align::center, text_valign::center);
    for (const mark& m : marks) {
        d->draw_line(m.top, m.bottom);
        if (!m.major)
            continue;
        char label[32];
        std::snprintf(label, sizeof label, "%.2fs", static_cast<double>(m.time));
        d->draw_text({m.top.x - label_rect.width / 2, label_rect.y, label_rect.width, label_rect.height}, label);
    }
}

}  // namespace qvsdk::ui
