#pragma once

// The extra record of the event command: one custom-UI event of a control the
// plug-in draws itself.

#include <cstdint>

#include "ae_effect.h"

enum PF_EventType : std::int32_t {
    PF_Event_NEW_CONTEXT = 0,
    PF_Event_ACTIVATE = 1,
    PF_Event_DO_CLICK = 2,
    PF_Event_DRAG = 3,
    PF_Event_DRAW = 4,
    PF_Event_DEACTIVATE = 5,
    PF_Event_CLOSE_CONTEXT = 6,
    PF_Event_IDLE = 7,
    PF_Event_KEYDOWN = 8,
    PF_Event_ADJUST_CURSOR = 9,
};

enum : std::int32_t {
    PF_EventInFlag_DONT_DRAW = 0x1,
};

enum : std::int32_t {
    PF_EventOutFlag_HANDLED = 0x1,
    PF_EventOutFlag_INVALIDATE = 0x2,  // the host redraws the control
};

// Where in the parameter's row the pointer is.
enum : std::int32_t {
    PF_EffectArea_NONE = 0,
    PF_EffectArea_TITLE = 1,
    PF_EffectArea_CONTROL = 2,
};

// Cursors the plug-in may ask for.
enum : std::int32_t {
    PF_Cursor_NONE = 0,
    PF_Cursor_ARROW = 2,
    PF_Cursor_FINGER_POINTER = 23,
};

enum : std::int32_t {
    PF_Window_EFFECT_CONTROLS = 2,
};

// The panel a custom-UI event belongs to; the plug-in passes it to the custom
// UI suite to obtain a drawing reference.
struct PF_ContextRec {
    std::int32_t window_type;
};
using PF_ContextH = PF_ContextRec*;

struct PF_ClickEventInfo {
    std::int32_t when;
    PF_Point screen_point;
    std::int32_t num_clicks;
    std::int32_t modifiers;
    std::intptr_t continue_refcon[4];  // kept by the host between click and drags
    std::uint8_t send_drag;            // the plug-in wants the drags of this click
    std::uint8_t last_time;            // the last drag of the click
};

struct PF_DrawEventInfo {
    PF_LRect update_rect;
};

struct PF_AdjustCursorEventInfo {
    PF_Point screen_point;
    std::int32_t modifiers;
    std::int32_t set_cursor;
};

union PF_EventUnion {
    PF_ClickEventInfo click;
    PF_DrawEventInfo draw;
    PF_AdjustCursorEventInfo adjust_cursor;
};

// Rectangles in panel coordinates.
struct PF_EffectWindowInfo {
    std::int32_t index;  // the host index of the parameter whose control it is
    std::int32_t area;
    PF_LRect current_frame;
    PF_LRect param_title_frame;
};

struct PF_EventExtra {
    PF_ContextH contextH;
    PF_EventType e_type;
    PF_EventUnion u;
    PF_EffectWindowInfo effect_win;
    std::int32_t evt_in_flags;
    std::int32_t evt_out_flags;
};
