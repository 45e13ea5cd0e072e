// The camera, the lights and the settings a sample hands the renderer.

#include <cmath>
#include <cstdint>
#include <vector>

#include "frame_fixture.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

// The camera's clip planes, shared by Perspective() and the orthographic test. The lights'
// expected projections further down do not use them: their depth terms come out of a nearer far
// plane.
constexpr double nearPlane = 0.01;
constexpr double farPlane = 500000.0;

// Compares element by element. The tolerance is absolute up to a magnitude of 1 and relative above
// it: 1e-6 on an expected -900 allows 0.0009. A tolerance of 0 asks for exact equality.
void ExpectClose(const std::vector<double>& actual, const std::vector<double>& expected, double tolerance,
                 const char* what)
{
    // Ends this helper before the loop could index past a shorter list. The calling test goes on
    // with its next check.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], tolerance * std::max(1.0, std::fabs(expected[i])))
            << what << "[" << i << "]";
}

// Column-major matrix times (x, y, z, 1).
std::vector<double> Transform(const std::vector<double>& m, double x, double y, double z)
{
    // Keeps w as the fourth element, so that callers also see it stay 1 under a view matrix.
    // Elements 12 to 14 hold the translation.
    std::vector<double> out(4);
    for (int row = 0; row < 4; ++row)
        out[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    return out;
}

// The frustum matrix in OpenGL's form, from a window whose edges are measured on the image plane
// at the given distance. For -80 to 80 at 222.22, p[0] comes out as 2 * 222.22 / 160 = 2.7778.
std::vector<double> Perspective(double left, double right, double bottom, double top, double distance)
{
    // Similar triangles: the edges shrink by near over distance to lie on the near plane, where
    // the terms below need them.
    const double k = nearPlane / distance;
    left *= k, right *= k, bottom *= k, top *= k;
    std::vector<double> p(16, 0.0);
    p[0] = 2 * nearPlane / (right - left);
    p[5] = 2 * nearPlane / (top - bottom);
    // The two off-centre terms. They vanish for a window symmetric about the axis, such as -80 to
    // 80.
    p[8] = (right + left) / (right - left);
    p[9] = (top + bottom) / (top - bottom);
    // Together with p[14] this sends z = -nearPlane to -1 and z = -farPlane to 1 once divided by
    // w.
    p[10] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    // Makes w equal to -z, so points ahead of the camera, which have negative z in view space, get
    // a positive w.
    p[11] = -1;
    p[14] = -2 * farPlane * nearPlane / (farPlane - nearPlane);
    return p;
}

class CameraLightTest : public FrameTest {
protected:
    // Returns the first sample's settings line and fails the test unless there is exactly one
    // sample. ASSERT_EQ cannot be used in a function that returns a value, so at(0) is what stops
    // an empty report: it throws instead of reading past the end.
    ReportLine OnlySample(const FrameReport& report)
    {
        EXPECT_EQ(report.samples.size(), 1u);
        return report.samples.at(0).sample;
    }

    // For streams that hold a single number, which goes in the first slot. Values are in the
    // host's units: a blur level or cone feather of 50 is a percentage and reaches the sample as
    // 0.5.
    static void SetStream(headless::HostLayer& layer, std::int32_t which, double value)
    {
        headless::StreamNumbers n;
        n.v[0] = value;
        layer.streams[which].Set(n);
    }
};

// Without a camera layer: the host's default camera, straight on the
// composition, and the default lens.
TEST_F(CameraLightTest, DefaultCamera)
{
    StartScene(160, 90);
    // The default camera's distance follows from the composition's width: 160 * 50 / 36 = 222.22
    // pixels. The same value is expected below as the camera's depth, the projection's distance
    // and the reported plane.
    const double d = 160 * 50.0 / 36.0;
    // One set of expected values serves both passes, so a setting that scaled with the output size
    // would fail at 2.
    for (std::int32_t downsample : {1, 2}) {
        SCOPED_TRACE(downsample);
        const ReportLine sample = OnlySample(Render(0.0, downsample));
        // World to camera: the camera sits at (80, 45, -d) looking along +z;
        // the renderer's z is negated.
        ExpectClose(sample["view"], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, -80, -45, -d, 1}, 1e-6, "view");
        ExpectClose(sample["eye"], {80, 45, -d, 0}, 1e-6, "eye");
        // The output covers the composition whatever the downsampling.
        ExpectClose(sample["projection"], Perspective(-80, 80, -45, 45, d), 1e-5, "projection");
        ExpectClose(sample["view-size"], {160, 90}, 0, "view size");
        EXPECT_EQ(sample.Number("orthographic"), 0);
        EXPECT_NEAR(sample.Number("plane"), d, 1e-3);
        EXPECT_NEAR(sample.Number("film"), 102.0472, 1e-4);
        // Without a camera layer nothing is out of focus: blur, aperture and the depth-of-field
        // switch are 0, while focal and focus are 1 rather than 0.
        EXPECT_EQ(sample.Number("focal"), 1);
        EXPECT_EQ(sample.Number("focus"), 1);
        EXPECT_EQ(sample.Number("blur"), 0);
        EXPECT_EQ(sample.Number("aperture"), 0);
        EXPECT_EQ(sample.Number("dof"), 0);
    }
}

