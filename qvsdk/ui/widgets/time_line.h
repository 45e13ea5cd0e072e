#pragma once

#include <memory>
#include <vector>

#include "time_line_markers.h"
#include "qvsdk/ui/event_info.h"
#include "qvsdk/ui/widget.h"

namespace qvsdk::ui {

// A horizontal time ruler: max time seconds at fps frames per second spread
// over the width between the margins, with labelled ticks, a draggable
// current-frame indicator, an optional loop range and keyframes. Frame f
// occupies the cell from mx + f * p to mx + (f + 1) * p, p being the usable
// width over the frame count. Reports value_changed (37) when the current
// frame is set by the user or on request, and keyframe_changed (46) with
// (frame << 32) | previous frame when a keyframe is dragged.
class time_line : public widget {
public:
    struct mark {
        _vec2<int> top;
        _vec2<int> bottom;
        float time;
        float frame;
        bool major;
    };

    time_line();
    ~time_line() override;

    // Values that are not above 0 (or not finite) are refused.
    void set_fps(float value);
    void set_max_time(float value);
    void set_time(float seconds);
    void set_frame(int frame);
    void set_indicator_pos(int x, bool position_only, bool force, bool notify);
    int get_indicator_pos() const;

    // The mapping between positions and frames.
    int get_frame_pos(int frame) const;
    int get_fixed_pos(int x) const;
    int get_frame(int x) const;

    void set_loop_time_begin(float seconds);
    void set_loop_time_end(float seconds);
    void set_loop_frame_begin(int frame);
    void set_loop_frame_end(int frame);
    void update_loop_mark();

    void generate_timeline_marks();

    void add_keyframe(int frame);
    void remove_keyframe(int frame);
    void remove_keyframes();
    std::vector<int> get_selected_keyframes() const;
    void set_keyframes_editable(bool value);
    void update_keyframes();

    float get_fps() const { return fps; }
    float get_max_time() const { return max_time; }
    int get_current_frame() const { return current_frame; }
    float get_time() const { return time; }
    float get_frame_time() const { return frame_time; }
    int get_loop_frame_begin() const { return loop_frame_begin; }
    int get_loop_frame_end() const { return loop_frame_end; }
    float get_loop_time_begin() const { return loop_time_begin; }
    float get_loop_time_end() const { return loop_time_end; }
    const std::vector<mark>& get_marks() const { return marks; }
    const ivec4& get_label_rect() const { return label_rect; }
    const time_line_indicator& get_indicator() const { return indicator; }
    const time_line_loop_mark& get_loop_mark() const { return loop_mark; }
    const std::vector<std::unique_ptr<time_line_keyframe>>& get_keyframes() const { return keyframes; }

private:
    // The ruler's measures for the current width, margins, fps and max time.
    struct scale {
        int mx;
        float usable;
        double frames;
        double cell;
    };
    scale measure() const;
    int clamp_x(const scale& s, int x) const;
    // The frame count from the left margin to x (clamped to the ruler),
    // whole where it is whole in exact arithmetic.
    double frames_at(const scale& s, int x) const;
    // The position of the centre of a frame's cell.
    int cell_centre(const scale& s, int frame) const;
    const mark* mark_at_x(int x) const;
    const mark* mark_of_frame(int frame) const;

    void on_create();
    void draw();
    void resize();
    void theme_changed(const event_info& info);
    void mouse_down(const event_info& info);
    void mouse_up(const event_info& info);
    void mouse_move();
    void keyframe_changed(const event_info& info);
    void keyframe_mouse_down(const event_info& info);
    time_line_keyframe* find_keyframe(const event_object* sender) const;

    time_line_indicator indicator;
    time_line_loop_mark loop_mark;
    float fps = 30.0f;
    float max_time = 30.0f;
    // The two as the decimals they were written as, for exact frame counts.
    double fps_decimal = 30.0;
    double max_time_decimal = 30.0;
    ivec4 label_rect{0, 0, 0, 0};
    int current_frame = 0;
    float time = 0.0f;
    float frame_time = 0.0f;
    float loop_time_begin = -1.0f;
    float loop_time_end = -1.0f;
    int loop_frame_begin = -1;
    int loop_frame_end = -1;
    bool keyframes_editable = true;
    std::vector<mark> marks;
    std::vector<std::unique_ptr<time_line_keyframe>> keyframes;
    time_line_keyframe* selected_keyframe = nullptr;
};

}  // namespace qvsdk::ui
