// The UV parameters on the real sphere. The diffuse layer's colour is its own
// texture coordinate (red u, green v, blue 1) and the sphere is unlit, so each
// pixel of the frame shows where the mapping sampled the layer. The point of
// the sphere a pixel sees comes from the camera the sample reported; its
// colour must be what the mapping formulas give there.

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "src/ae_plugin/ae_param_ids.h"
#include "tests/pipeline/uv_reference.h"

namespace {

constexpr std::int32_t Size = 96;
constexpr double Radius = 40;
constexpr std::int32_t MapSize = 64;
constexpr double Pi = 3.14159265358979323846;
// Half-float buffers, float GPU work, and the mesh's flat facets a little
// inside the true sphere; the box's weights also turn quickly over it.
constexpr double Tolerance = 4e-3;

struct vec3 {
    double x, y, z;
};

double Dot(const vec3& a, const vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Rays through pixel centres from the camera a sample reported (a rigid view
// matrix and a perspective frustum, both column-major), met with the sphere.
class SphereView {
public:
    explicit SphereView(const ReportLine& sample)
        : view(sample["view"]), projection(sample["projection"]), centre{sample["position"][0],
                                                                        sample["position"][1],
                                                                        sample["position"][2]},
          radius(sample.Number("radius"))
    {
        // The eye is where the view matrix takes the origin from: -R^T t.
        eye = Unrotate({-view[12], -view[13], -view[14]});
    }

    // The model-space point the pixel (x, y) sees, when it sees the sphere
    // well away from its outline.
    std::optional<vec3> ModelPoint(double x, double y) const
    {
        // The host's first row is the frame's first, at the bottom of clip space.
        const double nx = (x + 0.5) / Size * 2.0 - 1.0;
        const double ny = (y + 0.5) / Size * 2.0 - 1.0;
        vec3 d = Unrotate({(nx + projection[8]) / projection[0], (ny + projection[9]) / projection[5], -1.0});
        const double length = std::sqrt(Dot(d, d));
        d = {d.x / length, d.y / length, d.z / length};
        const vec3 o = {eye.x - centre.x, eye.y - centre.y, eye.z - centre.z};
        const double b = Dot(o, d);
        const double disc = b * b - (Dot(o, o) - radius * radius);
        if (disc <= 0.0)
            return std::nullopt;
        const double s = -b - std::sqrt(disc);
        const vec3 p = {(o.x + s * d.x) / radius, (o.y + s * d.y) / radius, (o.z + s * d.z) / radius};
        // Grazing views see the facets of the mesh rather than the sphere.
        if (-Dot(p, d) < 0.3)
            return std::nullopt;
        return p;
    }

private:
    // R^T v for the rotation R of the view matrix.
    vec3 Unrotate(const vec3& v) const
    {
        return {view[0] * v.x + view[1] * v.y + view[2] * v.z, view[4] * v.x + view[5] * v.y + view[6] * v.z,
                view[8] * v.x + view[9] * v.y + view[10] * v.z};
    }

    std::vector<double> view;
    std::vector<double> projection;
    vec3 centre;
    double radius;
    vec3 eye{};
};

class TextureCoordinateTest : public FrameTest {
protected:
    void StartMappedScene()
    {
        StartScene(Size, Size);
        SetParam(ParamRadius, Radius);
        host->SetParam(ParamPosition, headless::ParamValue::Point3D(Size / 2.0, Size / 2.0, 0));
        SetParam(ParamUnlitOnly, 1);
        SetParam(ParamGamma, 1);
        SetParam(ParamDiffuseGamma, 1);
        SetParam(ParamMultisampling, 1);  // no multisampling: each pixel one point
        headless::HostLayer& map = AddImageLayer(MapSize, MapSize, 0, 0, 0);
        for (std::int32_t y = 0; y < MapSize; ++y) {
            for (std::int32_t x = 0; x < MapSize; ++x) {
                float* pixel = map.image.Pixel(x, y);
                pixel[1] = static_cast<float>((x + 0.5) / MapSize);
                pixel[2] = static_cast<float>((y + 0.5) / MapSize);
                pixel[3] = 1.0f;
            }
        }
        SetLayerParam(ParamDiffuseLayer, &map);
    }
};

TEST_F(TextureCoordinateTest, UvParametersPlaceTheMapOnTheSphere)
{
    struct uv_case {
        const char* what;
        uv_settings uv;  // rotation in degrees here
    };
    const uv_case cases[] = {
        {"plane XY", {3, 1, {1, 1}, {0, 0}, 0, 0.2}},
        {"plane XZ, mirrored", {4, 2, {-2, 1.5}, {0, 0.3}, 0, 0.2}},
        {"plane ZY, rotated", {5, 1, {1, 1}, {0, 0}, -60, 0.2}},
        {"spherical, repeated and offset", {1, 1, {2, 1}, {0.1, 0.2}, 0, 0.2}},
        {"box, feathering 0.5, mirrored and rotated", {2, 2, {1.5, 1.5}, {0.1, 0}, 30, 0.5}},
    };
    StartMappedScene();
    for (const uv_case& c : cases) {
        SCOPED_TRACE(c.what);
        SetParam(ParamUvType, c.uv.type);
        SetParam(ParamUvMode, c.uv.mode);
        SetParam(ParamUvRepeatX, c.uv.repeat.u);
        SetParam(ParamUvRepeatY, c.uv.repeat.v);
        SetParam(ParamUvOffsetX, c.uv.offset.u);
        SetParam(ParamUvOffsetY, c.uv.offset.v);
        SetParam(ParamUvRotation, c.uv.rotation);
        SetParam(ParamBoxUvFeathering, c.uv.feathering);
        uv_settings uv = c.uv;
        uv.rotation = c.uv.rotation * Pi / 180.0;

        const headless::HostImage image = RenderFrame(0.0, 1, 32).output;
        ASSERT_EQ(image.width, Size);
        const FrameReport report = LastReport();
        ASSERT_EQ(report.samples.size(), 1u);
        const ReportLine& sample = report.samples[0].sample;
        ASSERT_EQ(sample["rotation"], (std::vector<double>{0, 0, 0, 1}));
        const SphereView sphere(sample);

        auto samplesAt = [&](std::int32_t x, std::int32_t y) {
            const std::optional<vec3> p = sphere.ModelPoint(x, y);
            // On the sphere the normal is the position.
            return p ? UvSamples(uv, {p->x, p->y, p->z}, {p->x, p->y, p->z}) : std::vector<uv_sample>{};
        };
        int compared = 0;
        int wrong = 0;
        for (std::int32_t y = 0; y + 1 < Size; ++y) {
            for (std::int32_t x = 0; x + 1 < Size; ++x) {
                const std::vector<uv_sample> here = samplesAt(x, y);
                const std::vector<uv_sample> right = samplesAt(x + 1, y);
                const std::vector<uv_sample> above = samplesAt(x, y + 1);
                if (here.empty() || right.empty() || above.empty())
                    continue;
                const uv_color want = CoordinateColor(uv, MapSize, here, right, above);
                if (!want.clear)
                    continue;
                ++compared;
                const float* got = image.Pixel(x, y);
                const std::string mismatch = CoordinateMismatch(want, {got[1], got[2], got[3], got[0]}, Tolerance);
                if (!mismatch.empty() && wrong++ < 4)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << mismatch;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Most of the disc lies clear of the seams and the outline.
        EXPECT_GT(compared, static_cast<int>(Pi * Radius * Radius / 3));
    }
}

}  // namespace
