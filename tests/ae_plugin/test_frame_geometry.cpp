// Where the sphere lands in the output and what shape it has: each downsample
// factor on its own axis, output rectangles away from the layer's corner, and
// non-square pixels with and without a camera layer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "frame_fixture.h"
#include "script_runner.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// The luminance-weighted centre of the brightest pixels: where a highlight is.
void HighlightOf(const headless::HostImage& image, double& cx, double& cy)
{
    const auto luminance = [&](std::int32_t x, std::int32_t y) {
        const float* p = image.Pixel(x, y);
        return 0.2126 * p[1] + 0.7152 * p[2] + 0.0722 * p[3];
    };
    double brightest = 0;
    for (std::int32_t y = 0; y < image.height; ++y)
        for (std::int32_t x = 0; x < image.width; ++x)
            brightest = std::max(brightest, luminance(x, y));
    double sum = 0;
    cx = cy = 0;
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const double l = luminance(x, y);
            if (l < 0.8 * brightest)
                continue;
            sum += l;
            cx += l * (x + 0.5);
            cy += l * (y + 0.5);
        }
    }
    cx /= sum;
    cy /= sum;
}

class FrameGeometryTest : public FrameTest {
protected:
    void PlaceSphere(double x, double y, double radius)
    {
        SetParam(ParamRadius, radius);
        host->SetParam(ParamPosition, headless::ParamValue::Point3D(x, y, 0));
    }
};

// A sphere of radius 40 at (100, 70) of a 240 by 160 layer, rendered at each
// pair of downsample factors and over parts of the layer: in output pixels it
// sits at (100 / dx, 70 / dy) less the output's origin and spans 80 / dx by
// 80 / dy (the perspective adds well under a pixel).
TEST_F(FrameGeometryTest, DownsampleAxesAndOutputRectangles)
{
    StartScene(240, 160);
    PlaceSphere(100, 70, 40);
    struct {
        std::int32_t dx;
        std::int32_t dy;
        PF_LRect region;  // downsampled pixels; empty: the whole layer
    } cases[] = {
        {1, 1, {0, 0, 0, 0}},     {2, 1, {0, 0, 0, 0}},       {1, 2, {0, 0, 0, 0}},
        {1, 1, {40, 20, 200, 150}}, {2, 1, {10, 30, 110, 150}}, {1, 2, {60, 5, 200, 75}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "downsample " << c.dx << " by " << c.dy << ", region "
                                        << c.region.left << " " << c.region.top << " " << c.region.right << " "
                                        << c.region.bottom);
        const bool whole = c.region.right == 0;
        const PF_LRect expected = whole ? PF_LRect{0, 0, 240 / c.dx, 160 / c.dy} : c.region;
        headless::RenderRequest request;
        request.downsampleX = c.dx;
        request.downsampleY = c.dy;
        request.region = c.region;
        const headless::RenderResult result = RenderFrame(request);
        ASSERT_EQ(result.output.width, expected.right - expected.left);
        ASSERT_EQ(result.output.height, expected.bottom - expected.top);
        EXPECT_EQ(result.resultRect.left, expected.left);
        EXPECT_EQ(result.resultRect.top, expected.top);

        const Silhouette s = Silhouette::Of(result.output);
        const double rx = 40.0 / c.dx;
        const double ry = 40.0 / c.dy;
        EXPECT_NEAR(s.x, 100.0 / c.dx - expected.left, 0.5);
        EXPECT_NEAR(s.y, 70.0 / c.dy - expected.top, 0.5);
        EXPECT_NEAR(s.width, 2 * rx, 1.0);
        EXPECT_NEAR(s.height, 2 * ry, 1.0);
        EXPECT_NEAR(s.area, pi * rx * ry, 0.03 * pi * rx * ry);
    }
}

