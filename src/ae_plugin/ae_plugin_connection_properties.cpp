// The settings of one motion-blur sample: parameters, lights and the map
// layers, which are uploaded only when the host reports a change.

#include <chrono>
#include <cstring>
#include <string>
#include <utility>

#include "ae_param_ids.h"
#include "ae_param_table.h"
#include "ae_params.h"
#include "ae_plugin_connection.h"
#include "aegp_suite_handler.h"
#include "euler_quaternion.h"
#include "qvsdk/utils/qv_exception.h"
#include "render_report.h"
#include "src/renderer/map_exception.h"
#include "src/sphere/sphere.h"

// What every map slot update of one sample shares.
struct MapSlotContext {
    AeData* data;
    AEGP_SuiteHandler& suites;
    // Starts as 0/1; ReadProperties converts the sample's time into it before the first slot
    // update.
    A_Time compTime;
};

namespace {

// What is done to a layer after loading. The slot remembers its mode, so a change of mode alone
// forces a reload.
enum : std::int32_t {
    MapPlain = 0,
    MapBumpToNormal = 1,
    MapEnvironmentToCube = 2,
};

// Positions in the instance's slots: each map has its own, and with it its own remembered state,
// size, mode and texture.
enum : std::size_t {
    SlotDiffuse = 0,
    SlotGlossiness = 1,
    SlotIllumination = 2,
    SlotBump = 3,
    SlotEnvironment = 4,
};

// Used when the composition has no light of its own.
light_properties KeyLight()
{
    light_properties light{};
    light.type = AEGP_LightType_PARALLEL;
    // The way to the origin is (10000, 10000, 0), about 14142 long; divided by that length it
    // gives the two 0.7071 components below.
    light.position = {{{-10000.0f, -10000.0f, 0.0f, 0.0f}}};
    // From the position towards the origin.
    light.direction = {{{0.70710677f, 0.70710677f, 0.0f, 0.0f}}};
    light.color = {{{1.0f, 1.0f, 1.0f, 1.0f}}};
    return light;
}

// An ambient light at a fifth of the key light's colour; its position and direction stay zero.
light_properties FillLight()
{
    light_properties light{};
    light.type = AEGP_LightType_AMBIENT;
    light.color = {{{0.2f, 0.2f, 0.2f, 0.2f}}};
    return light;
}

}  // namespace

// Checks the layer out, then compares the host's state, the size and the mode with what the slot
// remembers. If all agree, the kept texture is returned; otherwise it is unloaded and the layer
// loaded again, and converted if the mode asks for it. Returns 0 when the layer has no pixels or
// the load gives no texture. The sphere must exist, so Setup has to come first.
std::uint32_t AePluginConnection::UpdateMapSlot(MapSlotContext& context, std::uint32_t id,
                                                instance_map_slot& slot, std::int32_t mode)
{
    AeData* data = context.data;
    const PF_InData* in = data->inData;
    layer source{};
    CheckoutLayer(data, static_cast<std::int32_t>(id), source);

    // Without the host's state every sample reloads: correct, only slower.
    const PF_ParamUtilsSuite3* paramUtils = context.suites.Find<PF_ParamUtilsSuite3>();
    if (paramUtils && paramUtils->get_current_state && paramUtils->are_states_identical) {
        // A zero duration asks for the state at this one moment.
        const A_Time noDuration{0, context.compTime.scale};
        PF_State state{};
        paramUtils->get_current_state(in->effect_ref, AeParams::HostIndex(id), &context.compTime,
                                      &noDuration, &state);
        PF_State kept{};
        // The slot keeps the state as plain bytes, so they are copied into a PF_State for the host
        // to compare.
        std::memcpy(kept.bytes, slot.parameterState, sizeof kept.bytes);
        std::uint8_t identical = 0;
        paramUtils->are_states_identical(in->effect_ref, &state, &kept, &identical);
        // Stored before the outcome of the load is known. If that fails, the slot's texture is 0,
        // and the test below sends the next sample to load again.
        std::memcpy(slot.parameterState, state.bytes, sizeof slot.parameterState);
        // Each condition counts by itself: ticking the normal map option leaves the bump layer and
        // its size as they were, yet the mode changes and the texture must be made anew.
        if (identical && slot.texture && source.width == slot.width && source.height == slot.height &&
            mode == slot.mode)
            return slot.texture;
    }

    const auto start = std::chrono::steady_clock::now();
    RendererThread& renderer = sphere->GetRendererThread();
    // The new size is recorded even when there are no pixels, since ReadProperties takes the bump
    // map's size from the slot.
    slot.mode = mode;
    slot.width = source.width;
    slot.height = source.height;
    // The id is cleared right after the unload, so that no early return or exception below leaves
    // the slot naming a texture that is gone.
    renderer.UnloadLayer(slot.texture);
    slot.texture = 0;
    if (!source.pixels)
        return 0;

    try {
        slot.texture = renderer.LoadLayer(source);
        if (!slot.texture)
            return 0;
        if (mode != MapPlain) {
            // Until converted the slot holds nothing: a plain texture kept there
            // would pass for the conversion on the next frame.
            const std::uint32_t plain = std::exchange(slot.texture, 0);
            std::uint32_t converted = 0;
            try {
                converted = mode == MapBumpToNormal ? renderer.ConvertBumpToNormal(plain, {slot.width, slot.height})
                                                    : renderer.ConvertEnvToCubeMap(plain);
            } catch (...) {
                // The plain texture is no longer in the slot, so it has to be freed here as well
                // as after a successful conversion. The rethrow lets the outer handler add the
                // map's name.
                renderer.UnloadLayer(plain);
                throw;
            }
            renderer.UnloadLayer(plain);
            slot.texture = converted;
        }
    } catch (const map_exception& failure) {
        // The renderer stands; the frame fails with the map's name.
        throw qv_exception(std::string(ParamName(id)) + ": " + failure.what());
    }
    // Reached only after a completed load: reused and empty slots have returned already. The time
    // covers unloading, loading and conversion, but not the checkout.
    ReportLayerLoad(id, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                            .count());
    return slot.texture;
}