// Non-square composition pixels: world x is in square pixels, which the view
// narrows back to composition pixels, the unit of the host's image plane with
// or without a camera layer. The eye is where the view has the camera.
TEST_F(CameraLightTest, WidePixels)
{
    // Pixels twice as wide as high: the 160 pixel composition is 320 square pixels wide, which
    // puts its centre at world x 160, not 80.
    host->Comp().pixelAspect = {2, 1};
    StartScene(160, 90);
    const double d = 160 * 50.0 / 36.0;
    // The default camera has to come first, because the layer added in the second pass stays in
    // the composition.
    for (bool cameraLayer : {false, true}) {
        SCOPED_TRACE(cameraLayer ? "camera layer" : "default camera");
        if (cameraLayer) {
            const double position[3] = {30, 20, -300};
            const double target[3] = {30, 20, 0};
            AddCamera(position, target, 300);
        }
        const ReportLine sample = OnlySample(Render(0.0));
        // Input aspect 2 over composition aspect 2.
        ExpectClose(sample["view-size"], {160, 90}, 0, "view size");
        const std::vector<double>& view = sample["view"];
        // World x is halved back to composition pixels while y is left alone.
        EXPECT_NEAR(view[0], 0.5, 1e-7);
        EXPECT_NEAR(view[5], 1, 1e-7);
        // A layer position of x 30 becomes world x 60, and the default camera's 80 becomes 160.
        // Only x is scaled; y and z stay as they are.
        const std::vector<double> eye = cameraLayer ? std::vector<double>{60, 20, -300, 0}
                                                    : std::vector<double>{160, 45, -d, 0};
        ExpectClose(sample["eye"], eye, 1e-6, "eye");
        // Ties the two results together: with view[0] at 0.5, an eye at x 160 reaches 0 only if
        // the view's x translation is -80.
        ExpectClose(Transform(view, eye[0], eye[1], eye[2]), {0, 0, 0, 1}, 1e-5, "eye in view");
    }
}

