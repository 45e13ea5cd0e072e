// The composition's camera and lights as the renderer takes them. The host's
// axes are composition pixels with y down and z into the screen; the
// renderer's are the same with z negated.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ae_plugin.h"
#include "aegp_suite_handler.h"
#include "layer_stream_reader.h"
#include "time_ticks.h"

namespace {

constexpr double defaultFilmSize = 102.0472;
// The near and far planes of a light's shadow view.
constexpr float lightNear = 50.0f;
constexpr float lightFar = 10000.0f;

// The host's row-vector matrix read in the same element order: the
// column-major matrix of the same transform.
qvsdk::mat4 ToMat4(const A_Matrix4& matrix)
{
    qvsdk::mat4 result;
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column)
            result[4 * row + column] = static_cast<float>(matrix.mat[row][column]);
    }
    return result;
}

// Into the renderer's axes: the z output negated.
void NegateZRow(qvsdk::mat4& matrix)
{
    for (int column = 0; column < 4; ++column)
        matrix[4 * column + 2] = -matrix[4 * column + 2];
}

float Ratio(std::int32_t num, std::uint32_t den)
{
    // A ratio the host cannot have meant reads as square.
    if (num <= 0 || den == 0)
        return 1.0f;
    return static_cast<float>(num) / static_cast<float>(den);
}

float CompPixelAspect(AEGP_SuiteHandler& suites, AEGP_CompH comp)
{
    AEGP_ItemH item = nullptr;
    suites.Get<AEGP_CompSuite11>().get_item_from_comp(comp, &item);
    A_Ratio aspect{1, 1};
    suites.Get<AEGP_ItemSuite10>().get_item_pixel_aspect_ratio(item, &aspect);
    return Ratio(aspect.num, aspect.den);
}

// A host time in the input record's time scale, computed in floats.
std::int32_t InTimeScale(const A_Time& time, std::uint32_t timeScale)
{
    return TruncTicks(static_cast<float>(time.value) *
                      (static_cast<float>(timeScale) / static_cast<float>(time.scale)));
}

