/*
 * Registers the effect's parameters and hides the ones that have no use under the current
 * settings. UpdateParams takes one effect reference from the host and passes it to
 * HasLayerSelected, which reads a layer parameter's stream, and to HideParam, which sets the
 * hidden flag on a parameter's stream. Both helpers turn parameter ids into host indices and give
 * back each stream they take.
 */
#include <cstdint>
#include <initializer_list>

#include "ae_param_ids.h"
#include "ae_param_table.h"
#include "ae_params.h"
#include "ae_plugin_connection.h"
#include "aegp_suite_handler.h"
#include "qvsdk/utils/scope_guard.h"

namespace {

// A map layer and the parameters that only matter while a layer is chosen.
struct MapCompanions {
    std::uint32_t layer;
    // Only a view of the ids: their array lasts as long as the object it initializes, here the
    // static table in UpdateParams.
    std::initializer_list<std::uint32_t> companions;
};

}  // namespace

void AePluginConnection::SetupParams(AeData* data)
{
    AeParams params(data);
    RegisterParamTable(params);
}

void AePluginConnection::UpdateParams(AeData* data)
{
    AEGP_SuiteHandler suites(data->inData->basic_suite);
    AeParams params(data);

    // Taken before the reference exists, so that it can always be given back.
    const AEGP_EffectSuite2& effectSuite = suites.Get<AEGP_EffectSuite2>();
    AEGP_EffectRefH effect = nullptr;
    suites.Get<AEGP_PFInterfaceSuite1>().get_new_effect_for_effect(
        pluginId, data->inData->effect_ref, &effect);
    // Gives the reference back on every way out of the function, an exception included.
    qvsdk::scope_guard disposeEffect([&] { effectSuite.dispose_effect(effect); });

    // The shutter angle shows only while the motion blur option is exactly MotionBlurOn.
    HideParam(suites, effect, ParamShutterAngle, params.ReadOption(ParamMotionBlur) != MotionBlurOn);

    // The environment layer's parameters are never hidden.
    static const MapCompanions maps[] = {
        {ParamDiffuseLayer, {ParamDiffuseGamma, ParamDiffuseBrightness, ParamDiffuseBlend}},
        {ParamGlossinessLayer, {ParamGlossinessGamma, ParamGlossinessBrightness}},
        {ParamIlluminationLayer, {ParamIlluminationGamma, ParamIlluminationBrightness}},
        {ParamBumpLayer,
         {ParamBumpIntensity, ParamUseNormalMap, ParamFlipNormalChannels, ParamBumpFalloff}},
    };
    for (const MapCompanions& map : maps) {
        // Asked once for each map, and the answer then goes for all its companions.
        const bool hide = !HasLayerSelected(data, suites, effect, map.layer);
        for (std::uint32_t id : map.companions)
            HideParam(suites, effect, id, hide);
    }
}

void AePluginConnection::HideParam(AEGP_SuiteHandler& suites, AEGP_EffectRefH effect,
                                   std::uint32_t id, bool hide)
{
    const AEGP_StreamSuite7& streamSuite = suites.Get<AEGP_StreamSuite7>();
    const AEGP_DynamicStreamSuite2& dynamicSuite = suites.Get<AEGP_DynamicStreamSuite2>();

    AEGP_StreamRefH stream = nullptr;
    streamSuite.get_new_effect_stream_by_index(pluginId, effect, AeParams::HostIndex(id), &stream);
    // The false says that the change is not undoable, so hiding a parameter adds no undo step.
    dynamicSuite.set_dynamic_stream_flag(stream, AEGP_DynStreamFlag_HIDDEN, false, hide);
    streamSuite.dispose_stream(stream);
}

bool AePluginConnection::HasLayerSelected(AeData* data, AEGP_SuiteHandler& suites,
                                          AEGP_EffectRefH effect, std::uint32_t id)
{
    const PF_InData* in = data->inData;
    const AEGP_StreamSuite7& streamSuite = suites.Get<AEGP_StreamSuite7>();

    // The stream is read in composition time below, so the effect's own time has to be converted
    // first.
    A_Time compTime{0, 1};
    suites.Get<AEGP_PFInterfaceSuite1>().convert_effect_to_comp_time(
        in->effect_ref, in->current_time, in->time_scale, &compTime);

    AEGP_StreamRefH stream = nullptr;
    streamSuite.get_new_effect_stream_by_index(pluginId, effect, AeParams::HostIndex(id), &stream);

    AEGP_StreamValue value{};
    streamSuite.get_new_stream_value(pluginId, stream, AEGP_LTimeMode_CompTime, &compTime, false,
                                     &value);
    // A layer id of 0 means that no layer is chosen. The answer is taken before the value is
    // disposed of.
    const bool selected = value.val.layer_id != 0;
    streamSuite.dispose_stream_value(&value);
    streamSuite.dispose_stream(stream);
    return selected;
}