// Gathers everything one sample needs at the current time. The map slots in the instance are
// updated along the way, so the next call can reuse their textures.
sphere_properties AePluginConnection::ReadProperties(AeData* data, ae_instance_properties& instance)
{
    const PF_InData* in = data->inData;
    sphere_properties p{};
    AeParams params(data);
    AEGP_SuiteHandler suites(in->basic_suite);

    p.lights = GetLights(data);
    // GetLights leaves out lights that are switched off or outside their time span, so a
    // composition holding only such lights gets the default pair too.
    if (p.lights.empty() && params.ReadCheck(ParamUseDefaultLights)) {
        p.lights.push_back(KeyLight());
        p.lights.push_back(FillLight());
    }

    MapSlotContext context{data, suites, {0, 1}};
    suites.Get<AEGP_PFInterfaceSuite1>().convert_effect_to_comp_time(
        in->effect_ref, in->current_time, in->time_scale, &context.compTime);

    material_properties& m = p.material;
    // Read ahead of the maps because it decides how the bump layer is loaded: a normal map is used
    // as it is, a height map is converted to normals first.
    const bool useNormalMap = params.ReadCheck(ParamUseNormalMap);
    m.diffuseTexture = UpdateMapSlot(context, ParamDiffuseLayer, instance.slots[SlotDiffuse], MapPlain);
    m.glossinessTexture =
        UpdateMapSlot(context, ParamGlossinessLayer, instance.slots[SlotGlossiness], MapPlain);
    m.illuminationTexture =
        UpdateMapSlot(context, ParamIlluminationLayer, instance.slots[SlotIllumination], MapPlain);
    m.bumpTexture = UpdateMapSlot(context, ParamBumpLayer, instance.slots[SlotBump],
                                  useNormalMap ? MapPlain : MapBumpToNormal);
    m.environmentTexture = UpdateMapSlot(context, ParamEnvironmentLayer,
                                         instance.slots[SlotEnvironment], MapEnvironmentToCube);
    // Must follow the bump slot's update, which sets this size.
    m.bumpMapSize = {instance.slots[SlotBump].width, instance.slots[SlotBump].height};

    p.objectType = params.ReadOption(ParamObjectType);
    m.hemisphere = p.objectType == ObjectHemisphere;
    m.surfaceMode = params.ReadOption(ParamSurface);
    m.unlitOnly = params.ReadCheck(ParamUnlitOnly);

    m.diffuseBlend = params.ReadFloat(ParamDiffuseBlend);
    m.edgeFeather = params.ReadFloat(ParamEdgeFeather);
    m.edgeShrink = params.ReadFloat(ParamEdgeShrink);
    m.diffuseGamma = params.ReadFloat(ParamDiffuseGamma);
    m.glossinessGamma = params.ReadFloat(ParamGlossinessGamma);
    m.illuminationGamma = params.ReadFloat(ParamIlluminationGamma);
    m.environmentGamma = params.ReadFloat(ParamEnvironmentGamma);
    m.diffuseBrightness = params.ReadFloat(ParamDiffuseBrightness);
    m.glossinessBrightness = params.ReadFloat(ParamGlossinessBrightness);
    m.illuminationBrightness = params.ReadFloat(ParamIlluminationBrightness);
    m.environmentBrightness = params.ReadFloat(ParamEnvironmentBrightness);
    m.bumpIntensity = params.ReadFloat(ParamBumpIntensity);
    m.bumpFalloff = params.ReadFloat(ParamBumpFalloff);
    m.bumpIsHeightMap = !useNormalMap;
    // Flipping applies to a supplied normal map only; with a height map the option is ignored.
    m.flipNormalChannels = useNormalMap && params.ReadCheck(ParamFlipNormalChannels);
    m.fresnel = params.ReadFloat(ParamFresnel);
    m.fresnelBias = params.ReadFloat(ParamFresnelBias);
    m.shadowLight = params.ReadFloat(ParamShadowLight);
    m.shadowLightContrast = params.ReadFloat(ParamShadowLightContrast);
    m.shadowLightExpansion = params.ReadFloat(ParamShadowLightExpansion);
    m.bumpInfluence = params.ReadFloat(ParamBumpInfluence);

    m.modelColor = params.ReadColor(ParamColor);
    // Opacity takes the fourth component, so it has to be set after the colour, whose assignment
    // would overwrite it.
    m.modelColor.w = params.ReadFloat(ParamOpacity);
    const float illumination = params.ReadFloat(ParamIllumination);
    m.illuminationColor = params.ReadColor(ParamIlluminationColor);
    // The strength scales all four components: 0.5 turns a red of 0.8 into 0.4.
    for (float* component : {&m.illuminationColor.x, &m.illuminationColor.y, &m.illuminationColor.z,
                             &m.illuminationColor.w})
        *component *= illumination;

    m.reflectivity = params.ReadFloat(ParamReflectivity);
    m.ambient = params.ReadFloat(ParamAmbient);
    m.diffuse = params.ReadFloat(ParamDiffuse);
    m.glossiness = params.ReadFloat(ParamGlossiness);
    m.specular = params.ReadFloat(ParamSpecular);
    // Turns the environment separately from the object, whose own rotation is set below.
    m.environmentRotation = EulerQuaternion(params.ReadAngle(ParamEnvRotationX),
                                            params.ReadAngle(ParamEnvRotationY),
                                            params.ReadAngle(ParamEnvRotationZ));

    m.uvType = params.ReadOption(ParamUvType);
    m.uvMode = params.ReadOption(ParamUvMode);
    m.uvRepeat = {params.ReadFloat(ParamUvRepeatX), params.ReadFloat(ParamUvRepeatY)};
    m.uvOffset = {params.ReadFloat(ParamUvOffsetX), params.ReadFloat(ParamUvOffsetY)};
    m.uvFeathering = params.ReadFloat(ParamBoxUvFeathering);
    m.uvRotation = params.ReadAngle(ParamUvRotation);

    p.rotation = EulerQuaternion(params.ReadAngle(ParamRotationX), params.ReadAngle(ParamRotationY),
                                 params.ReadAngle(ParamRotationZ));
    // The point arrives in downsampled layer pixels, each axis by its own
    // factor (depth like x); world x is in square pixels.
    const float pixelAspect = static_cast<float>(in->pixel_aspect_ratio.num) /
                              static_cast<float>(in->pixel_aspect_ratio.den);
    const float scaleX = frameData.scaleX;
    const float scaleY = frameData.scaleY;
    const qvsdk::vec4 position = params.ReadPoint3D(ParamPosition);
    // With a pixel aspect of 2 and both scales at 2, a point at (100, 50, 10) lands at (400, 100,
    // 20): only x takes the aspect.
    p.position = {{{position.x * pixelAspect * scaleX, position.y * scaleY, position.z * scaleX, 0.0f}}};
    p.radius = params.ReadFloat(ParamRadius);
    // Stored as the reciprocal, so a gamma of 2 becomes 0.5.
    p.inverseGamma = 1.0f / params.ReadFloat(ParamGamma);
    return p;
}
