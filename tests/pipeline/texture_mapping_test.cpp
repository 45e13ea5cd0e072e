// Texture coordinates. The diffuse map's colour is its own texture coordinate
// (red u, green v, blue 1), and the quad is drawn unlit, so every pixel of the
// frame shows where the mapping sampled the map. Each pixel is compared with
// the mapping formulas, worked out here in double precision, wherever its
// coordinates lie clear of the map's seams (where filtering blends the two
// sides of a jump or a fold).

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tests/pipeline/host_image.h"
#include "tests/pipeline/pipeline_fixture.h"
#include "tests/pipeline/quad_scene.h"

namespace {

constexpr int Size = 64;     // the frame
constexpr int MapSize = 64;  // the map, square: a linear ramp on every mip level
constexpr double Pi = 3.14159265358979323846;

// Half-float map and frame buffers keep 11 significant bits (a step of 2^-11
// just below 1); the GPU's float trigonometry and mip averaging add a little.
constexpr double Tolerance = 2e-3;

struct uv {
    double u, v;
};

// One projection of the map that a pixel blends: its weight and its texture
// coordinates before wrapping.
struct map_sample {
    double weight;
    uv at;
};

struct mapping_case {
    const char* what;
    int type;  // 1 spherical, 2 box, 3 plane XY, 4 plane XZ, 5 plane ZY
    int mode;  // 1 repeat, 2 mirror
    uv repeat;
    uv offset;
    double rotationDegrees;
    double feathering;
};

// The surface under the frame: its depth rises across it, so every planar
// projection varies in both directions; its normal leans to +x, -y and +z.
const std::array<double, 4> Depths = {-0.9, -0.2, 0.3, -0.4};
const vec3d Normal = {0.6, -0.45, 0.66};

uv Rotate(const mapping_case& c, double x, double y)
{
    const double r = c.rotationDegrees * Pi / 180.0;
    return {x * std::cos(r) - y * std::sin(r), y * std::cos(r) + x * std::sin(r)};
}

uv Planar(const mapping_case& c, double x, double y)
{
    const uv r = Rotate(c, x, y);
    return {r.u * 0.5 * c.repeat.u + c.offset.u + 0.5, r.v * 0.5 * c.repeat.v + c.offset.v + 0.5};
}

// Longitude and latitude of the direction of p, turned about the map's centre.
uv Spherical(const mapping_case& c, const vec3d& p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const vec3d d = {p.x / length, p.y / length, p.z / length};
    const double u = -std::atan2(-d.x, -d.z) / (2.0 * Pi) + 0.5;
    const double v = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) / Pi + 0.5;
    const uv r = Rotate(c, u - 0.5, v - 0.5);
    return {(r.u + 0.5) * c.repeat.u + c.offset.u, (r.v + 0.5) * c.repeat.v + c.offset.v};
}

// Box weights of the three axes for direction n: the sharper the higher the
// exponent (1 at feathering 1, 65 at 0); only axes n points along positively.
std::array<double, 3> BoxWeights(const mapping_case& c, const vec3d& n)
{
    const double exponent = (1.0 - c.feathering) * (1.0 - c.feathering) * 64.0 + 1.0;
    std::array<double, 3> w = {std::pow(std::fabs(n.x), exponent), std::pow(std::fabs(n.y), exponent),
                               std::pow(std::fabs(n.z), exponent)};
    const double sum = w[0] + w[1] + w[2];
    const double along[3] = {n.x, n.y, n.z};
    for (std::size_t i = 0; i < 3; ++i)
        w[i] = along[i] > 0.0 ? w[i] / sum : 0.0;
    return w;
}

// The three axis projections of q (halved) for direction n, seen from the
// positive side of each axis the normal points along.
void AddBoxSide(const mapping_case& c, const vec3d& n, const vec3d& q, std::vector<map_sample>& samples)
{
    const std::array<double, 3> w = BoxWeights(c, n);
    const vec3d s = {q.x * 0.5, q.y * 0.5, q.z * 0.5};
    const uv projections[3] = {Rotate(c, s.z, s.y), Rotate(c, s.x, s.z), Rotate(c, s.x, s.y)};
    for (std::size_t i = 0; i < 3; ++i) {
        const uv& r = projections[i];
        samples.push_back(
            {w[i], {r.u * c.repeat.u + c.offset.u + 0.5, r.v * c.repeat.v + c.offset.v + 0.5}});
    }
}

// What the mapping samples for the model-space point p with normal n.
std::vector<map_sample> MapSamples(const mapping_case& c, const vec3d& p, const vec3d& n)
{
    switch (c.type) {
    case 1:
        return {{1.0, Spherical(c, p)}};
    case 2: {
        // Two blends: the axes the normal points along see the point with x
        // negated, the axes it points against see it with z negated.
        std::vector<map_sample> samples;
        AddBoxSide(c, n, {-p.x, p.y, p.z}, samples);
        AddBoxSide(c, {-n.x, -n.y, -n.z}, {p.x, p.y, -p.z}, samples);
        return samples;
    }
    case 3:
        return {{1.0, Planar(c, p.x, p.y)}};
    case 4:
        return {{1.0, Planar(c, p.x, p.z)}};
    default:
        return {{1.0, Planar(c, p.z, p.y)}};
    }
}

// The coordinate a wrapped texture reads for t: its fraction when repeated,
// folded back at every whole number when mirrored.
double Wrap(int mode, double t)
{
    if (mode == 1)
        return t - std::floor(t);
    const double m = t - 2.0 * std::floor(t / 2.0);
    return m <= 1.0 ? m : 2.0 - m;
}

// Distance of t from the nearest whole number, where a wrapped map has its seams.
double SeamDistance(double t)
{
    return std::fabs(t - std::round(t));
}

