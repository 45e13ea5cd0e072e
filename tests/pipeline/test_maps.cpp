// Map conversions: bump maps to normal maps, latitude-longitude images to
// prefiltered environment cubes, and the cube face table.

#include <GL/glew.h>

#include <array>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "src/renderer/map_exception.h"
#include "tests/pipeline/half_float.h"
#include "tests/pipeline/host_image.h"
#include "tests/pipeline/pipeline_fixture.h"
#include "tests/pipeline/quad_scene.h"

namespace {

using MapConversions = PipelineTest;

// Reads one mip level back as RGBA floats, setting width and height to that level's size. The
// target is what gets bound and the face is what gets queried: they differ for a cube map, whose
// six faces are read one at a time, and are the same for a 2D texture. The target is left with
// nothing bound.
std::vector<float> TextureLevel(GLenum target, GLenum face, GLuint texture, int level, int& width, int& height)
{
    glBindTexture(target, texture);
    glGetTexLevelParameteriv(face, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(face, level, GL_TEXTURE_HEIGHT, &height);
    // Four floats make every row a multiple of 16 bytes, so no pack alignment adds padding and
    // this size is exact.
    std::vector<float> texels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glGetTexImage(face, level, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(target, 0);
    return texels;
}

// A 32-bit host image of one colour (r, g, b, a).
HostImage Uniform(int width, int height, const std::array<double, 4>& rgba)
{
    HostImage image(width, height, 4, 0);
    // The host order puts alpha first, so the colour is rotated here from r, g, b, a.
    image.Fill({rgba[3], rgba[0], rgba[1], rgba[2]});
    return image;
}

TEST_F(MapConversions, ConstantEnvironmentStaysConstantAtEveryPrefilteredLevel)
{
    Renderer& renderer = TheRenderer();
    const std::array<double, 4> color = {0.3, 0.6, 0.9, 1.0};
    HostImage image = Uniform(64, 32, color);
    // Each pass through a half-float target may land one step below the exact
    // mean (llvmpipe rounds towards zero there); seven passes make the deepest level.
    const double tolerance = 8.0 / 2048.0;
    LoadedTexture latLong(renderer, renderer.LoadLayer(image.View()));

    // The first round checks the levels the conversion itself leaves. The second converts a fresh
    // cube and generates its chain again with the last argument true.
    for (const bool uniformChain : {false, true}) {
        LoadedTexture cube(renderer, renderer.ConvertEnvToCubeMap(latLong.Get()));
        ASSERT_NE(cube.Get(), 0u);
        if (uniformChain)
            renderer.GenerateIrradianceCubeMipmaps(cube.Get(), {512, 512}, GL_RGBA16F, true);
        const std::string mode = uniformChain ? "uniform chain" : "effect's mode";

        glBindTexture(GL_TEXTURE_CUBE_MAP, cube.Get());
        GLint maxLevel = 0;
        glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, &maxLevel);
        // 512 >> 6 is 8, so the chain has seven levels and ends at 8 by 8 texels instead of
        // running down to 1.
        EXPECT_EQ(maxLevel, 6) << mode;
        for (int level = 0; level <= 6; ++level) {
            for (GLenum face = 0; face < 6; ++face) {
                int width = 0;
                int height = 0;
                const std::vector<float> texels = TextureLevel(
                    GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, cube.Get(), level, width, height);
                EXPECT_EQ(width, 512 >> level);
                EXPECT_EQ(height, 512 >> level);
                int wrong = 0;
                for (std::size_t i = 0; i < texels.size(); ++i) {
                    // A value such as 0.3 has no exact half-float form, so the comparison starts
                    // from the nearest value the texture can hold. The tolerance is relative: for
                    // 0.3 it allows about 0.0012.
                    const double expected = RoundToHalf(color[i % 4]);
                    // The counter moves only for texels out of tolerance, so each face of a level
                    // reports at most three failures.
                    if (std::fabs(texels[i] - expected) > tolerance * expected && wrong++ < 3) {
                        ADD_FAILURE() << mode << ", level " << level << ", face " << face << ", texel " << i / 4
                                      << " channel " << i % 4 << ": " << texels[i] << ", expected " << expected;
                    }
                }
            }
        }
    }
}

// Each map texture counts from its load or conversion to its unload, which
// deletes it; a conversion keeps its source.
TEST_F(MapConversions, TexturesAreHeldUntilUnloaded)
{
    Renderer& renderer = TheRenderer();
    const std::size_t start = renderer.GetTextureCount();
    HostImage image = Uniform(32, 16, {0.5, 0.5, 0.5, 1.0});
    const GLuint plain = renderer.LoadLayer(image.View());
    const GLuint normals = renderer.ConvertBumpToNormal(plain, {32, 16});
    const GLuint cube = renderer.ConvertEnvToCubeMap(plain);
    // The source layer and the two textures made from it, so neither conversion used up or
    // replaced its source.
    EXPECT_EQ(renderer.GetTextureCount(), start + 3);
    std::size_t held = 3;
    // The source goes first, while the normal map and the cube must still exist when their turn
    // comes. The expected count above the start falls to 2, 1 and 0.
    for (const GLuint texture : {plain, normals, cube}) {
        ASSERT_TRUE(glIsTexture(texture));
        renderer.UnloadLayer(texture);
        EXPECT_FALSE(glIsTexture(texture));
        EXPECT_EQ(renderer.GetTextureCount(), start + --held);
    }
}

// A conversion that fails on the GPU fails as a map: it leaves no texture
// behind, and the next conversion succeeds.
TEST_F(MapConversions, AFailedConversionLeavesNothingBehind)
{
    Renderer& renderer = TheRenderer();
    HostImage image = Uniform(8, 8, {0.5, 0.5, 0.5, 1.0});
    LoadedTexture bump(renderer, renderer.LoadLayer(image.View()));
    // Taken after the source is loaded, so the source is part of the count that the failed
    // conversion must leave unchanged.
    const std::size_t held = renderer.GetTextureCount();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // One texel more than the context's largest width, so OpenGL refuses the target texture. The
    // height of 1 keeps the width the sole cause.
    EXPECT_THROW(renderer.ConvertBumpToNormal(bump.Get(), {maxTextureSize + 1, 1}), map_exception);
    EXPECT_EQ(renderer.GetTextureCount(), held);
    LoadedTexture normals(renderer, renderer.ConvertBumpToNormal(bump.Get(), {8, 8}));
    EXPECT_NE(normals.Get(), 0u);
    // Just the new normal map is added; a texture left over from the failed conversion would make
    // this two more.
    EXPECT_EQ(renderer.GetTextureCount(), held + 1);
}

TEST_F(MapConversions, NoMapGivesNoConversion)
{
    // 0 is OpenGL's name for no texture. Both conversions hand it back instead of throwing.
    EXPECT_EQ(TheRenderer().ConvertEnvToCubeMap(0), 0u);
    EXPECT_EQ(TheRenderer().ConvertBumpToNormal(0, {16, 16}), 0u);
}

TEST_F(MapConversions, FlatBumpMapGivesStraightUpNormals)
{
    Renderer& renderer = TheRenderer();
    HostImage image = Uniform(40, 24, {0.5, 0.5, 0.5, 1.0});
    LoadedTexture bump(renderer, renderer.LoadLayer(image.View()));
    LoadedTexture normals(renderer, renderer.ConvertBumpToNormal(bump.Get(), {40, 24}));
    ASSERT_NE(normals.Get(), 0u);
    // Every level of the chain: the mean of equal normals is that normal.
    for (int level = 0; level <= 3; ++level) {
        int width = 0;
        int height = 0;
        const std::vector<float> texels = TextureLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, normals.Get(), level, width, height);
        ASSERT_EQ(width, 40 >> level);
        // Equal heights have no gradient, so the normal is (0, 0, 1), stored as (n + 1) / 2. These
        // values are exact in half floats, which is why the texels are compared without a
        // tolerance.
        const float expected[4] = {0.5f, 0.5f, 1.0f, 1.0f};
        for (std::size_t i = 0; i < texels.size(); ++i)
            ASSERT_EQ(texels[i], expected[i % 4]) << "level " << level << ", texel " << i / 4;
    }
}

// The normal the bump program makes from 8-bit grey heights, in double, with
// the texture's half floats and its clamp at the edges.
std::array<double, 3> SobelNormal(const std::vector<int>& bytes, int width, int height, int x, int y, double scaleX,
                                  double scaleY)
{
    // Height at an offset from (x, y). At x = 0 the left neighbour is column 0 itself, so the
    // horizontal gradient there spans one step instead of two.
    auto h = [&](int dx, int dy) {
        const int cx = std::min(std::max(x + dx, 0), width - 1);
        const int cy = std::min(std::max(y + dy, 0), height - 1);
        return RoundToHalf(bytes[static_cast<std::size_t>(cy * width + cx)] / 255.0);
    };
    // Sobel weights 1, 2, 1 on the columns either side. Heights that rise by 0.01 per pixel to the
    // right give 4 * 0.02 = 0.08.
    const double gx = (h(1, -1) + 2 * h(1, 0) + h(1, 1)) - (h(-1, -1) + 2 * h(-1, 0) + h(-1, 1));
    const double gy = (h(-1, 1) + 2 * h(0, 1) + h(1, 1)) - (h(-1, -1) + 2 * h(0, -1) + h(1, -1));
    const double nx = -gx * scaleX;
    const double ny = -gy * scaleY;
    // The 0.25 is the square of the fixed z of 0.5, so the length is never zero, even on flat
    // ground. The normal leans away from rising heights, hence the negated gradients.
    const double length = std::sqrt(nx * nx + ny * ny + 0.25);
    return {nx / length, ny / length, 0.5 / length};
}

TEST_F(MapConversions, BumpGradientsFollowTheDownsampleFactorOfEachAxis)
{
    Renderer& renderer = TheRenderer();
    const int width = 32;
    const int height = 16;
    // The 12 bytes of padding per row make a load that ignores the row bytes show up as skewed
    // heights.
    HostImage image(width, height, 1, 12);
    std::vector<int> bytes;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The wave and the ramp stay between 68 and 250, so no byte overflows, and the heights
            // vary along both axes.
            const int value = static_cast<int>(128 + 60 * std::sin(x * 0.4) * std::cos(y * 0.3) + 2 * x);
            // Row by row, the order in which SobelNormal indexes the heights.
            bytes.push_back(value);
            image.Set(x, y, {255, static_cast<double>(value), static_cast<double>(value), static_cast<double>(value)});
        }
    }
    LoadedTexture bump(renderer, renderer.LoadLayer(image.View()));

    // The scale factors of the last frame, per axis: 1 at full resolution, 2 at half.
    HostImage frame(4, 4, 1, 0);
    const float scales[][2] = {{1.0f, 1.0f}, {2.0f, 2.0f}, {2.0f, 1.0f}, {1.0f, 2.0f}};
    std::array<std::vector<float>, std::size(scales)> results;
    for (std::size_t s = 0; s < std::size(scales); ++s) {
        // Must come before the conversion, which takes no scale of its own and uses the factors of
        // this frame.
        renderer.InputRender(0, FrameData(frame, scales[s][0], scales[s][1]));
        LoadedTexture normals(renderer, renderer.ConvertBumpToNormal(bump.Get(), {width, height}));
        int w = 0;
        int h = 0;
        results[s] = TextureLevel(GL_TEXTURE_2D, GL_TEXTURE_2D, normals.Get(), 0, w, h);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // The gradient is multiplied by the reciprocal of the factor: a factor of 2 halves
                // the slope on that axis alone. The two mixed cases would catch swapped axes.
                const std::array<double, 3> n =
                    SobelNormal(bytes, width, height, x, y, 1.0 / scales[s][0], 1.0 / scales[s][1]);
                const float* texel = &results[s][static_cast<std::size_t>(y * width + x) * 4];
                for (std::size_t c = 0; c < 3; ++c) {
                    // Components from -1 to 1 are stored as 0 to 1, so a component of 0 is
                    // expected as 0.5.
                    ASSERT_NEAR(texel[c], RoundToHalf((n[c] + 1.0) * 0.5), 2e-3)
                        << "scale " << scales[s][0] << " x " << scales[s][1] << ", texel (" << x << ", " << y << ") channel " << c;
                }
                ASSERT_EQ(texel[3], 1.0f);
            }
        }
    }
    // At half resolution a pixel spans two of the layer's: the same byte steps
    // make half the slope.
    const std::size_t at = static_cast<std::size_t>(5 * width + 9) * 4;
    // Decodes x and z of texel (9, 5) and divides them. The normal's length cancels out, leaving a
    // slope proportional to the gradient times its scale, so the two results can be compared
    // directly.
    const double fullSlope = (results[0][at] * 2 - 1) / (results[0][at + 2] * 2 - 1);
    const double halfSlope = (results[1][at] * 2 - 1) / (results[1][at + 2] * 2 - 1);
    EXPECT_NEAR(halfSlope, fullSlope * 0.5, 0.01 * std::fabs(fullSlope));
}

