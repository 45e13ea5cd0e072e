// The sample loop: how many samples a frame draws, at which times and with
// which weights, and the multisample count it asks the renderer for.

#include <cstdint>
#include <vector>

#include "frame_fixture.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

class MotionBlurTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // A local time step of 1000 ticks.
        host->Comp().timeScale = 30000;
        host->Comp().frameTicks = 1000;
        StartScene(48, 32);
        SetParam(ParamRadius, 10);
    }

    void SetSwitches(bool layer, bool comp)
    {
        headless::Composition& c = host->Comp();
        c.layers.at(c.effectLayer).flags = layer ? std::uint32_t{AEGP_LayerFlag_MOTION_BLUR} : 0u;
        c.flags = comp ? std::uint32_t{AEGP_CompFlag_ENABLE_MOTION_BLUR} : 0u;
    }
};

struct BlurCase {
    const char* what;
    std::int32_t mode;  // Motion Blur: 1 comp settings, 2 on, 3 off
    double samples;
    double shutterAngle;
    bool layerSwitch;
    bool compSwitch;
    std::int32_t compAngle;
    std::vector<std::int32_t> offsets;  // from the frame's time
};

TEST_F(MotionBlurTest, SampleTimesAndWeights)
{
    const BlurCase cases[] = {
        {"on, 6 samples, 180 degrees", MotionBlurOn, 6, 180, false, false, 90, {0, 83, 166, 250, 333, 416}},
        {"comp settings at 180 degrees, both switches", MotionBlurCompSettings, 6, 90, true, true, 180,
         {0, 83, 166, 250, 333, 416}},
        {"comp settings at 90 degrees", MotionBlurCompSettings, 6, 180, true, true, 90,
         {0, 41, 83, 125, 166, 208}},
        {"comp settings, layer switch off", MotionBlurCompSettings, 6, 180, false, true, 180, {0}},
        {"comp settings, comp switch off", MotionBlurCompSettings, 6, 180, true, false, 180, {0}},
        {"3.5 samples", MotionBlurOn, 3.5, 180, false, false, 180, {0, 125, 250, 375}},
        {"3.4 samples", MotionBlurOn, 3.4, 180, false, false, 180, {0, 166, 333}},
        {"off, switches on", MotionBlurOff, 6, 180, true, true, 180, {0}},
        {"on, 720 degrees", MotionBlurOn, 6, 720, false, false, 180, {0, 333, 666, 1000, 1333, 1666}},
    };
    const std::int32_t frameTime = 30000;
    for (const BlurCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetParam(ParamMotionBlur, c.mode);
        SetParam(ParamMotionBlurSamples, c.samples);
        SetParam(ParamShutterAngle, c.shutterAngle);
        SetSwitches(c.layerSwitch, c.compSwitch);
        host->Comp().shutterAngle = {c.compAngle, 1};

        const FrameReport report = Render(1.0);
        ASSERT_EQ(report.frames.size(), 1u);
        EXPECT_EQ(report.frames[0].Number("samples"), c.offsets.size());
        ASSERT_EQ(report.samples.size(), c.offsets.size());
        for (std::size_t i = 0; i < c.offsets.size(); ++i) {
            EXPECT_EQ(report.samples[i].sample.Number("time"), frameTime + c.offsets[i]) << "sample " << i;
            // A running average: the k-th pass weighs 1 / k.
            EXPECT_FLOAT_EQ(static_cast<float>(report.samples[i].sample.Number("weight")),
                            1.0f / static_cast<float>(i + 1))
                << "sample " << i;
        }
    }
}

// A shutter reaching past the host's largest time: the sample's time stops
// there instead of wrapping round to a time before the frame.
TEST_F(MotionBlurTest, ASampleTimePastTheLargestSaturates)
{
    host->Comp().frameTicks = 1 << 30;
    SetParam(ParamMotionBlur, MotionBlurOn);
    SetParam(ParamMotionBlurSamples, 3);
    SetParam(ParamShutterAngle, 10000);
    const FrameReport report = Render(1.0);
    // Offsets of 0, about 1e10 and 2e10 ticks.
    ASSERT_EQ(report.samples.size(), 3u);
    EXPECT_EQ(report.samples[0].sample.Number("time"), 30000);
    EXPECT_EQ(report.samples[1].sample.Number("time"), 2147483647);
    EXPECT_EQ(report.samples[2].sample.Number("time"), 2147483647);
}

// Parameters, the camera and the lights are read at each sample's own time.
TEST_F(MotionBlurTest, EverySampleSeesItsOwnTime)
{
    SetParam(ParamMotionBlur, MotionBlurOn);
    SetParam(ParamMotionBlurSamples, 4);
    SetParam(ParamShutterAngle, 360);

    // Over the frame from 1 s to 1 s + 1000 ticks: the radius from 10 to 20, a
    // camera and a light moving 100 pixels to the right.
    const double start = 1.0;
    const double end = 1.0 + 1000.0 / 30000.0;
    host->AddKeyframe(ParamRadius, start, headless::ParamValue::Number(10));
    host->AddKeyframe(ParamRadius, end, headless::ParamValue::Number(20));
    headless::HostLayer& camera = host->Comp().AddLayer(AEGP_ObjectType_CAMERA, "Camera");
    camera.toWorld.AddKey(start, headless::TranslationMatrix(0, 0, -500));
    camera.toWorld.AddKey(end, headless::TranslationMatrix(100, 0, -500));
    headless::StreamNumbers zoom;
    zoom.v[0] = 500;
    camera.streams[AEGP_LayerStream_ZOOM].Set(zoom);
    const double at[3] = {0, 0, -100};
    const double towards[3] = {0, 0, 0};
    headless::HostLayer& light = AddLight(AEGP_LightType_POINT, at, towards, 100, 1, 1, 1);
    light.toWorld.AddKey(start, headless::TranslationMatrix(0, 0, -100));
    light.toWorld.AddKey(end, headless::TranslationMatrix(100, 0, -100));

    const FrameReport report = Render(start);
    ASSERT_EQ(report.samples.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const ReportLine& sample = report.samples[i].sample;
        const double fraction = (sample.Number("time") - 30000) / 1000.0;
        EXPECT_NEAR(fraction, i * 0.25, 1e-9);
        EXPECT_NEAR(sample.Number("radius"), 10 + 10 * fraction, 1e-4);
        EXPECT_NEAR(sample["eye"].at(0), 100 * fraction, 1e-3);
        EXPECT_NEAR(sample.Number("seconds"), sample.Number("time") / 30000.0, 1e-6);
        ASSERT_EQ(report.samples[i].lights.size(), 1u);
        EXPECT_NEAR(report.samples[i].lights[0]["position"].at(0), 100 * fraction, 1e-3);
    }
}

TEST_F(MotionBlurTest, MultisamplingChoices)
{
    // Choices outside 1 to 5 count as the nearest one.
    const std::int32_t choices[] = {1, 2, 3, 4, 5, 0, -7, 6, 1000};
    const unsigned counts[] = {0, 2, 4, 8, 16, 0, 0, 16, 16};
    for (std::size_t i = 0; i < std::size(choices); ++i) {
        SCOPED_TRACE(choices[i]);
        SetParam(ParamMultisampling, choices[i]);
        const FrameReport report = Render(0.0);
        ASSERT_EQ(report.frames.size(), 1u);
        EXPECT_EQ(report.frames[0].Number("multisamples"), counts[i]);
    }
}

}  // namespace
