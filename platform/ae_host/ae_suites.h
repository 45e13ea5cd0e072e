/*
 * Declares the function tables through which the effect reads the host's layers, cameras, lights,
 * streams and parameter states, and draws its own controls. Handles obtained from one table feed
 * the next: an effect reference gives a layer, the layer its composition, the composition its
 * other layers, and a layer or effect its streams and their values. Drawing runs from a panel
 * context to a drawing reference, then to a supplier that makes images and a surface that shows
 * them. Results come back through pointer arguments, while the return value carries only the error
 * code.
 */
#pragma once

// The host's suites as this effect uses them: function tables acquired from
// the basic suite by name and version. Each table names itself through
// suite_name and suite_version.

#include <cstdint>

#include "ae_custom_ui.h"
#include "ae_effect.h"

// Acquire returns an error and leaves *suite none when the host lacks the
// suite. Every acquired suite is released once with the same name and version.
struct PF_BasicSuite {
    // The table comes back untyped. The caller casts it to the struct whose suite_name and
    // suite_version it passed, so a mismatched pair would call through the wrong function
    // pointers.
    PF_Err (*acquire_suite)(const char* name, std::int32_t version, const void** suite);
    PF_Err (*release_suite)(const char* name, std::int32_t version);
};

using AEGP_PluginID = std::int32_t;

// Left incomplete: the plug-in can only hold and pass back pointers to these. Separate types let
// the compiler reject a layer handle where a composition is expected.
struct AEGP_LayerRec;
struct AEGP_CompRec;
struct AEGP_ItemRec;
struct AEGP_StreamRec;
struct AEGP_EffectRec;
using AEGP_LayerH = AEGP_LayerRec*;
using AEGP_CompH = AEGP_CompRec*;
using AEGP_ItemH = AEGP_ItemRec*;
using AEGP_StreamRefH = AEGP_StreamRec*;
using AEGP_EffectRefH = AEGP_EffectRec*;

// Stands for value / scale seconds: value 50 at scale 25 is 2 seconds. Times with different scales
// must be brought to a common scale before they are compared or added.
struct A_Time {
    std::int32_t value;
    std::uint32_t scale;
};

// Convert to floating point before dividing. In 32-bit integer arithmetic the signed num turns
// unsigned beside den, so -1 / 2 would give 2147483647.
struct A_Ratio {
    std::int32_t num;
    std::uint32_t den;
};

// Row vectors: a point is multiplied from the left; the translation is the
// last row.
struct A_Matrix4 {
    // Indexed as mat[row][column]. A point's new x is x * mat[0][0] + y * mat[1][0] + z *
    // mat[2][0] + mat[3][0], and a transform applied first stands on the left of a product.
    double mat[4][4];
};

enum : std::int32_t {
    AEGP_LTimeMode_LayerTime = 0,
    AEGP_LTimeMode_CompTime = 1,
};

// Decides which further calls fit a layer: the camera suite takes camera layers and the light
// suite takes light layers.
enum : std::int32_t {
    AEGP_ObjectType_AV = 0,
    AEGP_ObjectType_LIGHT = 1,
    AEGP_ObjectType_CAMERA = 2,
};

enum : std::uint32_t {
    AEGP_LayerFlag_MOTION_BLUR = 0x8,
};

// The same bit value as the layer's motion blur flag, but in a different word: this one is tested
// on get_comp_flags, the other on get_layer_flags.
enum : std::uint32_t {
    AEGP_CompFlag_ENABLE_MOTION_BLUR = 0x8,
};

enum : std::int32_t {
    AEGP_LightType_PARALLEL = 0,
    AEGP_LightType_SPOT = 1,
    AEGP_LightType_POINT = 2,
    AEGP_LightType_AMBIENT = 3,
};

enum : std::int32_t {
    AEGP_CameraType_PERSPECTIVE = 0,
    AEGP_CameraType_ORTHOGRAPHIC = 1,
};