// The face OpenGL picks for a direction and the texel coordinates there.
void CubeLookup(const double d[3], int& face, double& s, double& t)
{
    // The axis with the largest magnitude picks the face and its sign picks the side; on a tie x
    // wins over y, and y over z. For (1, 0.2, -0.4) the face is 0, with sc 0.4, tc -0.2 and ma 1,
    // which gives s = 0.7 and t = 0.4. The direction must not be zero, as ma is the divisor.
    const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    double sc = 0, tc = 0, ma = 0;
    if (ax >= ay && ax >= az) {
        face = d[0] > 0 ? 0 : 1;
        sc = d[0] > 0 ? -d[2] : d[2];
        tc = -d[1];
        ma = ax;
    } else if (ay >= az) {
        face = d[1] > 0 ? 2 : 3;
        sc = d[0];
        tc = d[1] > 0 ? d[2] : -d[2];
        ma = ay;
    } else {
        face = d[2] > 0 ? 4 : 5;
        sc = d[2] > 0 ? d[0] : -d[0];
        tc = -d[1];
        ma = az;
    }
    s = (sc / ma + 1) / 2;
    t = (tc / ma + 1) / 2;
}

TEST_F(MapConversions, CubeFaceTableMatchesTheCubeMapLayout)
{
    // Each face's directions, looked up as OpenGL looks up a cube, land on the
    // same face at the same texel coordinates that drew them.
    for (int face = 0; face < 6; ++face) {
        qvsdk::vec4 initial{}, incX{}, incY{};
        Renderer::GetEnvCubeCoords(face, initial, incX, incY);
        EXPECT_EQ(initial.w, 0.0f);
        // The samples stay inside the face, because on an edge two axes tie and the lookup could
        // name the neighbouring face.
        for (const double u : {0.1, 0.5, 0.9}) {
            for (const double v : {0.2, 0.5, 0.8}) {
                // The start direction plus u and v steps across the face. It needs no normalising,
                // as the lookup divides by the largest component.
                const double d[3] = {initial.x + u * incX.x + v * incY.x, initial.y + u * incX.y + v * incY.y,
                                     initial.z + u * incX.z + v * incY.z};
                int found = -1;
                double s = 0, t = 0;
                CubeLookup(d, found, s, t);
                EXPECT_EQ(found, face) << "u " << u << ", v " << v;
                EXPECT_NEAR(s, u, 1e-6) << "face " << face;
                EXPECT_NEAR(t, v, 1e-6) << "face " << face;
            }
        }
    }

    // Faces outside 0 to 5 must leave the outputs as they were. The sevens are marker values that
    // any write would most likely disturb.
    qvsdk::vec4 initial{{{7, 7, 7, 7}}}, incX = initial, incY = initial;
    Renderer::GetEnvCubeCoords(6, initial, incX, incY);
    Renderer::GetEnvCubeCoords(-1, initial, incX, incY);
    for (const qvsdk::vec4* v : {&initial, &incX, &incY})
        EXPECT_TRUE(v->x == 7 && v->y == 7 && v->z == 7 && v->w == 7);
}

}  // namespace
