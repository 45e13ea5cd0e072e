#pragma once

// The records the host passes with every command and the callbacks it offers
// through the input record.

#include <cstddef>
#include <cstdint>

#include "ae_effect.h"
#include "ae_params.h"

struct PF_BasicSuite;

// Kinds of platform data the host can be asked for.
enum : std::int32_t {
    PF_PlatData_MAIN_WINDOW = 0,  // Windows: the host's main window handle
};

// Memory, strings and platform data.
struct PF_UtilCallbacks {
    PF_Handle (*new_handle)(std::uint64_t size);
    void* (*lock_handle)(PF_Handle handle);
    void (*unlock_handle)(PF_Handle handle);
    void (*dispose_handle)(PF_Handle handle);
    std::uint64_t (*get_handle_size)(PF_Handle handle);
    PF_Err (*get_platform_data)(PF_EffectRef effect, std::int32_t kind, void* data);
    // Copies at most capacity - 1 characters and always terminates the copy.
    PF_Err (*copy_string)(const char* source, char* destination, std::size_t capacity);
};

// Parameters and custom drawing. A parameter index is the host's position of
// the parameter (0 is the effect's own input layer); index -1 on add appends.
struct PF_InteractCallbacks {
    PF_Err (*add_param)(PF_EffectRef effect, std::int32_t index, PF_ParamDef* def);
    PF_Err (*checkout_param)(PF_EffectRef effect, std::int32_t index, std::int32_t time,
                             std::int32_t time_step, std::uint32_t time_scale, PF_ParamDef* param);
    PF_Err (*checkin_param)(PF_EffectRef effect, PF_ParamDef* param);
    PF_Err (*register_ui)(PF_EffectRef effect, PF_CustomUIInfo* info);
};

struct PF_InData {
    PF_InteractCallbacks inter;
    const PF_UtilCallbacks* utils;
    PF_EffectRef effect_ref;
    const PF_BasicSuite* basic_suite;

    std::int32_t num_params;

    // Times in units of 1 / time_scale seconds.
    std::int32_t current_time;
    std::int32_t time_step;
    std::int32_t local_time_step;  // the step of the layer's own timeline
    std::int32_t total_time;
    std::uint32_t time_scale;

    // The input layer's size at full resolution.
    std::int32_t width;
    std::int32_t height;
    PF_RationalScale downsample_x;
    PF_RationalScale downsample_y;
    PF_RationalScale pixel_aspect_ratio;

    PF_Handle global_data;
    PF_Handle sequence_data;
};

struct PF_OutData {
    std::uint32_t my_version;
    std::int32_t num_params;
    std::uint32_t out_flags;
    std::uint32_t out_flags2;
    PF_Handle global_data;
    PF_Handle sequence_data;
};

// The plug-in's entry point, exported with C linkage under the name PluginMain.
using PF_PluginMainFunc = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                     PF_ParamDef* params[], PF_EffectWorld* output, void* extra);

// The plug-in's exported version query, under the name GetPluginVersion.
struct PF_PluginVersion {
    std::uint32_t major;
    std::uint32_t minor;
    std::uint32_t third;
    std::uint32_t build;
};
using PF_GetPluginVersionFunc = PF_PluginVersion (*)();