enum : std::int32_t {
    AEGP_FilmSizeUnits_NONE = 0,
    AEGP_FilmSizeUnits_HORIZONTAL = 1,
    AEGP_FilmSizeUnits_VERTICAL = 2,
    AEGP_FilmSizeUnits_DIAGONAL = 3,
};

// Layer streams by the host's stream number.
enum : std::int32_t {
    // Passed as the which argument of get_new_layer_stream. The numbers are the host's and have
    // gaps, so they can be neither renumbered nor used as array indices.
    AEGP_LayerStream_ZOOM = 11,
    AEGP_LayerStream_DEPTH_OF_FIELD = 12,
    AEGP_LayerStream_FOCUS_DISTANCE = 13,
    AEGP_LayerStream_APERTURE = 14,
    AEGP_LayerStream_BLUR_LEVEL = 15,
    AEGP_LayerStream_INTENSITY = 16,
    AEGP_LayerStream_COLOR = 17,
    AEGP_LayerStream_CONE_ANGLE = 18,
    AEGP_LayerStream_CONE_FEATHER = 19,
    AEGP_LayerStream_CASTS_SHADOWS = 28,
    AEGP_LayerStream_LIGHT_FALLOFF = 42,
};

enum : std::int32_t {
    AEGP_DynStreamFlag_HIDDEN = 2,
};

struct AEGP_ColorVal {
    double alpha;
    double red;
    double green;
    double blue;
};

// Nothing here records which member is filled. The reader must choose it from the kind of stream
// asked for, such as one_d for a zoom and color for a light's colour.
union AEGP_StreamVal {
    double one_d;
    double two_d[2];
    double three_d[3];
    AEGP_ColorVal color;
    std::uint32_t layer_id;  // layer parameters: 0 when no layer is chosen
};

struct AEGP_StreamValue {
    AEGP_StreamRefH stream;
    AEGP_StreamVal val;
};

struct AEGP_PFInterfaceSuite1 {
    // Static constants take no room in the struct, so the table starts with its first function
    // pointer. Calls go by position: reordering, inserting or removing a pointer shifts those
    // after it.
    static constexpr const char* suite_name = "AEGP PF Interface Suite";
    static constexpr std::int32_t suite_version = 1;

    PF_Err (*get_effect_layer)(PF_EffectRef effect, AEGP_LayerH* layer);
    // The new reference belongs to the caller, who gives it back through dispose_effect of
    // AEGP_EffectSuite2.
    PF_Err (*get_new_effect_for_effect)(AEGP_PluginID plugin, PF_EffectRef effect,
                                        AEGP_EffectRefH* effect_ref);
    // Comes before the camera calls below, which take composition time rather than the effect's
    // own time.
    PF_Err (*convert_effect_to_comp_time)(PF_EffectRef effect, std::int32_t time,
                                          std::uint32_t time_scale, A_Time* comp_time);
    // None when the composition has no camera.
    PF_Err (*get_effect_camera)(PF_EffectRef effect, const A_Time* comp_time, AEGP_LayerH* camera);
    // Supplied also when there is no camera layer: the host's default camera.
    PF_Err (*get_effect_camera_matrix)(PF_EffectRef effect, const A_Time* comp_time,
                                       A_Matrix4* camera_matrix, double* dist_to_image_plane,
                                       std::int16_t* image_plane_width,
                                       std::int16_t* image_plane_height);
};

struct AEGP_LayerSuite11 {
    static constexpr const char* suite_name = "AEGP Layer Suite";
    static constexpr std::int32_t suite_version = 11;

