// Texture coordinates. The diffuse map's colour is its own texture coordinate
// (red u, green v, blue 1), and the quad is drawn unlit, so every pixel of the
// frame shows where the mapping sampled the map. Each pixel is compared with
// the mapping formulas (uv_reference.h) wherever its coordinates lie clear of
// the map's seams.

#include <array>
#include <cmath>
#include <string>

#include "tests/pipeline/host_image.h"
#include "tests/pipeline/pipeline_fixture.h"
#include "tests/pipeline/quad_scene.h"
#include "tests/pipeline/uv_reference.h"

namespace {

constexpr int Size = 64;     // the frame
constexpr int MapSize = 64;  // the map, square: a linear ramp on every mip level
constexpr double Pi = 3.14159265358979323846;

// Half-float map and frame buffers keep 11 significant bits (a step of 2^-11
// just below 1); the GPU's float trigonometry and mip averaging add a little.
constexpr double Tolerance = 2e-3;

struct mapping_case {
    const char* what;
    uv_settings uv;  // rotation in degrees here
};

// The surface under the frame: its depth rises across it, so every planar
// projection varies in both directions; its normal leans to +x, -y and +z.
const std::array<double, 4> Depths = {-0.9, -0.2, 0.3, -0.4};
const vec3d Normal = {0.6, -0.45, 0.66};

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
        {"spherical", {1, 1, {1, 1}, {0, 0}, 0, 0.2}},
        {"spherical, repeated, offset and rotated", {1, 1, {2, 1.5}, {0.1, -0.3}, 35, 0.2}},
        {"spherical, mirrored", {1, 2, {-3, 2.5}, {0.2, 0}, 0, 0.2}},
        {"plane XY", {3, 1, {1, 1}, {0, 0}, 0, 0.2}},
        {"plane XZ", {4, 1, {1.5, 2}, {0, 0}, -50, 0.2}},
        {"plane ZY", {5, 1, {1, 1}, {0.25, 0.4}, 0, 0.2}},
        {"repeat", {3, 1, {2.5, -1.5}, {0.3, -0.2}, 0, 0.2}},
        {"mirror", {3, 2, {2.5, -1.5}, {0.3, -0.2}, 0, 0.2}},
        {"rotation", {3, 1, {1, 1}, {0, 0}, 120, 0.2}},
        {"box, feathering 1", {2, 1, {1, 1}, {0, 0}, 0, 1}},
        {"box, feathering 0.5, mirrored and rotated", {2, 2, {1.5, 1.5}, {0.1, 0}, 20, 0.5}},
        {"box, feathering 0.2", {2, 1, {1, 1}, {0, 0}, 0, 0.2}},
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
        uv_settings uv = c.uv;
        uv.rotation = c.uv.rotation * Pi / 180.0;
        material_properties material = UnlitMaterial({{{1.0f, 1.0f, 1.0f, 1.0f}}});
        material.diffuseTexture = texture.Get();
        material.diffuseBlend = 1.0f;
        material.uvType = uv.type;
        material.uvMode = uv.mode;
        material.uvRepeat = {static_cast<float>(uv.repeat.u), static_cast<float>(uv.repeat.v)};
        material.uvOffset = {static_cast<float>(uv.offset.u), static_cast<float>(uv.offset.v)};
        material.uvRotation = static_cast<float>(uv.rotation);
        material.uvFeathering = static_cast<float>(uv.feathering);
        HostImage output(Size, Size, 4, 0);
        RenderFrame(renderer, output, frame_settings{},
                    [&](int) { renderer.RenderModel(model.Ref(), IdentityMatrix(), material); });

        // The samples at a pixel centre, in clip space, which is model space here.
        auto samplesAt = [&](double px, double py) {
            const Quad::fragment f = quad.At((px + 0.5) / Size * 2.0 - 1.0, (py + 0.5) / Size * 2.0 - 1.0);
            return UvSamples(uv, {f.position.x, f.position.y, f.position.z}, {f.normal.x, f.normal.y, f.normal.z});
        };
        int compared = 0;
        int wrong = 0;
        for (int y = 0; y + 1 < Size; ++y) {
            for (int x = 0; x + 1 < Size; ++x) {
                const uv_color want = CoordinateColor(uv, MapSize, samplesAt(x, y), samplesAt(x + 1, y),
                                                      samplesAt(x, y + 1));
                if (!want.clear)
                    continue;
                ++compared;
                const HostImage::argb got = output.Get(x, y);
                const std::string mismatch = CoordinateMismatch(want, {got[1], got[2], got[3], got[0]}, Tolerance);
                if (!mismatch.empty() && wrong++ < 4)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << mismatch;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Most of the frame lies clear of the seams: the comparison saw it.
        EXPECT_GT(compared, Size * Size / 3);
    }
}

}  // namespace