qvsdk::mat4 Projection(bool orthographic, float left, float right, float bottom, float top,
                       float nearPlane, float farPlane, float imagePlaneDistance)
{
    qvsdk::mat4 p{};
    if (orthographic) {
        p[0] = 2.0f / (right - left);
        p[5] = 2.0f / (top - bottom);
        p[10] = -2.0f / (farPlane - nearPlane);
        p[12] = -(right + left) / (right - left);
        p[13] = -(top + bottom) / (top - bottom);
        p[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
        p[15] = 1.0f;
        return p;
    }
    // The rectangle lies on the image plane; the frustum takes it to the near plane.
    const float toNear = nearPlane / imagePlaneDistance;
    left *= toNear;
    right *= toNear;
    bottom *= toNear;
    top *= toNear;
    p[0] = 2.0f * nearPlane / (right - left);
    p[5] = 2.0f * nearPlane / (top - bottom);
    p[8] = (right + left) / (right - left);
    p[9] = (top + bottom) / (top - bottom);
    p[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    p[11] = -1.0f;
    p[14] = -2.0f * farPlane * nearPlane / (farPlane - nearPlane);
    return p;
}

// The view and projection a light would cast shadows with.
void SetShadowView(light_properties& light, const A_Matrix4& toWorld)
{
    constexpr float depth = -(lightFar + lightNear) / (lightFar - lightNear);
    constexpr float offset = -2.0f * lightFar * lightNear / (lightFar - lightNear);
    qvsdk::mat4& p = light.projectionMatrix;
    p = qvsdk::mat4{};

    if (light.type == AEGP_LightType_PARALLEL || light.type == AEGP_LightType_SPOT) {
        light.viewMatrix = qvsdk::inverse(ToMat4(toWorld));
        NegateZRow(light.viewMatrix);
        if (light.type == AEGP_LightType_SPOT) {
            const float f = 100.0f / (std::tan(light.coneAngle * 0.0174533f * 0.5f) * 50.0f * 2.0f);
            p[0] = p[5] = f;
            p[10] = depth;
            p[11] = -1.0f;
            p[14] = offset;
        } else {
            // Orthographic over 1024 pixels square.
            p[0] = p[5] = 1.0f / 512.0f;
            p[10] = -2.0f / (lightFar - lightNear);
            p[14] = depth;
            p[15] = 1.0f;
        }
        return;
    }

    light.viewMatrix = qvsdk::mat4{};
    for (int i = 0; i < 4; ++i)
        light.viewMatrix[5 * i] = 1.0f;
    light.viewMatrix[12] = light.position.x;
    light.viewMatrix[13] = light.position.y;
    light.viewMatrix[14] = light.position.z;
    if (light.type == AEGP_LightType_POINT) {
        // A 90-degree view, one face of a cube.
        p[0] = p[5] = 1.0f;
        p[10] = depth;
        p[11] = -1.0f;
        p[14] = offset;
    }
}

}  // namespace

render_properties AePlugin::GetCamera(AeData* data, float nearPlane, float farPlane)
{
    const PF_InData* in = data->inData;
    AEGP_SuiteHandler suites(in->basic_suite);
    const AEGP_PFInterfaceSuite1& effectSuite = suites.Get<AEGP_PFInterfaceSuite1>();
    const AEGP_LayerSuite11& layerSuite = suites.Get<AEGP_LayerSuite11>();

    render_properties camera{};

    AEGP_LayerH effectLayer = nullptr;
    effectSuite.get_effect_layer(in->effect_ref, &effectLayer);
    AEGP_CompH comp = nullptr;
    layerSuite.get_layer_parent_comp(effectLayer, &comp);
    A_Time t{0, 1};
    effectSuite.convert_effect_to_comp_time(in->effect_ref, std::max(in->current_time, 0),
                                            in->time_scale, &t);

    // The host gives a matrix and an image plane also without a camera layer.
    AEGP_LayerH cameraLayer = nullptr;
    effectSuite.get_effect_camera(in->effect_ref, &t, &cameraLayer);
    A_Matrix4 cameraMatrix{};
    double planeDistance = 0.0;
    std::int16_t planeWidth = 0;
    std::int16_t planeHeight = 0;
    effectSuite.get_effect_camera_matrix(in->effect_ref, &t, &cameraMatrix, &planeDistance, &planeWidth,
                                         &planeHeight);
    camera.imagePlaneDistance = static_cast<float>(planeDistance);

    double filmSize = defaultFilmSize;
    std::int32_t filmUnits = AEGP_FilmSizeUnits_HORIZONTAL;
    std::int32_t cameraType = AEGP_CameraType_PERSPECTIVE;
    if (cameraLayer) {
        const AEGP_CameraSuite2& cameraSuite = suites.Get<AEGP_CameraSuite2>();
        cameraSuite.get_camera_film_size(cameraLayer, &filmUnits, &filmSize);
        cameraSuite.get_camera_type(cameraLayer, &cameraType);
    }

    // World x is in square pixels (positions are scaled by the pixel aspect);
    // the host's camera lives in composition pixels.
    const float compAspect = CompPixelAspect(suites, comp);
    camera.viewMatrix = qvsdk::inverse(ToMat4(cameraMatrix));
    for (int row = 0; row < 4; ++row)
        camera.viewMatrix[row] *= 1.0f / compAspect;
    NegateZRow(camera.viewMatrix);

    // The host gives the image plane in composition pixels whether or not a
    // camera layer is there, and the view matrix has brought world x back to
    // those pixels: scaling a camera layer's plane by the pixel aspect would
    // put the centre of the view off the centre of the frame.
    camera.viewWidth =
        planeWidth * Ratio(in->pixel_aspect_ratio.num, in->pixel_aspect_ratio.den) / compAspect;
    camera.viewHeight = planeHeight;
    camera.orthographic = cameraType == AEGP_CameraType_ORTHOGRAPHIC;

    // The output rectangle in composition pixels, each axis by its own
    // downsample factor.
    const float sx = frameData.scaleX;
    const float sy = frameData.scaleY;
    const float w = camera.viewWidth;
    const float h = camera.viewHeight;
    const float left = frameData.originX * sx - w / 2.0f;
    const float right = (frameData.output.width + frameData.originX) * sx - w / 2.0f;
    const float bottom = frameData.originY * sy - h / 2.0f;
    const float top = (frameData.output.height + frameData.originY) * sy - h / 2.0f;
    camera.projectionMatrix = Projection(camera.orthographic, left, right, bottom, top, nearPlane,
                                         farPlane, camera.imagePlaneDistance);

    // Where the view matrix puts the camera in the world: its x in square
    // pixels, as the shading's surface points are.
    camera.eyePosition = {{{static_cast<float>(cameraMatrix.mat[3][0] * compAspect),
                            static_cast<float>(cameraMatrix.mat[3][1]),
                            static_cast<float>(cameraMatrix.mat[3][2]), 0.0f}}};

    camera.filmSize = static_cast<float>(defaultFilmSize);
    camera.focusDistance = 1.0f;
    camera.focalLength = 1.0f;
    if (cameraLayer) {
        const LayerStreamReader streams(suites, pluginId, t);
        const double zoom = streams.ReadNumber(cameraLayer, AEGP_LayerStream_ZOOM);
        camera.depthOfField = streams.ReadNumber(cameraLayer, AEGP_LayerStream_DEPTH_OF_FIELD) != 0.0;
        camera.blurLevel =
            camera.depthOfField
                ? static_cast<float>(streams.ReadNumber(cameraLayer, AEGP_LayerStream_BLUR_LEVEL) * 0.01)
                : 0.0f;
        camera.aperture = static_cast<float>(streams.ReadNumber(cameraLayer, AEGP_LayerStream_APERTURE));
        camera.focusDistance =
            static_cast<float>(streams.ReadNumber(cameraLayer, AEGP_LayerStream_FOCUS_DISTANCE));
        if (filmUnits == AEGP_FilmSizeUnits_VERTICAL)
            filmSize = filmSize * w / h;
        else if (filmUnits == AEGP_FilmSizeUnits_DIAGONAL)
            filmSize = filmSize * w / std::sqrt(double(w) * w + double(h) * h);
        camera.filmSize = static_cast<float>(filmSize);
        camera.focalLength = static_cast<float>(zoom * filmSize / w);
    }
    return camera;
}

std::vector<light_properties> AePlugin::GetLights(AeData* data)
{
    const PF_InData* in = data->inData;
    AEGP_SuiteHandler suites(in->basic_suite);
    const AEGP_PFInterfaceSuite1& effectSuite = suites.Get<AEGP_PFInterfaceSuite1>();
    const AEGP_LayerSuite11& layerSuite = suites.Get<AEGP_LayerSuite11>();

    const float aspect = Ratio(in->pixel_aspect_ratio.num, in->pixel_aspect_ratio.den);
    A_Time t{0, 1};
    effectSuite.convert_effect_to_comp_time(in->effect_ref, in->current_time, in->time_scale, &t);
    AEGP_LayerH effectLayer = nullptr;
    effectSuite.get_effect_layer(in->effect_ref, &effectLayer);
    AEGP_CompH comp = nullptr;
    layerSuite.get_layer_parent_comp(effectLayer, &comp);
    std::int32_t layerCount = 0;
    layerSuite.get_comp_num_layers(comp, &layerCount);
    const LayerStreamReader streams(suites, pluginId, t);

    // In and out points are composition times: they are compared with the
    // composition time of this sample, not the effect layer's own time.
    const std::int32_t now = InTimeScale(t, in->time_scale);

    std::vector<light_properties> lights;
    for (std::int32_t index = 0; index < layerCount; ++index) {
        AEGP_LayerH layer = nullptr;
        std::int32_t objectType = AEGP_ObjectType_AV;
        if (layerSuite.get_comp_layer_by_index(comp, index, &layer) != PF_Err_NONE || !layer ||
            layerSuite.get_layer_object_type(layer, &objectType) != PF_Err_NONE ||
            objectType != AEGP_ObjectType_LIGHT)
            continue;

        A_Time inPoint{0, 1};
        A_Time duration{0, 1};
        layerSuite.get_layer_in_point(layer, AEGP_LTimeMode_CompTime, &inPoint);
        layerSuite.get_layer_duration(layer, AEGP_LTimeMode_CompTime, &duration);
        if (inPoint.scale == 0 || duration.scale == 0)
            continue;
        const std::int32_t start = InTimeScale(inPoint, in->time_scale);
        const std::int64_t end = std::int64_t{start} + InTimeScale(duration, in->time_scale);
        if (now < start || now >= end)
            continue;
        std::uint8_t videoOn = 0;
        layerSuite.is_video_active(layer, &videoOn);
        if (!videoOn)
            continue;

        light_properties light{};
        // Asked for only once a light shines.
        suites.Get<AEGP_LightSuite2>().get_light_type(layer, &light.type);
        layerSuite.get_layer_id(layer, &light.layerId);
        A_Matrix4 toWorld{};
        layerSuite.get_layer_to_world_xform(layer, &t, &toWorld);
        light.position = {{{static_cast<float>(toWorld.mat[3][0] * aspect),
                            static_cast<float>(toWorld.mat[3][1]),
                            static_cast<float>(toWorld.mat[3][2]), 0.0f}}};

        const AEGP_ColorVal color = streams.Read(layer, AEGP_LayerStream_COLOR).color;
        const double intensity = streams.ReadNumber(layer, AEGP_LayerStream_INTENSITY) * 0.01;
        light.color = {{{static_cast<float>(std::max(color.red * intensity, 0.0)),
                         static_cast<float>(std::max(color.green * intensity, 0.0)),
                         static_cast<float>(std::max(color.blue * intensity, 0.0)), 1.0f}}};
        light.falloff = static_cast<float>(streams.ReadNumber(layer, AEGP_LayerStream_LIGHT_FALLOFF));

        if (light.type == AEGP_LightType_SPOT) {
            light.coneFeather =
                static_cast<float>(streams.ReadNumber(layer, AEGP_LayerStream_CONE_FEATHER) * 0.01);
            light.coneAngle = static_cast<float>(streams.ReadNumber(layer, AEGP_LayerStream_CONE_ANGLE));
        }
        if (light.type == AEGP_LightType_PARALLEL || light.type == AEGP_LightType_SPOT) {
            light.castsShadows = streams.ReadNumber(layer, AEGP_LayerStream_CASTS_SHADOWS) != 0.0;
            // The light's z axis: where it shines.
            light.direction = {{{static_cast<float>(toWorld.mat[2][0]),
                                 static_cast<float>(toWorld.mat[2][1]),
                                 static_cast<float>(toWorld.mat[2][2]), 0.0f}}};
        }
        SetShadowView(light, toWorld);
        lights.push_back(light);
    }
    return lights;
}
