// Whole frames through the host: what pre-render asks for, what the output
// shows, how the bit depths agree, and what a failure inside a frame leaves.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "frame_fixture.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

constexpr double pi = 3.14159265358979323846;

class RenderFrameTest : public FrameTest {
protected:
    // A sphere of radius 30 at (60, 40) in a 160 by 90 composition, lit only
    // by a white parallel light shining towards +x.
    void StartLitScene()
    {
        StartScene(160, 90);
        SetParam(ParamRadius, 30);
        host->SetParam(ParamPosition, headless::ParamValue::Point3D(60, 40, 0));
        const double from[3] = {-1000, 40, 0};
        const double towards[3] = {60, 40, 0};
        AddLight(AEGP_LightType_PARALLEL, from, towards, 100, 1, 1, 1);
    }
};

float Luminance(const float* argb)
{
    return 0.2126f * argb[1] + 0.7152f * argb[2] + 0.0722f * argb[3];
}

TEST_F(RenderFrameTest, PreRenderAsksForTheInputThenEachMapLayer)
{
    StartScene(64, 32);
    headless::HostLayer& texture = AddImageLayer(40, 20, 1, 1, 1);
    SetLayerParam(ParamDiffuseLayer, &texture);

    for (std::int32_t downsample : {1, 2}) {
        SCOPED_TRACE(downsample);
        const headless::RenderResult result = RenderFrame(0.5, downsample);
        const PF_LRect whole{0, 0, 64 / downsample, 32 / downsample};
        ASSERT_EQ(result.checkouts.size(), 6u);
        const std::uint32_t ids[] = {0, ParamDiffuseLayer, ParamGlossinessLayer, ParamIlluminationLayer,
                                     ParamEnvironmentLayer, ParamBumpLayer};
        for (std::size_t i = 0; i < 6; ++i) {
            SCOPED_TRACE(ids[i]);
            const headless::LayerCheckout& checkout = result.checkouts[i];
            EXPECT_EQ(checkout.checkoutId, static_cast<std::int32_t>(ids[i]));
            EXPECT_EQ(checkout.paramIndex, i == 0 ? 0 : host->IndexOf(ids[i]));
            EXPECT_EQ(checkout.time, 1500);
            EXPECT_EQ(checkout.timeStep, host->Comp().frameTicks);
            EXPECT_EQ(checkout.timeScale, host->Comp().timeScale);
            EXPECT_EQ(checkout.request.field, 0);
            EXPECT_EQ(checkout.request.channel_mask, 15u);
        }
        // The input with the host's own request.
        const PF_LRect& input = result.checkouts[0].request.rect;
        EXPECT_EQ(std::vector<std::int32_t>({input.left, input.top, input.right, input.bottom}),
                  std::vector<std::int32_t>({0, 0, whole.right, whole.bottom}));
        // A map layer with the whole of the chosen layer; none chosen, nothing.
        const PF_LRect& map = result.checkouts[1].request.rect;
        EXPECT_EQ(std::vector<std::int32_t>({map.left, map.top, map.right, map.bottom}),
                  std::vector<std::int32_t>({0, 0, 40, 20}));
        EXPECT_EQ(result.checkouts[1].request.preserve_rgb_of_zero_alpha, 1);
        const PF_LRect& none = result.checkouts[2].request.rect;
        EXPECT_EQ(none.right - none.left, 0);
        EXPECT_EQ(result.checkouts[2].layerId, 0u);

        EXPECT_EQ(result.resultRect.right, whole.right);
        EXPECT_EQ(result.resultRect.bottom, whole.bottom);
        EXPECT_EQ(result.maxResultRect.right, whole.right);
        // Smart render fetched the input, then the maps it reads.
        ASSERT_GE(result.pixelCheckouts.size(), 1u);
        EXPECT_EQ(result.pixelCheckouts[0], 0);
        EXPECT_EQ(result.output.width, whole.right);
        EXPECT_EQ(result.output.height, whole.bottom);
    }
}

// An empty input layer adds nothing to the host's rectangle, and the frame
// ends before anything is drawn.
TEST_F(RenderFrameTest, EmptyInputLayer)
{
    StartScene(64, 32);
    host->Comp().layers.at(host->Comp().effectLayer).image = headless::HostImage{};
    const headless::RenderResult result = host->Render({0.0, 1, 1, 8});
    EXPECT_EQ(result.preRenderError, PF_Err_NONE);
    EXPECT_EQ(result.renderError, PF_Err_NONE);
    EXPECT_EQ(result.resultRect.right, 0);
    EXPECT_TRUE(LastReport().frames.empty());
}

TEST_F(RenderFrameTest, SilhouetteLightAndBackground)
{
    StartLitScene();
    for (std::int32_t downsample : {1, 2}) {
        SCOPED_TRACE(downsample);
        const headless::HostImage image = RenderFrame(0.0, downsample).output;
        ASSERT_EQ(image.width, 160 / downsample);
        const double scale = 1.0 / downsample;
        const double cx = 60 * scale;
        const double cy = 40 * scale;
        const double r = 30 * scale;

        // Where the sphere is, and how large: the disc of the radius, within
        // the little that perspective and the edge pixels add.
        const Silhouette coverage = Silhouette::Of(image);
        EXPECT_NEAR(coverage.x, cx, 1.0);
        EXPECT_NEAR(coverage.y, cy, 1.0);
        EXPECT_NEAR(coverage.area, pi * r * r, 0.06 * pi * r * r);

        float litSide = 0;
        float darkSide = 0;
        for (std::int32_t y = 0; y < image.height; ++y) {
            for (std::int32_t x = 0; x < image.width; ++x) {
                const float* pixel = image.Pixel(x, y);
                const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (distance > r + 2) {
                    ASSERT_EQ(pixel[0], 0.0f) << "background at " << x << ", " << y;
                } else if (distance < r - 2) {
                    ASSERT_NEAR(pixel[0], 1.0f, 1e-2) << "sphere at " << x << ", " << y;
                    // The light comes from -x: the left side faces it.
                    const double dx = x + 0.5 - cx;
                    if (dx < -0.3 * r)
                        litSide += Luminance(pixel);
                    else if (dx > 0.3 * r)
                        darkSide += Luminance(pixel);
                }
            }
        }
        EXPECT_GT(litSide, 4 * darkSide + 1) << "lit " << litSide << ", dark " << darkSide;
        // The point facing the light is bright, the one facing away dark.
        EXPECT_GT(Luminance(image.Pixel(static_cast<int>(cx - 0.8 * r), static_cast<int>(cy))), 0.3f);
        EXPECT_LT(Luminance(image.Pixel(static_cast<int>(cx + 0.8 * r), static_cast<int>(cy))), 0.05f);
    }
}