// A camera layer's film and lens settings as they arrive in the sample. The frames are rendered at
// a downsampling of 8, yet each expected value is worked out from the full 1920 by 1080 size.
TEST_F(CameraLightTest, CameraLayerLensAndFilm)
{
    StartScene(1920, 1080);
    const double position[3] = {300, 200, -900};
    const double target[3] = {960, 540, 0};
    headless::HostLayer& camera = AddCamera(position, target, 1000);
    camera.filmSizeUnits = AEGP_FilmSizeUnits_VERTICAL;
    camera.filmSize = 36;
    SetStream(camera, AEGP_LayerStream_DEPTH_OF_FIELD, 1);
    SetStream(camera, AEGP_LayerStream_BLUR_LEVEL, 50);
    SetStream(camera, AEGP_LayerStream_APERTURE, 20);
    SetStream(camera, AEGP_LayerStream_FOCUS_DISTANCE, 900);

    const ReportLine sample = OnlySample(Render(0.0, 8));
    // Vertical 36 mm across a 1920 by 1080 plane is 64 mm across.
    EXPECT_NEAR(sample.Number("film"), 64, 1e-4);
    // The zoom of 1000 pixels turned into film units: 1000 * 64 / 1920 = 33.33.
    EXPECT_NEAR(sample.Number("focal"), 1000 * 64 / 1920.0, 1e-4);
    EXPECT_NEAR(sample.Number("blur"), 0.5, 1e-7);
    EXPECT_EQ(sample.Number("aperture"), 20);
    EXPECT_EQ(sample.Number("focus"), 900);
    EXPECT_EQ(sample.Number("dof"), 1);
    EXPECT_NEAR(sample.Number("plane"), 1000, 1e-3);
    ExpectClose(sample["eye"], {300, 200, -900, 0}, 1e-6, "eye");

    // The camera's position goes to the origin and its target straight ahead,
    // at the negated distance.
    const std::vector<double>& view = sample["view"];
    ExpectClose(Transform(view, 300, 200, -900), {0, 0, 0, 1}, 1e-4, "camera position in view");
    // The offsets from camera to target are 960 - 300, 540 - 200 and 0 + 900, so the target lies
    // about 1166.7 away.
    const double distance = std::sqrt(660.0 * 660 + 340 * 340 + 900 * 900);
    ExpectClose(Transform(view, 960, 540, 0), {0, 0, -distance, 1}, 1e-4, "target in view");

    // Diagonal film size.
    camera.filmSizeUnits = AEGP_FilmSizeUnits_DIAGONAL;
    // The film size is still 36 but now runs along the diagonal of about 2202.9 pixels, so the
    // width gets 36 * 1920 / 2202.9 = 31.38. The camera is a reference to the host's layer, so the
    // next render sees the change.
    EXPECT_NEAR(OnlySample(Render(0.0, 8)).Number("film"), 36 * 1920 / std::sqrt(1920.0 * 1920 + 1080 * 1080),
                1e-4);
}

