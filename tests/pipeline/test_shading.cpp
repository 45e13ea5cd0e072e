// Whole frames of a few lit scenes compared pixel by pixel with the CPU
// reference of the shading formulas. The scenes are a quad with bent normals,
// so lighting varies over the image, under an identity camera at one sample
// per pixel, read back as 32-bit floats. On a mismatch the GPU's picture and
// the reference are written as PNG files beside the test.

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/pipeline/half_float.h"
#include "tests/pipeline/host_image.h"
#include "tests/pipeline/pipeline_fixture.h"
#include "tests/pipeline/quad_scene.h"
#include "tests/pipeline/reference_shading.h"
#include "tools/theme_image_generator/png_writer.h"

namespace {

constexpr int Size = 64;

// Half-float buffers and maps carry 11 significant bits, and the GPU's pow,
// acos and normalisations are float approximations, which sharp highlights
// magnify: a pixel may be off by 1 % of its value plus 0.002 in each channel.
constexpr double RelativeTolerance = 1e-2;
constexpr double AbsoluteTolerance = 2e-3;

qvsdk::vec4 Vec(double x, double y, double z, double w = 0.0)
{
    return {{{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z), static_cast<float>(w)}}};
}

light_properties Parallel(const vec3d& direction, const qvsdk::vec4& color)
{
    light_properties light;
    light.type = 0;
    light.direction = Vec(direction.x, direction.y, direction.z);
    light.color = color;
    return light;
}

light_properties Spot(const vec3d& position, const vec3d& direction, float coneAngle, float feather)
{
    light_properties light;
    light.type = 1;
    light.position = Vec(position.x, position.y, position.z);
    light.direction = Vec(direction.x, direction.y, direction.z);
    light.color = Vec(1.0, 0.95, 0.9, 1.0);
    light.coneAngle = coneAngle;
    light.coneFeather = feather;
    return light;
}

light_properties Point(const vec3d& position)
{
    light_properties light;
    light.type = 2;
    light.position = Vec(position.x, position.y, position.z);
    light.color = Vec(0.9, 1.0, 1.0, 1.0);
    return light;
}

light_properties Ambient(double level)
{
    light_properties light;
    light.type = 3;
    light.color = Vec(level, level, level, 1.0);
    return light;
}

vec3d Unit(double x, double y, double z)
{
    const double length = std::sqrt(x * x + y * y + z * z);
    return {x / length, y / length, z / length};
}

// A dome of normals over the flat quad: each corner's normal leans outwards.
Quad DomeQuad()
{
    Quad quad(-1, -1, 1, 1);
    quad.SetNormals({{{-0.5, -0.5, 1.0}, {-0.5, 0.5, 1.0}, {0.5, 0.5, 1.0}, {0.5, -0.5, 1.0}}});
    return quad;
}

std::uint8_t ToByte(double value)
{
    return static_cast<std::uint8_t>(std::lround(std::min(1.0, std::max(0.0, value)) * 255.0));
}

