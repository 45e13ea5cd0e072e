// The frame render loop: motion-blur samples drawn on the render thread and
// averaged into the host's output buffer.

#include <algorithm>
#include <array>
#include <chrono>

#include "ae_param_ids.h"
#include "ae_param_table.h"
#include "ae_params.h"
#include "ae_smart_render.h"
#include "ae_plugin_connection.h"
#include "aegp_suite_handler.h"
#include "frame_maps.h"
#include "host_handle_lock.h"
#include "instance_record.h"
#include "render_report.h"
#include "render_stages_suite.h"
#include "src/sphere/sphere.h"
#include "time_ticks.h"

namespace {

constexpr float cameraNear = 0.01f;
constexpr float cameraFar = 500000.0f;
// The valid range of Motion Blur Samples.
constexpr unsigned maxSamples = 200;

using Clock = std::chrono::steady_clock;

// Elapsed time as fractional milliseconds. The steady clock keeps system clock changes from
// bending a measurement.
double Milliseconds(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The input record's time moves for each sample; whatever happens, the frame's
// own time is put back.
class CurrentTimeRestore {
public:
    // Takes its snapshot on construction, so it must be made before the first sample moves the
    // time. The record is only pointed at and has to outlive this object.
    explicit CurrentTimeRestore(PF_InData* in) : in(in), frameTime(in->current_time) {}
    ~CurrentTimeRestore() { in->current_time = frameTime; }

    CurrentTimeRestore(const CurrentTimeRestore&) = delete;
    CurrentTimeRestore& operator=(const CurrentTimeRestore&) = delete;

    // The fixed base for sample offsets. Adding each offset to this rather than to the moving time
    // keeps the offsets from piling up.
    std::int32_t FrameTime() const { return frameTime; }

private:
    PF_InData* in;
    std::int32_t frameTime;
};

}  // namespace

// Gives the sample count and the open shutter as a fraction of a frame. The composition's shutter
// is computed first, and the effect's own angle replaces it only when the parameter forces blur
// on. With one sample the shutter has no effect, since the only offset is zero.
void AePluginConnection::GetMotionBlur(AeData* data, unsigned& samples, float& shutter)
{
    const PF_InData* in = data->inData;
    AEGP_SuiteHandler suites(in->basic_suite);
    const AEGP_LayerSuite11& layerSuite = suites.Get<AEGP_LayerSuite11>();
    const AEGP_CompSuite11& compSuite = suites.Get<AEGP_CompSuite11>();

    AEGP_LayerH layer = nullptr;
    suites.Get<AEGP_PFInterfaceSuite1>().get_effect_layer(in->effect_ref, &layer);
    AEGP_CompH comp = nullptr;
    layerSuite.get_layer_parent_comp(layer, &comp);
    std::uint32_t layerFlags = 0;
    layerSuite.get_layer_flags(layer, &layerFlags);
    std::uint32_t compFlags = 0;
    compSuite.get_comp_flags(comp, &compFlags);
    A_Ratio angle{0, 1};
    A_Ratio phase{0, 1};
    compSuite.get_comp_shutter_angle_phase(comp, &angle, &phase);

    // Both the layer switch and the composition switch must be set. This counts only when the
    // parameter is neither forced on nor off.
    const bool switchesOn =
        (layerFlags & AEGP_LayerFlag_MOTION_BLUR) && (compFlags & AEGP_CompFlag_ENABLE_MOTION_BLUR);
    // A 180/1 degree angle gives 0.5, half a frame. A zero denominator, which is also the initial
    // value's guard against division, gives a closed shutter.
    shutter = angle.den ? static_cast<float>(angle.num) / static_cast<float>(angle.den) / 360.0f : 0.0f;

    AeParams params(data);
    const std::int32_t mode = params.ReadOption(ParamMotionBlur);
    if (mode == MotionBlurOn || (mode != MotionBlurOff && switchesOn)) {
        // At least one sample, and no more than the parameter allows.
        const float count = params.ReadFloat(ParamMotionBlurSamples) + 0.5f;
        // The added half makes the truncating cast round to nearest: 15.6 becomes 16.1, then 16.
        // Clamping before the cast keeps negative values from reaching the unsigned conversion.
        samples = static_cast<unsigned>(std::clamp(count, 1.0f, static_cast<float>(maxSamples)));
        if (mode == MotionBlurOn)
            shutter = params.ReadFloat(ParamShutterAngle) / 360.0f;
    } else {
        samples = 1;
    }
}

// Draws one frame in a fixed order: lock the map record, upload the inputs, accumulate the
// samples, then write the output. The caller must already have filled frameData with the
// checked-out buffers.
void AePluginConnection::Render(AeData* data)
{
    if (!sphere) {
        data->error = PF_Err_RENDER_UNAVAILABLE;
        return;
    }
    const Clock::time_point start = Clock::now();
    {
        PF_InData* in = data->inData;

        // Unlocked on every way out.
        HostHandleLock lock(in->utils, in->sequence_data);
        ae_instance_properties* instance = InstanceRecord(lock);
        // Without a record the frame caches its maps in one of its own, released
        // when the frame ends.
        FrameMaps frameOnly([this](std::uint32_t texture) { sphere->GetRendererThread().UnloadLayer(texture); });
        // From here on the frame uses one pointer, whichever record it got. Both candidates
        // outlive the drawing: the lock and frameOnly last to the end of this block.
        if (!instance)
            instance = &frameOnly.record;

        unsigned samples = 1;
        float shutter = 0.5f;
        GetMotionBlur(data, samples, shutter);
        // Starts at one because its reciprocal is the weight of the sample being drawn. It must be
        // reset for each frame.
        sampleCounter = 1.0f;

        const unsigned multisamples = MultisampleCount(AeParams(data).ReadOption(ParamMultisampling));
        ReportFrameStart(samples, multisamples);
        sphere->InputRender(multisamples, frameData, instance);
        ReportRenderTime("Input Render", Milliseconds(start));

        const Clock::time_point loopStart = Clock::now();
        {
            // This inner scope ends before the output is written, so the steps after the loop see
            // the frame's own time again.
            CurrentTimeRestore time(in);
            for (unsigned i = 0; i < samples; ++i) {
                // With 4 samples and a shutter of 0.5 the fractions are 0, 0.125, 0.25 and 0.375.
                // The first sample sits on the frame time and the shutter's end is not sampled.
                const float fraction = static_cast<float>(i) * shutter / static_cast<float>(samples);
                in->current_time =
                    AddTicks(time.FrameTime(), TruncTicks(static_cast<float>(in->local_time_step) * fraction));

                render_properties camera = GetCamera(data, cameraNear, cameraFar);
                // Ticks divided by ticks per second give seconds, taken from the moved time so
                // that it matches this sample.
                camera.time = static_cast<float>(in->current_time) / static_cast<float>(in->time_scale);
                sphere->UpdateRenderProperties(camera);

                const sphere_properties properties = ReadProperties(data, *instance);
                sphere->UpdateProperties(properties);
                sphere->PreRender();
                ReportSample(in->current_time, 1.0f / sampleCounter, camera, properties);
                // The weights 1, 1/2, 1/3 and so on form a running average: blending sample n in
                // at 1/n leaves every sample so far with an equal share.
                sphere->Render(1.0f / sampleCounter);
                sampleCounter += 1.0f;
            }
        }
        ReportRenderTime("Render", Milliseconds(loopStart));

        sphere->OutputRender();
        ReportTexturesHeld(sphere->GetRendererThread());
        if (stagesWanted)
            ReportStages(data);
        // Released explicitly so that a failure here still fails the frame; the destructor would
        // only log it.
        frameOnly.Release();
    }
    // The whole of it, the sequence data unlocked.
    ReportRenderTime("Full Render", Milliseconds(start));
}

void AePluginConnection::ReportStages(AeData* data)
{
    AEGP_SuiteHandler suites(data->inData->basic_suite);
    const QV_RenderStagesSuite1* suite = suites.Find<QV_RenderStagesSuite1>();
    // The suite is optional: without it the frame's timings are simply not passed on.
    if (!suite)
        return;
    const RenderStageTimes times = sphere->StageTimes();
    std::array<const char*, RenderStageCount> names{};
    std::array<double, RenderStageCount> milliseconds{};
    for (std::size_t i = 0; i < RenderStageCount; ++i) {
        const auto stage = static_cast<render_stage>(i);
        names[i] = RenderStageTimes::Name(stage);
        milliseconds[i] = times.Milliseconds(stage);
    }
    // The names and times are parallel arrays indexed by stage. Both are locals, so the receiver
    // may not keep the pointers after the call.
    suite->report_stages(static_cast<std::int32_t>(RenderStageCount), names.data(), milliseconds.data());
}

void AePluginConnection::PreRender(AeData* data)
{
    // An offset of zero makes each checkout id equal to its parameter id.
    for (std::uint32_t id : {ParamDiffuseLayer, ParamGlossinessLayer, ParamIlluminationLayer,
                             ParamEnvironmentLayer, ParamBumpLayer})
        PreCheckoutLayer(data, id, 0);
    // The output covers the result rectangle: its targets are made on the
    // render thread while the host makes the layers this frame checks out.
    const PF_LRect& result = static_cast<PF_PreRenderExtra*>(data->extra)->output->result_rect;
    // Reads the rectangle that SmartPreRender has already merged. An empty one needs no targets.
    if (sphere && result.right > result.left && result.bottom > result.top) {
        // Derived exactly as in Render, so that the prepared targets and the drawn frame agree on
        // the count.
        const unsigned multisamples = MultisampleCount(AeParams(data).ReadOption(ParamMultisampling));
        sphere->PrepareFrame({result.right - result.left, result.bottom - result.top}, multisamples);
    }
}
