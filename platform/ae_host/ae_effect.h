#pragma once

// The compositing host's effect interface as this effect uses it: commands,
// error codes, the input and output records, parameter definitions and the
// input record's callbacks. These are our own declarations, written from what
// the effect expects of the host; their layouts are ours, so a build against
// the host's published interface replaces this folder.
//
// Every callback runs on the thread that is inside the plug-in's entry point
// for the current command; the host keeps no other channel to the plug-in.

#include <cstddef>
#include <cstdint>

using PF_Err = std::int32_t;

// Error codes that travel between the host and the plug-in.
enum : PF_Err {
    PF_Err_NONE = 0,
    PF_Err_OUT_OF_MEMORY = 4,
    PF_Err_BAD_CALLBACK_PARAM = 6,
    PF_Err_PLUGIN_FAILED = 512,       // an exception left the plug-in
    PF_Err_CANNOT_CHECK_OUT = 516,    // the host could not lend a layer
    PF_Err_RENDER_UNAVAILABLE = 517,  // the plug-in has nothing to render with
};

// The host's command codes. The host may send values outside this list.
enum PF_Cmd : std::int32_t {
    PF_Cmd_ABOUT = 0,
    PF_Cmd_GLOBAL_SETUP = 1,
    PF_Cmd_GLOBAL_SETDOWN = 3,
    PF_Cmd_PARAMS_SETUP = 4,
    PF_Cmd_SEQUENCE_SETUP = 5,
    PF_Cmd_SEQUENCE_RESETUP = 6,
    PF_Cmd_SEQUENCE_FLATTEN = 7,
    PF_Cmd_SEQUENCE_SETDOWN = 8,
    PF_Cmd_DO_DIALOG = 9,
    PF_Cmd_USER_CHANGED_PARAM = 13,
    PF_Cmd_UPDATE_PARAMS_UI = 14,
    PF_Cmd_EVENT = 15,
    PF_Cmd_GENERAL = 17,
    PF_Cmd_ARBITRARY_CALLBACK = 22,
    PF_Cmd_SMART_PRE_RENDER = 23,
    PF_Cmd_SMART_RENDER = 24,
    // Commands above this value are private to the host; plug-ins answer 0.
    PF_Cmd_HOST_PRIVATE_LIMIT = 10000,
};

// The host's packed version word: major, minor, third number, stage, build.
enum PF_Stage : std::uint32_t {
    PF_Stage_DEVELOP = 0,
    PF_Stage_ALPHA = 1,
    PF_Stage_BETA = 2,
    PF_Stage_RELEASE = 3,
};

constexpr std::uint32_t PF_PackVersion(std::uint32_t major, std::uint32_t minor, std::uint32_t third,
                                       PF_Stage stage, std::uint32_t build)
{
    return (major << 19) | ((minor & 0xF) << 15) | ((third & 0xF) << 11) | ((stage & 0x3) << 9) |
           (build & 0x1FF);
}

// Output flags told to the host at global setup.
enum : std::uint32_t {
    PF_OutFlag_CUSTOM_UI = 0x00008000,
    PF_OutFlag_DEEP_COLOR_AWARE = 0x02000000,
    PF_OutFlag_SEND_UPDATE_PARAMS_UI = 0x04000000,
};

enum : std::uint32_t {
    PF_OutFlag2_USES_3D_CAMERA = 0x00000002,
    PF_OutFlag2_USES_3D_LIGHTS = 0x00000004,
    PF_OutFlag2_HONORS_START_COLLAPSED = 0x00000008,
    PF_OutFlag2_SMART_RENDER = 0x00000400,
    PF_OutFlag2_FLOAT_COLOR_AWARE = 0x00001000,
};

// A relocatable block of host memory: a pointer to the block's current
// address. The block's content starts at *handle.
using PF_Handle = void**;

// The host's reference to one applied effect; opaque to the plug-in.
struct PF_EffectRec;
using PF_EffectRef = PF_EffectRec*;

struct PF_RationalScale {
    std::int32_t num;
    std::uint32_t den;
};

struct PF_LRect {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
};

struct PF_Point {
    std::int32_t x;
    std::int32_t y;
};

// A pixel buffer lent by the host: four channels per pixel in the host's
// order, 8, 16 or 32 bits per channel as the render's bit depth says.
struct PF_EffectWorld {
    std::int32_t width;
    std::int32_t height;
    std::int32_t rowbytes;
    void* data;
    std::int32_t origin_x;  // the buffer's first pixel in layer coordinates
    std::int32_t origin_y;
};

struct PF_Pixel8 {
    std::uint8_t alpha;
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Opaque state of a parameter, compared only through the host.
struct PF_State {
    std::uint8_t bytes[16];
};