// With an orthographic camera the window is the composition itself, 160 by 90, whatever the
// camera's distance of 500.
TEST_F(CameraLightTest, OrthographicCamera)
{
    StartScene(160, 90);
    const double position[3] = {80, 45, -500};
    const double target[3] = {80, 45, 0};
    AddCamera(position, target, 500).cameraType = AEGP_CameraType_ORTHOGRAPHIC;

    const ReportLine sample = OnlySample(Render(0.0));
    EXPECT_EQ(sample.Number("orthographic"), 1);
    std::vector<double> expected(16, 0.0);
    expected[0] = 2.0 / 160;
    expected[5] = 2.0 / 90;
    // Depth is linear here: -nearPlane goes to -1 and -farPlane to 1. Element 15 is 1 and element
    // 11 stays 0, so w is 1 and size does not change with depth.
    expected[10] = -2 / (farPlane - nearPlane);
    expected[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
    expected[15] = 1;
    ExpectClose(sample["projection"], expected, 1e-6, "projection");
}

// One light of each type, mixed with layers that must not be reported. The report lists the lights
// in the order they were added, so the checks below go by index.
TEST_F(CameraLightTest, LightsOfTheComposition)
{
    host->Comp().pixelAspect = {2, 1};
    StartScene(64, 36);
    const double origin[3] = {0, 0, 0};
    const double a[3] = {10, 20, 30};
    const double aTarget[3] = {10, 20, 130};
    headless::HostLayer& parallel = AddLight(AEGP_LightType_PARALLEL, a, aTarget, 200, 1, 0.5, 0);
    SetStream(parallel, AEGP_LayerStream_CASTS_SHADOWS, 1);
    SetStream(parallel, AEGP_LayerStream_LIGHT_FALLOFF, 3);
    // Sits between two lights to show that other layers are passed over without leaving a gap in
    // the list.
    host->Comp().AddLayer(AEGP_ObjectType_AV, "Not a light");
    const double b[3] = {-5, 0, -40};
    headless::HostLayer& spot = AddLight(AEGP_LightType_SPOT, b, origin, 100, 1, 1, 1);
    SetStream(spot, AEGP_LayerStream_CONE_ANGLE, 90);
    SetStream(spot, AEGP_LayerStream_CONE_FEATHER, 50);
    const double c[3] = {7, 8, 9};
    headless::HostLayer& point = AddLight(AEGP_LightType_POINT, c, origin, 50, 1, 1, -1);
    // Asks for shadows although the light is a point light; the sample is expected to answer 0.
    SetStream(point, AEGP_LayerStream_CASTS_SHADOWS, 1);
    headless::HostLayer& ambient = AddLight(AEGP_LightType_AMBIENT, c, origin, 30, 1, 1, 1);
    // Lights that do not shine now.
    AddLight(AEGP_LightType_POINT, c, origin, 100, 1, 1, 1).inPoint = 5;
    // The frame is rendered at 2 s: the light above starts only at 5 s, this one lasts just 1 s,
    // and the next has its video switched off.
    AddLight(AEGP_LightType_POINT, c, origin, 100, 1, 1, 1).duration = 1;
    AddLight(AEGP_LightType_POINT, c, origin, 100, 1, 1, 1).videoActive = false;
    host->Comp().AddLayer(AEGP_ObjectType_CAMERA, "Camera");

    const FrameReport report = Render(2.0);
    ASSERT_EQ(report.samples.size(), 1u);
    const std::vector<ReportLine>& lights = report.samples[0].lights;
    // Stops the test here if a light is missing, since the checks below index up to lights[3].
    ASSERT_EQ(lights.size(), 4u);

    // Parallel: intensity 200 on (1, 0.5, 0); x times the pixel aspect.
    EXPECT_EQ(lights[0].Number("type"), AEGP_LightType_PARALLEL);
    EXPECT_EQ(lights[0].Number("id"), parallel.id);
    ExpectClose(lights[0]["position"], {20, 20, 30, 0}, 1e-6, "parallel position");
    ExpectClose(lights[0]["direction"], {0, 0, 1, 0}, 1e-6, "parallel direction");
    // Intensity is a percentage: 200 doubles the colour (1, 0.5, 0) to (2, 1, 0), beyond 1 and
    // without clamping. Alpha stays 1.
    ExpectClose(lights[0]["color"], {2, 1, 0, 1}, 1e-6, "parallel colour");
    EXPECT_EQ(lights[0].Number("shadows"), 1);
    EXPECT_EQ(lights[0].Number("falloff"), 3);
    // The light's own position goes to its view's origin.
    ExpectClose(Transform(lights[0]["view"], 10, 20, 30), {0, 0, 0, 1}, 1e-5, "parallel view");
    // A point 10 further along the light's direction lands at z -10, as light views look down
    // negative z like the camera's. The x given is the layer's own 10, not the 20 reported as
    // position.
    ExpectClose(Transform(lights[0]["view"], 10, 20, 40), {0, 0, -10, 1}, 1e-5, "parallel view ahead");
    std::vector<double> orthographic(16, 0.0);
    // A window 1024 units wide and high. The depth terms have the form used in OrthographicCamera,
    // with planes at 50 and 10000: -2 / 9950 and -10050 / 9950.
    orthographic[0] = orthographic[5] = 1 / 512.0;
    orthographic[10] = -0.00020100502;
    orthographic[14] = -1.0100503;
    orthographic[15] = 1;
    ExpectClose(lights[0]["projection"], orthographic, 1e-6, "parallel projection");

    // Spot: a 90-degree cone gives f = 1.
    EXPECT_EQ(lights[1].Number("type"), AEGP_LightType_SPOT);
    EXPECT_EQ(lights[1].Number("cone"), 90);
    EXPECT_EQ(lights[1].Number("feather"), 0.5);
    std::vector<double> perspective(16, 0.0);
    // Half of 90 degrees is 45, and 1 / tan(45) = 1. The depth terms again belong to planes at 50
    // and 10000: -2 * 10000 * 50 / 9950 = -100.5025.
    perspective[0] = perspective[5] = 1;
    perspective[10] = -1.0100503;
    perspective[11] = -1;
    perspective[14] = -100.50251;
    ExpectClose(lights[1]["projection"], perspective, 1e-5, "spot projection");
    // From (-5, 0, -40) to the origin is (5, 0, 40), about 40.31 long. The x of the direction is
    // not multiplied by the pixel aspect, unlike the x of a position.
    const double length = std::sqrt(25.0 + 1600.0);
    ExpectClose(lights[1]["direction"], {5 / length, 0, 40 / length, 0}, 1e-6, "spot direction");

    // Point: no direction, no shadows, a view that is its position, the
    // 90-degree projection; a negative colour component counts as 0.
    EXPECT_EQ(lights[2].Number("type"), AEGP_LightType_POINT);
    ExpectClose(lights[2]["direction"], {0, 0, 0, 0}, 0, "point direction");
    ExpectClose(lights[2]["color"], {0.5, 0.5, 0, 1}, 1e-6, "point colour");
    EXPECT_EQ(lights[2].Number("shadows"), 0);
    ExpectClose(lights[2]["view"], {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 14, 8, 9, 1}, 1e-6, "point view");
    ExpectClose(lights[2]["projection"], perspective, 1e-5, "point projection");

    // Ambient: its colour times its intensity, nothing else.
    EXPECT_EQ(lights[3].Number("type"), AEGP_LightType_AMBIENT);
    EXPECT_EQ(lights[3].Number("id"), ambient.id);
    ExpectClose(lights[3]["direction"], {0, 0, 0, 0}, 0, "ambient direction");
    ExpectClose(lights[3]["color"], {0.3, 0.3, 0.3, 1}, 1e-6, "ambient colour");
    ExpectClose(lights[3]["projection"], std::vector<double>(16, 0.0), 0, "ambient projection");
}

// A light's in and out points are composition times: with the effect layer
// starting 2 s into the composition, layer time 0.5 s is composition time
// 2.5 s.
TEST_F(CameraLightTest, LightTimesAreCompositionTimes)
{
    host->Comp().effectLayerOffset = 2.0;
    StartScene(32, 32);
    const double at[3] = {0, 0, -100};
    const double origin[3] = {0, 0, 0};
    headless::HostLayer& light = AddLight(AEGP_LightType_POINT, at, origin, 100, 1, 1, 1);
    light.inPoint = 1.0;
    light.duration = 2.0;
    // With the default lights on, a frame without composition lights would report two lights
    // instead of 0.
    SetParam(ParamUseDefaultLights, 0);

    struct {
        double layerSeconds;
        // The light shines from composition time 1 s up to, but not including, 3 s. Layer time
        // -1.0 is exactly the start and counts; 1.0 is exactly the end and does not.
        std::size_t lights;
    } cases[] = {{-1.5, 0}, {-1.0, 1}, {0.5, 1}, {0.99, 1}, {1.0, 0}, {1.5, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layerSeconds);
        const FrameReport report = Render(c.layerSeconds);
        ASSERT_EQ(report.samples.size(), 1u);
        EXPECT_EQ(report.samples[0].lights.size(), c.lights);
    }
}

// The pair of stand-by lights: both appear while the composition has no light and the check box is
// on, none with it off, and a composition light displaces them.
TEST_F(CameraLightTest, DefaultLights)
{
    StartScene(32, 32);
    FrameReport report = Render(0.0);
    ASSERT_EQ(report.samples.size(), 1u);
    const std::vector<ReportLine>& lights = report.samples[0].lights;
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].Number("type"), AEGP_LightType_PARALLEL);
    ExpectClose(lights[0]["position"], {-10000, -10000, 0, 0}, 0, "key position");
    ExpectClose(lights[0]["direction"], {0.7071068, 0.7071068, 0, 0}, 1e-6, "key direction");
    ExpectClose(lights[0]["color"], {1, 1, 1, 1}, 0, "key colour");
    EXPECT_EQ(lights[1].Number("type"), AEGP_LightType_AMBIENT);
    // The fourth component is 0.2 as well, whereas an ambient light of the composition keeps 1
    // there.
    ExpectClose(lights[1]["color"], {0.2, 0.2, 0.2, 0.2}, 1e-7, "fill colour");

    SetParam(ParamUseDefaultLights, 0);
    report = Render(0.0);
    EXPECT_TRUE(report.samples.at(0).lights.empty());

    // A light of the composition replaces both, whatever the check box says.
    SetParam(ParamUseDefaultLights, 1);
    const double at[3] = {0, 0, -100};
    const double origin[3] = {0, 0, 0};
    AddLight(AEGP_LightType_SPOT, at, origin, 100, 1, 1, 1);
    report = Render(0.0);
    ASSERT_EQ(report.samples.at(0).lights.size(), 1u);
    EXPECT_EQ(report.samples[0].lights[0].Number("type"), AEGP_LightType_SPOT);
}