    PF_Err (*get_layer_parent_comp)(AEGP_LayerH layer, AEGP_CompH* comp);
    PF_Err (*get_comp_num_layers)(AEGP_CompH comp, std::int32_t* count);
    // Indices run from 0 to the count from get_comp_num_layers less one.
    PF_Err (*get_comp_layer_by_index)(AEGP_CompH comp, std::int32_t index, AEGP_LayerH* layer);
    PF_Err (*get_layer_object_type)(AEGP_LayerH layer, std::int32_t* object_type);
    PF_Err (*get_layer_in_point)(AEGP_LayerH layer, std::int32_t time_mode, A_Time* in_point);
    // Ask with the same time_mode as for the in point; only then is in point plus duration the
    // layer's end on one timeline.
    PF_Err (*get_layer_duration)(AEGP_LayerH layer, std::int32_t time_mode, A_Time* duration);
    PF_Err (*is_video_active)(AEGP_LayerH layer, std::uint8_t* active);
    PF_Err (*get_layer_id)(AEGP_LayerH layer, std::uint32_t* id);
    PF_Err (*get_layer_to_world_xform)(AEGP_LayerH layer, const A_Time* comp_time,
                                       A_Matrix4* transform);
    PF_Err (*get_layer_flags)(AEGP_LayerH layer, std::uint32_t* flags);
};

struct AEGP_CameraSuite2 {
    static constexpr const char* suite_name = "AEGP Camera Suite";
    static constexpr std::int32_t suite_version = 2;

    PF_Err (*get_camera_film_size)(AEGP_LayerH camera, std::int32_t* units, double* film_size);
    PF_Err (*get_camera_type)(AEGP_LayerH camera, std::int32_t* camera_type);
};

struct AEGP_CompSuite11 {
    static constexpr const char* suite_name = "AEGP Comp Suite";
    static constexpr std::int32_t suite_version = 11;

    PF_Err (*get_item_from_comp)(AEGP_CompH comp, AEGP_ItemH* item);
    PF_Err (*get_comp_flags)(AEGP_CompH comp, std::uint32_t* flags);
    // The shutter angle is in degrees.
    PF_Err (*get_comp_shutter_angle_phase)(AEGP_CompH comp, A_Ratio* angle, A_Ratio* phase);
};

struct AEGP_ItemSuite10 {
    static constexpr const char* suite_name = "AEGP Item Suite";
    static constexpr std::int32_t suite_version = 10;

    // Takes an item, not a composition: get_item_from_comp supplies the one for a composition.
    PF_Err (*get_item_pixel_aspect_ratio)(AEGP_ItemH item, A_Ratio* pixel_aspect);
};

struct AEGP_StreamSuite7 {
    static constexpr const char* suite_name = "AEGP Stream Suite";
    static constexpr std::int32_t suite_version = 7;

    PF_Err (*get_new_layer_stream)(AEGP_PluginID plugin, AEGP_LayerH layer, std::int32_t which,
                                   AEGP_StreamRefH* stream);
    // The stream of the effect's parameter at a host index.
    PF_Err (*get_new_effect_stream_by_index)(AEGP_PluginID plugin, AEGP_EffectRefH effect,
                                             std::int32_t param_index, AEGP_StreamRefH* stream);
    // A nonzero pre_expression asks for the value before expressions are applied, 0 for the value
    // after them. The time is read on the timeline named by time_mode.
    PF_Err (*get_new_stream_value)(AEGP_PluginID plugin, AEGP_StreamRefH stream,
                                   std::int32_t time_mode, const A_Time* time,
                                   std::uint8_t pre_expression, AEGP_StreamValue* value);
    // Each value obtained is disposed of once, before the stream it was read from.
    PF_Err (*dispose_stream_value)(AEGP_StreamValue* value);
    PF_Err (*dispose_stream)(AEGP_StreamRefH stream);
};

struct AEGP_DynamicStreamSuite2 {
    static constexpr const char* suite_name = "AEGP Dynamic Stream Suite";
    static constexpr std::int32_t suite_version = 2;

    PF_Err (*set_dynamic_stream_flag)(AEGP_StreamRefH stream, std::int32_t flag,
                                      std::uint8_t undoable, std::uint8_t set);
};

struct AEGP_LightSuite2 {
    static constexpr const char* suite_name = "AEGP Light Suite";
    static constexpr std::int32_t suite_version = 2;

    PF_Err (*get_light_type)(AEGP_LayerH light, std::int32_t* light_type);
};

struct AEGP_EffectSuite2 {
    static constexpr const char* suite_name = "AEGP Effect Suite";
    static constexpr std::int32_t suite_version = 2;

    PF_Err (*dispose_effect)(AEGP_EffectRefH effect);
};