// A 32-bit host image whose texel centres hold their own texture coordinates.
HostImage CoordinateMap()
{
    HostImage map(MapSize, MapSize, 4, 0);
    for (int y = 0; y < MapSize; ++y) {
        for (int x = 0; x < MapSize; ++x)
            map.Set(x, y, {1.0, (x + 0.5) / MapSize, (y + 0.5) / MapSize, 1.0});
    }
    return map;
}

using TextureMapping = PipelineTest;

TEST_F(TextureMapping, MapsShowWhereTheFormulasPutThem)
{
    const mapping_case cases[] = {
        {"spherical", 1, 1, {1, 1}, {0, 0}, 0, 0.2},
        {"spherical, repeated, offset and rotated", 1, 1, {2, 1.5}, {0.1, -0.3}, 35, 0.2},
        {"spherical, mirrored", 1, 2, {-3, 2.5}, {0.2, 0}, 0, 0.2},
        {"plane XY", 3, 1, {1, 1}, {0, 0}, 0, 0.2},
        {"plane XZ", 4, 1, {1.5, 2}, {0, 0}, -50, 0.2},
        {"plane ZY", 5, 1, {1, 1}, {0.25, 0.4}, 0, 0.2},
        {"repeat", 3, 1, {2.5, -1.5}, {0.3, -0.2}, 0, 0.2},
        {"mirror", 3, 2, {2.5, -1.5}, {0.3, -0.2}, 0, 0.2},
        {"rotation", 3, 1, {1, 1}, {0, 0}, 120, 0.2},
        {"box, feathering 1", 2, 1, {1, 1}, {0, 0}, 0, 1},
        {"box, feathering 0.5, mirrored and rotated", 2, 2, {1.5, 1.5}, {0.1, 0}, 20, 0.5},
        {"box, feathering 0.2", 2, 1, {1, 1}, {0, 0}, 0, 0.2},
    };

    Renderer& renderer = TheRenderer();
    HostImage map = CoordinateMap();
    LoadedTexture texture(renderer, renderer.LoadLayer(map.View()));
    ASSERT_NE(texture.Get(), 0u);
    Quad quad(-1, -1, 1, 1);
    quad.SetDepths(Depths);
    quad.SetNormals({Normal, Normal, Normal, Normal});
    LoadedModel model(renderer, quad);

    for (const mapping_case& c : cases) {
        SCOPED_TRACE(c.what);
        material_properties material = UnlitMaterial({{{1.0f, 1.0f, 1.0f, 1.0f}}});
        material.diffuseTexture = texture.Get();
        material.diffuseBlend = 1.0f;
        material.uvType = c.type;
        material.uvMode = c.mode;
        material.uvRepeat = {static_cast<float>(c.repeat.u), static_cast<float>(c.repeat.v)};
        material.uvOffset = {static_cast<float>(c.offset.u), static_cast<float>(c.offset.v)};
        material.uvRotation = static_cast<float>(c.rotationDegrees * Pi / 180.0);
        material.uvFeathering = static_cast<float>(c.feathering);
        HostImage output(Size, Size, 4, 0);
        RenderFrame(renderer, output, frame_settings{},
                    [&](int) { renderer.RenderModel(model.Ref(), IdentityMatrix(), material); });

        // The samples at a pixel centre, in clip space, which is model space here.
        auto samplesAt = [&](double px, double py) {
            const Quad::fragment f = quad.At((px + 0.5) / Size * 2.0 - 1.0, (py + 0.5) / Size * 2.0 - 1.0);
            return MapSamples(c, f.position, f.normal);
        };
        int compared = 0;
        int wrong = 0;
        for (int y = 0; y + 1 < Size; ++y) {
            for (int x = 0; x + 1 < Size; ++x) {
                const std::vector<map_sample> here = samplesAt(x, y);
                const std::vector<map_sample> right = samplesAt(x + 1, y);
                const std::vector<map_sample> up = samplesAt(x, y + 1);
                double red = 0.0;
                double green = 0.0;
                double blue = 0.0;
                bool clear = true;
                for (std::size_t i = 0; i < here.size(); ++i) {
                    const map_sample& s = here[i];
                    if (s.weight < 1e-4)
                        continue;
                    // The filter reaches about as far as the coordinates move
                    // from one pixel to the next, and a texel more.
                    const double step =
                        std::max({std::fabs(right[i].at.u - s.at.u), std::fabs(right[i].at.v - s.at.v),
                                  std::fabs(up[i].at.u - s.at.u), std::fabs(up[i].at.v - s.at.v)});
                    const double margin = 2.0 * step + 1.5 / MapSize;
                    clear = clear && SeamDistance(s.at.u) > margin && SeamDistance(s.at.v) > margin;
                    red += s.weight * Wrap(c.mode, s.at.u);
                    green += s.weight * Wrap(c.mode, s.at.v);
                    blue += s.weight;
                }
                if (!clear)
                    continue;
                ++compared;
                const HostImage::argb got = output.Get(x, y);
                const bool matches = std::fabs(got[0] - 1.0) <= Tolerance && std::fabs(got[1] - red) <= Tolerance &&
                                     std::fabs(got[2] - green) <= Tolerance && std::fabs(got[3] - blue) <= Tolerance;
                if (!matches && wrong++ < 4) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is (" << got[1] << ", " << got[2] << ", "
                                  << got[3] << ", " << got[0] << "), expected (" << red << ", " << green << ", "
                                  << blue << ", 1)";
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        // Most of the frame lies clear of the seams: the comparison saw it.
        EXPECT_GT(compared, Size * Size / 3);
    }
}

}  // namespace