TEST_F(RenderFrameTest, BitDepthsAgree)
{
    StartLitScene();
    headless::HostLayer& texture = AddImageLayer(32, 16, 1, 0.5f, 0.25f);
    SetLayerParam(ParamDiffuseLayer, &texture);
    const headless::HostImage deep = RenderFrame(0.0, 1, 32).output;
    struct {
        std::int16_t bits;
        float step;
    } depths[] = {{8, 1.0f / 255}, {16, 1.0f / 32768}};
    for (const auto& depth : depths) {
        SCOPED_TRACE(depth.bits);
        const headless::HostImage image = RenderFrame(0.0, 1, depth.bits).output;
        ASSERT_EQ(image.argb.size(), deep.argb.size());
        float worst = 0;
        for (std::size_t i = 0; i < image.argb.size(); ++i)
            worst = std::max(worst, std::fabs(image.argb[i] - std::clamp(deep.argb[i], 0.0f, 1.0f)));
        // Fractions of a step are dropped, and 16 bits reach only 32767 of the
        // host's 32768: within two steps, with room for the float work.
        EXPECT_LE(worst, 2 * depth.step + 1e-5f);
    }
}

// An unlit white sphere is white wherever it shows, however transparent: the
// output's straight colour is the premultiplied colour over its alpha, exactly.
TEST_F(RenderFrameTest, PartlyTransparentWhiteIsFullWhite)
{
    struct {
        const char* what;
        double opacity;
        double edgeFeather;
    } cases[] = {{"opacity 0.3", 0.3, 0}, {"edge feather 0.5", 1, 0.5}, {"both", 0.7, 0.3}};
    StartScene(160, 120);
    SetParam(ParamRadius, 50);
    host->SetParam(ParamPosition, headless::ParamValue::Point3D(80, 60, 0));
    SetParam(ParamUnlitOnly, 1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetParam(ParamOpacity, c.opacity);
        SetParam(ParamEdgeFeather, c.edgeFeather);
        for (std::int16_t bits : {8, 16}) {
            SCOPED_TRACE(bits);
            const headless::HostImage image = RenderFrame(0.0, 1, bits).output;
            // The host's 16-bit white is 32768, of which the plug-in writes 32767.
            const float white = bits == 16 ? 32767.0f / 32768.0f : 1.0f;
            int partial = 0;
            int grey = 0;
            for (std::int32_t y = 0; y < image.height; ++y) {
                for (std::int32_t x = 0; x < image.width; ++x) {
                    const float* pixel = image.Pixel(x, y);
                    if (pixel[0] <= 0.0f || pixel[0] >= 1.0f)
                        continue;
                    ++partial;
                    if (pixel[1] != white || pixel[2] != white || pixel[3] != white) {
                        if (++grey <= 3)
                            ADD_FAILURE() << "at " << x << ", " << y << ": alpha " << pixel[0] << ", colour "
                                          << pixel[1] << ", " << pixel[2] << ", " << pixel[3];
                    }
                }
            }
            EXPECT_GT(partial, 1000);
            EXPECT_EQ(grey, 0) << "of " << partial << " partly transparent pixels";
        }
    }
}

// A failure in the middle of the sample loop: the command fails, and the
// sequence data is unlocked and the frame's time put back all the same (the
// host notices either, see PluginTest::TearDown).
TEST_F(RenderFrameTest, AFailureInsideAFrameGivesBackWhatItBorrowed)
{
    StartScene(48, 32);
    SetParam(ParamMotionBlur, MotionBlurOn);
    SetParam(ParamMotionBlurSamples, 4);
    SetParam(ParamShutterAngle, 360);
    // A light that starts shining after the first sample of the frame at 1 s,
    // with a host that cannot say what kind of light it is.
    const double at[3] = {0, 0, -100};
    const double origin[3] = {0, 0, 0};
    AddLight(AEGP_LightType_POINT, at, origin, 100, 1, 1, 1).inPoint = 1.0 + 10.0 / 3000.0;
    host->WithholdSuite("AEGP Light Suite", 2);

    const headless::RenderResult failed = host->Render({1.0, 1, 1, 8});
    EXPECT_EQ(failed.renderError, PF_Err_PLUGIN_FAILED);
    const std::string log = host->LastCommand().log;
    EXPECT_NE(log.find("AEGP Light Suite"), std::string::npos) << log;
    EXPECT_EQ(FrameReport::Parse(log).samples.size(), 1u);
    EXPECT_EQ(host->Handles().LockCount(host->SequenceData()), 0);
    ExpectNothingOpen();

    // The instance renders on before the light comes on.
    const FrameReport report = Render(0.5);
    EXPECT_EQ(report.samples.size(), 4u);
}

}  // namespace