TEST_F(CameraLightTest, SettingsOfASample)
{
    StartScene(64, 32);
    // Angles in degrees and the quaternion expected for them, ordered x, y, z, w. A quarter turn
    // about one axis gives sin 45 = cos 45 = 0.7071068. The last row sets the angles back to 0 for
    // the checks after the loop.
    struct {
        double x, y, z;
        std::vector<double> quaternion;
    } rotations[] = {
        {90, 0, 0, {0.7071068, 0, 0, 0.7071068}},
        {0, 90, 0, {0, 0.7071068, 0, 0.7071068}},
        {0, 0, 90, {0, 0, 0.7071068, 0.7071068}},
        // x first, then y.
        {90, 90, 0, {0.5, 0.5, -0.5, 0.5}},
        {0, 0, 0, {0, 0, 0, 1}},
    };
    for (const auto& r : rotations) {
        SCOPED_TRACE(::testing::Message() << r.x << " " << r.y << " " << r.z);
        SetParam(ParamRotationX, r.x);
        SetParam(ParamRotationY, r.y);
        SetParam(ParamRotationZ, r.z);
        // The environment gets the same angles as the model, so one expected quaternion serves
        // both.
        SetParam(ParamEnvRotationX, r.x);
        SetParam(ParamEnvRotationY, r.y);
        SetParam(ParamEnvRotationZ, r.z);
        const ReportLine sample = OnlySample(Render(0.0));
        ExpectClose(sample["rotation"], r.quaternion, 1e-6, "rotation");
        ExpectClose(sample["environment-rotation"], r.quaternion, 1e-6, "environment rotation");
    }

    host->SetParam(ParamColor, headless::ParamValue::Color(1, 0, 0));
    SetParam(ParamOpacity, 0.5);
    host->SetParam(ParamIlluminationColor, headless::ParamValue::Color(1, 0.2, 0.6));
    SetParam(ParamIllumination, 2);
    SetParam(ParamObjectType, ObjectHemisphere);
    SetParam(ParamGamma, 2.5);
    SetParam(ParamFlipNormalChannels, 1);
    host->SetParam(ParamPosition, headless::ParamValue::Point3D(20, 10, 30));
    ReportLine sample = OnlySample(Render(0.0));
    // The opacity, not the colour's own alpha.
    ExpectClose(sample["model-color"], {1, 0, 0, 0.5}, 1e-7, "model colour");
    // Illumination 2 multiplies each colour component, 0.2 to 0.4 and 0.6 to 1.2, and is itself
    // the fourth.
    ExpectClose(sample["illumination-color"], {2, 0.4, 1.2, 2}, 1e-6, "illumination colour");
    EXPECT_EQ(sample.Number("object"), ObjectHemisphere);
    EXPECT_EQ(sample.Number("hemisphere"), 1);
    // The sample carries the reciprocal, 1 / 2.5 = 0.4.
    EXPECT_NEAR(sample.Number("inverse-gamma"), 0.4, 1e-7);
    // Flipping normal channels needs a normal map.
    EXPECT_EQ(sample.Number("height-map"), 1);
    EXPECT_EQ(sample.Number("flip-normals"), 0);
    // The flip has been on since before the last render; only now, with the map read as normals
    // and no longer as heights, does it reach the sample.
    SetParam(ParamUseNormalMap, 1);
    sample = OnlySample(Render(0.0));
    EXPECT_EQ(sample.Number("height-map"), 0);
    EXPECT_EQ(sample.Number("flip-normals"), 1);

    // The position is in full-resolution pixels at any downsampling.
    ExpectClose(sample["position"], {20, 10, 30, 0}, 1e-6, "position");
    ExpectClose(OnlySample(Render(0.0, 2))["position"], {20, 10, 30, 0}, 1e-6, "position at half size");
    // Without a map layer there is no texture and no bump size.
    ExpectClose(sample["textures"], {0, 0, 0, 0, 0}, 0, "textures");
    ExpectClose(sample["bump-size"], {0, 0}, 0, "bump size");
}

}  // namespace