// Pixels twice as wide as tall: a sphere placed where the camera looks sits in
// the middle of the frame, half as wide in pixels as it is tall, so that it is
// round once the pixels are shown at their width; and a light shining from
// the camera puts the highlight in the middle of the disc, which it does only
// when the shading sees the eye where the view has it.
TEST_F(FrameGeometryTest, NonSquarePixelsWithAndWithoutACamera)
{
    struct {
        const char* name;
        bool cameraLayer;
        std::int32_t type;
        double lookAt[2];  // in layer pixels: where the camera looks and the sphere is
    } cases[] = {
        {"default camera", false, AEGP_CameraType_PERSPECTIVE, {80, 90}},
        {"perspective", true, AEGP_CameraType_PERSPECTIVE, {80, 90}},
        {"perspective aside", true, AEGP_CameraType_PERSPECTIVE, {50, 120}},
        {"orthographic", true, AEGP_CameraType_ORTHOGRAPHIC, {50, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host = std::make_unique<headless::HeadlessHost>(PluginPath());
        host->Comp().pixelAspect = {2, 1};
        StartScene(160, 180);
        const double x = c.lookAt[0];
        const double y = c.lookAt[1];
        PlaceSphere(x, y, 50);
        if (c.cameraLayer) {
            const double position[3] = {x, y, -400};
            const double target[3] = {x, y, 0};
            AddCamera(position, target, 400).cameraType = c.type;
        }
        // Light only from the camera's side, highlights only.
        const double from[3] = {x, y, -1000};
        const double towards[3] = {x, y, 0};
        AddLight(AEGP_LightType_PARALLEL, from, towards, 100, 1, 1, 1);
        SetParam(ParamDiffuse, 0);
        SetParam(ParamAmbient, 0);
        SetParam(ParamSpecular, 1);
        SetParam(ParamGlossiness, 0.8);

        const headless::HostImage image = RenderFrame(0.0).output;
        ASSERT_EQ(image.width, 160);
        const Silhouette s = Silhouette::Of(image);
        // The default camera looks at the middle of the composition; a camera
        // layer at its target.
        EXPECT_NEAR(s.x, 80, 0.5);
        EXPECT_NEAR(s.y, 90, 0.5);
        // Seen from the image plane's distance d in perspective, the outline
        // of a sphere of radius 50 centred on that plane has the radius
        // 50 d / sqrt(d^2 - 50^2) there.
        const double d = c.cameraLayer ? 400 : 160 * 50.0 / 36.0;
        const double r = c.type == AEGP_CameraType_ORTHOGRAPHIC ? 50 : 50 * d / std::sqrt(d * d - 50 * 50);
        EXPECT_NEAR(s.height, 2 * r, 1.0);
        EXPECT_NEAR(s.width * 2, s.height, 1.0);
        EXPECT_NEAR(s.area, pi * r * r / 2, 0.02 * pi * r * r / 2);

        double hx = 0;
        double hy = 0;
        HighlightOf(image, hx, hy);
        EXPECT_NEAR(hx, s.x, 1.0);
        EXPECT_NEAR(hy, s.y, 1.0);
    }
}

// A host script asks for both: a region, and a render with a factor per axis.
TEST_F(FrameGeometryTest, HostScriptRegionAndDownsampleAxes)
{
    StartScene(240, 160);
    PlaceSphere(100, 70, 40);
    std::ostringstream out;
    headless::ScriptRunner runner(*host, out);
    ASSERT_TRUE(runner.RunLine("region 10 30 110 150")) << out.str();
    ASSERT_TRUE(runner.RunLine("render 0 2 1 8")) << out.str();
    EXPECT_NE(out.str().find("  output: 100x120 at 10, 30\n"), std::string::npos) << out.str();
    const Silhouette s = Silhouette::Of(runner.LastRender().output);
    EXPECT_NEAR(s.x, 40, 0.5);
    EXPECT_NEAR(s.y, 40, 0.5);
    EXPECT_NEAR(s.height, 80, 1.0);

    // No numbers: the whole layer again; one factor serves both axes.
    ASSERT_TRUE(runner.RunLine("region")) << out.str();
    ASSERT_TRUE(runner.RunLine("render 0 2 8")) << out.str();
    EXPECT_NE(out.str().find("  output: 120x80 at 0, 0\n"), std::string::npos) << out.str();
    for (const char* wrong : {"render 0 0 1 8", "region 1 2 3", "render 0 8"}) {
        SCOPED_TRACE(wrong);
        EXPECT_FALSE(runner.RunLine(wrong));
    }
}

}  // namespace