// Top row first, as pictures are viewed; the frame's first row is its bottom.
void WritePicture(const std::string& name, const std::vector<rgba_d>& straight)
{
    std::vector<std::uint8_t> bytes;
    for (int y = Size - 1; y >= 0; --y) {
        for (int x = 0; x < Size; ++x) {
            const rgba_d& c = straight[static_cast<std::size_t>(y * Size + x)];
            bytes.insert(bytes.end(), {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)});
        }
    }
    std::filesystem::create_directories(QV_FAILED_IMAGES_DIR);
    const std::vector<std::uint8_t> file = encode_png(Size, Size, bytes);
    std::ofstream(std::string(QV_FAILED_IMAGES_DIR) + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

class Shading : public PipelineTest {
protected:
    // Renders the dome under `scene` and compares every pixel with the reference.
    void ExpectMatchesReference(const std::string& name, const reference_scene& scene)
    {
        Renderer& renderer = TheRenderer();
        const Quad quad = DomeQuad();
        LoadedModel model(renderer, quad);
        HostImage output(Size, Size, 4, 16);
        frame_settings settings;
        settings.eye = scene.eye;
        settings.lights = scene.lights;
        RenderFrame(renderer, output, settings,
                    [&](int) { renderer.RenderModel(model.Ref(), IdentityMatrix(), scene.material); });

        std::vector<rgba_d> actual;
        std::vector<rgba_d> expected;
        double worst = 0.0;
        int wrong = 0;
        for (int y = 0; y < Size; ++y) {
            for (int x = 0; x < Size; ++x) {
                // Pixel centres, in the clip space that is also world space here.
                const double cx = (x + 0.5) / Size * 2.0 - 1.0;
                const double cy = (y + 0.5) / Size * 2.0 - 1.0;
                const Quad::fragment f = quad.At(cx, cy);
                const rgba_d premultiplied = ShadeFragment(scene, f.position, f.normal);
                const double alpha = std::min(1.0, std::max(0.0, premultiplied.a));
                const double divisor = alpha > 0.0 ? alpha : 1.0;
                const rgba_d want{premultiplied.r / divisor, premultiplied.g / divisor, premultiplied.b / divisor, alpha};
                const HostImage::argb got = output.Get(x, y);
                const rgba_d have{got[1], got[2], got[3], got[0]};
                expected.push_back(want);
                actual.push_back(have);
                const double pairs[4][2] = {{have.r, want.r}, {have.g, want.g}, {have.b, want.b}, {have.a, want.a}};
                for (const auto& pair : pairs) {
                    const double error = std::fabs(pair[0] - pair[1]);
                    const double allowed = AbsoluteTolerance + RelativeTolerance * std::fabs(pair[1]);
                    worst = std::max(worst, error / allowed);
                    if (!(error <= allowed) && wrong++ < 5) {
                        ADD_FAILURE() << name << ": pixel (" << x << ", " << y << ") is (" << have.r << ", " << have.g
                                      << ", " << have.b << ", " << have.a << "), expected (" << want.r << ", "
                                      << want.g << ", " << want.b << ", " << want.a << ")";
                    }
                }
            }
        }
        EXPECT_TRUE(output.PaddingUntouched());
        RecordProperty(name + "_worst_error_in_tolerances", std::to_string(worst));
        if (wrong > 0) {
            WritePicture(name + "-actual", actual);
            WritePicture(name + "-expected", expected);
        }
    }
};

reference_scene LitScene()
{
    reference_scene scene;
    scene.material = NeutralMaterial();
    scene.material.modelColor = Vec(0.9, 0.6, 0.3, 1.0);
    scene.material.ambient = 1.0f;
    scene.material.diffuse = 0.8f;
    scene.lights = {Ambient(0.2), Parallel(Unit(-0.3, -0.2, -1.0), Vec(1.0, 0.9, 0.8, 1.0))};
    return scene;
}

TEST_F(Shading, DiffuseLightOnly)
{
    ExpectMatchesReference("diffuse", LitScene());
}

TEST_F(Shading, SpecularUnderAParallelLight)
{
    reference_scene scene = LitScene();
    scene.material.diffuse = 0.5f;
    scene.material.specular = 1.0f;
    scene.material.glossiness = 0.5f;
    ExpectMatchesReference("specular-parallel", scene);
}

TEST_F(Shading, SpecularUnderASpotLight)
{
    reference_scene scene = LitScene();
    scene.material.modelColor = Vec(1.0, 1.0, 1.0, 1.0);
    scene.material.diffuse = 0.6f;
    scene.material.specular = 1.0f;
    scene.material.glossiness = 0.6f;
    // The cone's soft rim falls inside the quad.
    scene.lights = {Ambient(0.1), Spot({0.1, -0.1, 1.5}, Unit(0.0, 0.0, -1.0), 60.0f, 0.5f)};
    ExpectMatchesReference("specular-spot", scene);
}

TEST_F(Shading, SpecularUnderAPointLightWithSelfIllumination)
{
    reference_scene scene = LitScene();
    scene.material.diffuse = 0.5f;
    scene.material.specular = 1.0f;
    scene.material.glossiness = 0.4f;
    scene.material.illuminationColor = Vec(0.2, 0.1, 0.3, 0.5);
    scene.material.fresnel = 0.5f;
    scene.material.fresnelBias = 2.0f;
    scene.material.shadowLight = 0.5f;
    scene.material.shadowLightContrast = 2.0f;
    scene.material.shadowLightExpansion = 0.1f;
    scene.lights = {Ambient(0.1), Point({0.4, 0.3, 1.2})};
    ExpectMatchesReference("specular-point", scene);
}

TEST_F(Shading, NormalMapMadeFromABumpLayer)
{
    Renderer& renderer = TheRenderer();
    HostImage bump(Size, Size, 1, 8);
    std::vector<double> heights;
    for (int y = 0; y < Size; ++y) {
        for (int x = 0; x < Size; ++x) {
            const int value = static_cast<int>(128 + 50 * std::sin(x * 0.2) * std::cos(y * 0.15));
            heights.push_back(RoundToHalf(value / 255.0));
            bump.Set(x, y, {255, double(value), double(value), double(value)});
        }
    }
    LoadedTexture bumpTexture(renderer, renderer.LoadLayer(bump.View()));
    HostImage frame(4, 4, 1, 0);
    renderer.InputRender(0, FrameData(frame));
    LoadedTexture normalMap(renderer, renderer.ConvertBumpToNormal(bumpTexture.Get(), {Size, Size}));

    // llvmpipe's anisotropic filter moves even a one-texel-per-pixel footprint
    // by up to a texel; plain filtering shows what the shading itself does.
    if (GLEW_EXT_texture_filter_anisotropic) {
        glBindTexture(GL_TEXTURE_2D, normalMap.Get());
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    reference_scene scene = LitScene();
    scene.material.bumpTexture = normalMap.Get();
    scene.material.bumpIntensity = 0.8f;
    scene.material.flipNormalChannels = true;
    scene.material.bumpInfluence = 0.7f;
    scene.material.bumpFalloff = 0.2f;
    scene.material.specular = 0.5f;
    scene.material.glossiness = 0.5f;
    // The Sobel normal of the heights, as the conversion stores it; the pixel
    // centres meet the texel centres exactly.
    scene.normalMap = [&](double u, double v) {
        const int x = static_cast<int>(std::floor(u * Size));
        const int y = static_cast<int>(std::floor(v * Size));
        auto h = [&](int dx, int dy) {
            const int cx = std::min(std::max(x + dx, 0), Size - 1);
            const int cy = std::min(std::max(y + dy, 0), Size - 1);
            return heights[static_cast<std::size_t>(cy * Size + cx)];
        };
        const double gx = (h(1, -1) + 2 * h(1, 0) + h(1, 1)) - (h(-1, -1) + 2 * h(-1, 0) + h(-1, 1));
        const double gy = (h(-1, 1) + 2 * h(0, 1) + h(1, 1)) - (h(-1, -1) + 2 * h(0, -1) + h(1, -1));
        const vec3d n = Unit(-gx, -gy, 0.5);
        return vec3d{RoundToHalf((n.x + 1) * 0.5), RoundToHalf((n.y + 1) * 0.5), RoundToHalf((n.z + 1) * 0.5)};
    };
    ExpectMatchesReference("normal-map", scene);
}

// A 32-bit latitude-longitude image of `color(direction)`, laid out as the cube
// conversion reads it (3.1415 for pi in the vertical angle, as it uses).
HostImage LatLong(int width, int height, const std::function<rgba_d(const vec3d&)>& color)
{
    HostImage image(width, height, 4, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const double phi = ((x + 0.5) / width - 0.5) * 6.28318531;
            const double theta = ((y + 0.5) / height - 0.5) * 3.1415;
            const vec3d d{std::sin(phi) * std::cos(theta), std::sin(theta), std::cos(phi) * std::cos(theta)};
            const rgba_d c = color(d);
            image.Set(x, y, {c.a, c.r, c.g, c.b});
        }
    }
    return image;
}

qvsdk::quat AboutY(double degrees)
{
    const double half = degrees * 3.14159265358979 / 360.0;
    return {0.0f, static_cast<float>(std::sin(half)), 0.0f, static_cast<float>(std::cos(half))};
}

TEST_F(Shading, ReflectionOfASmoothEnvironment)
{
    Renderer& renderer = TheRenderer();
    // Smooth enough that the cube's texels and the image's pass for the function itself.
    auto sky = [](const vec3d& direction) {
        const vec3d d = Unit(direction.x, direction.y, direction.z);
        return rgba_d{0.5 + 0.4 * d.x, 0.5 + 0.4 * d.y, 0.5 + 0.4 * d.z, 1.0};
    };
    HostImage image = LatLong(128, 64, sky);
    LoadedTexture latLong(renderer, renderer.LoadLayer(image.View()));
    LoadedTexture cube(renderer, renderer.ConvertEnvToCubeMap(latLong.Get()));

    reference_scene scene;
    scene.material = NeutralMaterial();
    // Black: the diffuse term reads the roughest level, which has no closed form;
    // its content is covered by the constant environment below.
    scene.material.modelColor = Vec(0.0, 0.0, 0.0, 1.0);
    scene.material.environmentTexture = cube.Get();
    scene.material.glossiness = 1.0f;  // a mirror: reflections come from level 0
    scene.material.reflectivity = 0.3f;
    scene.material.environmentGamma = 1.5f;
    scene.material.environmentBrightness = 1.2f;
    scene.material.environmentRotation = AboutY(30.0);
    scene.environment = [&](const vec3d& d, double) { return sky(d); };
    ExpectMatchesReference("environment", scene);
}

TEST_F(Shading, ReflectionAndDiffuseLightOfAConstantEnvironment)
{
    Renderer& renderer = TheRenderer();
    const rgba_d sky{0.4, 0.5, 0.6, 1.0};
    HostImage image = LatLong(32, 16, [&](const vec3d&) { return sky; });
    LoadedTexture latLong(renderer, renderer.LoadLayer(image.View()));
    LoadedTexture cube(renderer, renderer.ConvertEnvToCubeMap(latLong.Get()));

    reference_scene scene;
    scene.material = NeutralMaterial();
    scene.material.environmentTexture = cube.Get();
    scene.material.glossiness = 0.5f;
    scene.material.reflectivity = 0.5f;
    scene.environment = [&](const vec3d&, double) { return sky; };
    ExpectMatchesReference("environment-constant", scene);
}

}  // namespace