struct AEGP_UtilitySuite10 {
    static constexpr const char* suite_name = "AEGP Utility Suite";
    static constexpr std::int32_t suite_version = 10;

    // Supplies the plugin id that the get_new_ calls of the stream and interface suites need, so
    // it has to run before them.
    PF_Err (*register_with_aegp)(void* global_refcon, const char* plugin_name,
                                 AEGP_PluginID* plugin_id);
};

struct PF_ParamUtilsSuite3 {
    static constexpr const char* suite_name = "PF Param Utils Suite";
    static constexpr std::int32_t suite_version = 3;

    // Takes a snapshot of one parameter over a span of time. Two snapshots compared below tell
    // whether it changed, without reading its values.
    PF_Err (*get_current_state)(PF_EffectRef effect, std::int32_t param_index, const A_Time* start,
                                const A_Time* duration, PF_State* state);
    PF_Err (*are_states_identical)(PF_EffectRef effect, const PF_State* first,
                                   const PF_State* second, std::uint8_t* identical);
};

// Drawing through the host, for controls the plug-in draws itself.
struct DRAWBOT_DrawRec;
struct DRAWBOT_SupplierRec;
struct DRAWBOT_SurfaceRec;
// Images share this type through DRAWBOT_ImageRef, so they go to release_object without a cast.
struct DRAWBOT_ObjectRec;
using DRAWBOT_DrawRef = DRAWBOT_DrawRec*;
using DRAWBOT_SupplierRef = DRAWBOT_SupplierRec*;
using DRAWBOT_SurfaceRef = DRAWBOT_SurfaceRec*;
using DRAWBOT_ObjectRef = DRAWBOT_ObjectRec*;
using DRAWBOT_ImageRef = DRAWBOT_ObjectRef;

struct DRAWBOT_PointF32 {
    float x;
    float y;
};

enum : std::int32_t {
    // Bytes lie in memory as blue, green, red, alpha, with colour not multiplied by alpha: opaque
    // red is 0, 0, 255, 255. PF_Pixel8 has the reverse order.
    DRAWBOT_PixelLayout_32BGRA_Straight = 3,
};

struct PF_EffectCustomUISuite1 {
    static constexpr const char* suite_name = "PF Effect Custom UI Suite";
    static constexpr std::int32_t suite_version = 1;

    // None when the context cannot be drawn now.
    PF_Err (*get_drawing_reference)(PF_ContextH context, DRAWBOT_DrawRef* drawing);
};

struct DRAWBOT_DrawSuite1 {
    static constexpr const char* suite_name = "DRAWBOT Draw Suite";
    static constexpr std::int32_t suite_version = 1;

    // Both references come from the same drawing reference; draw_image needs the two together.
    PF_Err (*get_supplier)(DRAWBOT_DrawRef drawing, DRAWBOT_SupplierRef* supplier);
    PF_Err (*get_surface)(DRAWBOT_DrawRef drawing, DRAWBOT_SurfaceRef* surface);
};

struct DRAWBOT_SupplierSuite1 {
    static constexpr const char* suite_name = "DRAWBOT Supplier Suite";
    static constexpr std::int32_t suite_version = 1;

    // The host copies the pixels; the image lives until it is released.
    PF_Err (*new_image_from_buffer)(DRAWBOT_SupplierRef supplier, std::int32_t width,
                                    std::int32_t height, std::int32_t row_bytes,
                                    std::int32_t pixel_layout, const void* data,
                                    DRAWBOT_ImageRef* image);
    // Called once for each image made, after its draw_image and also when that drawing failed.
    PF_Err (*release_object)(DRAWBOT_ObjectRef object);
};

struct DRAWBOT_SurfaceSuite1 {
    static constexpr const char* suite_name = "DRAWBOT Surface Suite";
    static constexpr std::int32_t suite_version = 1;

    PF_Err (*draw_image)(DRAWBOT_SurfaceRef surface, DRAWBOT_SupplierRef supplier,
                         DRAWBOT_ImageRef image, const DRAWBOT_PointF32* origin, float alpha);
};
