#pragma once

// Parameter definitions of the host's effect interface: what the plug-in hands
// to the add-parameter callback and what a check-out fills in.

#include <cstdint>

#include "ae_effect.h"

enum PF_ParamType : std::int32_t {
    PF_Param_LAYER = 0,
    PF_Param_ANGLE = 3,
    PF_Param_CHECKBOX = 4,
    PF_Param_COLOR = 5,
    PF_Param_POINT = 6,
    PF_Param_POPUP = 7,
    PF_Param_NO_DATA = 9,
    PF_Param_FLOAT_SLIDER = 10,
    PF_Param_ARBITRARY_DATA = 11,
    PF_Param_PATH = 12,
    PF_Param_GROUP_START = 13,
    PF_Param_GROUP_END = 14,
    PF_Param_BUTTON = 15,
    PF_Param_POINT_3D = 18,
};

// Parameter flags.
enum : std::int32_t {
    PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
    PF_ParamFlag_START_COLLAPSED = 0x20,
    PF_ParamFlag_SUPERVISE = 0x40,  // the host reports changes to the plug-in
    PF_ParamFlag_EXCLUDE_FROM_INPUTS_CHANGED = 0x100,
};

// Interface flags.
enum : std::int32_t {
    PF_PUI_CONTROL = 0x2,           // the plug-in draws the parameter's control
    PF_PUI_NO_EFFECT_CONTROLS = 0x8,  // no control in the Effect Controls panel
};

enum : std::uint16_t {
    PF_ValueDisplay_PERCENT = 1,
};

// Layers: the default names no layer; a check-out lends the chosen layer's
// pixels (no data and size 0 by 0 when none is chosen).
enum : std::int32_t {
    PF_LayerDefault_NONE = 0,
};

constexpr std::int32_t PF_MAX_PARAM_NAME_LEN = 32;

struct PF_LayerParam {
    PF_EffectWorld world;
    std::int32_t default_layer;
};

struct PF_FloatSliderParam {
    double value;
    double default_value;
    float valid_min;
    float valid_max;
    float slider_min;
    float slider_max;
    std::int16_t precision;  // decimal places shown
    std::uint16_t display_flags;
};

// 16.16 fixed point.
struct PF_PointParam {
    std::int32_t x_value;
    std::int32_t y_value;
    std::int32_t x_default;
    std::int32_t y_default;
};

// x and y in percent of the layer size, z in pixels.
struct PF_Point3DParam {
    double x_value;
    double y_value;
    double z_value;
    double x_default;
    double y_default;
    double z_default;
};

struct PF_PopupParam {
    std::int32_t value;  // 1-based
    std::int32_t default_value;
    std::int32_t num_choices;
    const char* choices;  // separated by '|'; the host keeps the address
};

// 16.16 fixed-point degrees.
struct PF_AngleParam {
    std::int32_t value;
    std::int32_t default_value;
};

struct PF_CheckBoxParam {
    std::int32_t value;
    std::int32_t default_value;
    const char* label;  // the box's own text; the host keeps the address
};

struct PF_ColorParam {
    PF_Pixel8 value;
    PF_Pixel8 default_value;
};

struct PF_PathParam {
    std::uint32_t path_id;  // 0: no path
    std::uint32_t default_path_id;
};

struct PF_ButtonParam {
    const char* label;  // the host keeps the address
};

struct PF_ArbitraryParam {
    std::int32_t id;
    PF_Handle value;
    PF_Handle default_value;
};

union PF_ParamDefUnion {
    PF_LayerParam layer;
    PF_FloatSliderParam slider;
    PF_PointParam point;
    PF_Point3DParam point3d;
    PF_PopupParam popup;
    PF_AngleParam angle;
    PF_CheckBoxParam checkbox;
    PF_ColorParam color;
    PF_PathParam path;
    PF_ButtonParam button;
    PF_ArbitraryParam arbitrary;
};

struct PF_ParamDef {
    PF_ParamType param_type;
    char name[PF_MAX_PARAM_NAME_LEN];
    std::int32_t flags;
    std::int32_t ui_flags;
    std::int16_t ui_width;
    std::int16_t ui_height;
    std::int32_t id;  // fixed parameter id, stored by the host in projects
    PF_ParamDefUnion u;
};

// Registration of custom drawing for a parameter's control.
enum : std::int32_t {
    PF_CustomEventMask_EFFECT_CONTROLS = 0x4,
};

struct PF_CustomUIInfo {
    std::int32_t events;
};
