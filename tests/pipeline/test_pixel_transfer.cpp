// The OpenCL "output" and "input" kernels as the renderer runs them: the bytes
// they write to and read from host buffers at 8, 16 and 32 bits per channel,
// on rows with padding, and the buffers the renderer refuses.

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/renderer/map_exception.h"
#include "src/renderer/request_exception.h"
#include "tests/pipeline/half_float.h"
#include "tests/pipeline/host_image.h"
#include "tests/pipeline/pipeline_fixture.h"
#include "tests/pipeline/quad_scene.h"

namespace {

using argb = HostImage::argb;

struct output_case {
    const char* what;
    qvsdk::vec4 texel;  // the premultiplied colour in the average: r, g, b, a
    argb expected8;
    argb expected16;
    argb expected32;
};

// The unlit pass writes its model colour premultiplied, so the colour that
// leaves `texel` in the average is the texel divided by its alpha.
qvsdk::vec4 ColorFor(const qvsdk::vec4& texel)
{
    if (texel.w == 0.0f)
        return {{{0.0f, 0.0f, 0.0f, 0.0f}}};
    return {{{texel.x / texel.w, texel.y / texel.w, texel.z / texel.w, texel.w}}};
}

const output_case outputCases[] = {
    {"half-transparent colour is un-premultiplied; fractions dropped",
     {{{0.5f, 0.25f, 0.0f, 0.5f}}}, {127, 255, 127, 0}, {16383, 32767, 16383, 0}, {0.5, 1.0, 0.5, 0.0}},
    {"opaque white is the full value, 32767 at 16 bits",
     {{{1.0f, 1.0f, 1.0f, 1.0f}}}, {255, 255, 255, 255}, {32767, 32767, 32767, 32767}, {1.0, 1.0, 1.0, 1.0}},
    {"alpha 0 leaves colour undivided",
     {{{0.0f, 0.0f, 0.0f, 0.0f}}}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0.0, 0.0, 0.0, 0.0}},
    {"colour above 1 saturates below 32 bits only",
     {{{2.0f, 1.0f, 0.25f, 0.5f}}}, {127, 255, 255, 127}, {16383, 32767, 32767, 16383}, {0.5, 4.0, 2.0, 0.5}},
    {"alpha above 1 is clamped to 1 before dividing",
     {{{1.0f, 0.5f, 2.0f, 2.0f}}}, {255, 255, 127, 255}, {32767, 32767, 16383, 32767}, {1.0, 1.0, 0.5, 2.0}},
};

class PixelTransfer : public PipelineTest, public testing::WithParamInterface<std::uint8_t> {};

std::string DepthName(const testing::TestParamInfo<std::uint8_t>& info)
{
    return std::to_string(info.param * 8) + "bits";
}

// Fast relaxed maths may leave pow a few ulps off even for the exponent 1; the
// integer depths absorb that, the float depth shows it.
void ExpectPixel(std::uint8_t bytesPerChannel, const argb& actual, const argb& expected, const std::string& what)
{
    for (std::size_t c = 0; c < 4; ++c) {
        if (bytesPerChannel == 4)
            EXPECT_NEAR(actual[c], expected[c], 4e-7 * std::max(1.0, std::fabs(expected[c]))) << what << ", channel " << c;
        else
            EXPECT_EQ(actual[c], expected[c]) << what << ", channel " << c;
    }
}

TEST_P(PixelTransfer, OutputWritesEachCaseIntoPaddedRowsAndLeavesThePadding)
{
    const std::uint8_t depth = GetParam();
    constexpr int caseCount = static_cast<int>(std::size(outputCases));
    constexpr int height = 3;
    HostImage output(caseCount, height, depth, 13);
    Renderer& renderer = TheRenderer();

    std::vector<std::unique_ptr<LoadedModel>> columns;
    for (int i = 0; i < caseCount; ++i) {
        const double x0 = -1.0 + 2.0 * i / caseCount;
        const double x1 = -1.0 + 2.0 * (i + 1) / caseCount;
        columns.push_back(std::make_unique<LoadedModel>(renderer, Quad(x0, -1.0, x1, 1.0)));
    }
    RenderFrame(renderer, output, {}, [&](int) {
        for (int i = 0; i < caseCount; ++i)
            renderer.RenderModel(columns[i]->Ref(), IdentityMatrix(),
                                 UnlitMaterial(ColorFor(outputCases[i].texel)));
    });

    for (int i = 0; i < caseCount; ++i) {
        const output_case& c = outputCases[i];
        const argb& expected = depth == 4 ? c.expected32 : depth == 2 ? c.expected16 : c.expected8;
        for (int y = 0; y < height; ++y)
            ExpectPixel(depth, output.Get(i, y), expected, std::string(c.what) + ", row " + std::to_string(y));
    }
    EXPECT_TRUE(output.PaddingUntouched());
}

TEST_P(PixelTransfer, OutputAppliesTheExponentToColourOnly)
{
    const std::uint8_t depth = GetParam();
    HostImage output(2, 2, depth, 8);
    Renderer& renderer = TheRenderer();
    LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
    frame_settings settings;
    settings.exponent = 0.5f;
    RenderFrame(renderer, output, settings, [&](int) {
        renderer.RenderModel(quad.Ref(), IdentityMatrix(),
                             UnlitMaterial({{{0.25f, 0.0625f, 1.0f, 1.0f}}}));
    });
    const argb expected = depth == 4 ? argb{1.0, 0.5, 0.25, 1.0}
                          : depth == 2 ? argb{32767, 16383, 8191, 32767}
                                       : argb{255, 127, 63, 255};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            const argb actual = output.Get(x, y);
            for (std::size_t c = 0; c < 4; ++c)
                EXPECT_NEAR(actual[c], expected[c], depth == 4 ? 1e-6 : 1.0) << "channel " << c;
        }
    }
    EXPECT_TRUE(output.PaddingUntouched());
}

struct input_pixel {
    argb host;          // as stored: a, r, g, b
    double texel[4];    // expected before half rounding: r, g, b, a
};

std::vector<input_pixel> InputPixels(std::uint8_t depth)
{
    if (depth == 1) {
        return {{{255, 255, 0, 0}, {1, 0, 0, 1}},
                {{0, 128, 64, 32}, {128 / 255.0, 64 / 255.0, 32 / 255.0, 0}},
                {{17, 1, 254, 100}, {1 / 255.0, 254 / 255.0, 100 / 255.0, 17 / 255.0}}};
    }
    if (depth == 2) {
        // 32768 lies above 1.0 by less than half a half-float step and lands on it.
        return {{{32767, 32767, 0, 16384}, {1, 0, 16384 / 32767.0, 1}},
                {{0, 65535, 32768, 1}, {65535 / 32767.0, 32768 / 32767.0, 1 / 32767.0, 0}},
                {{1000, 20000, 30000, 12345}, {20000 / 32767.0, 30000 / 32767.0, 12345 / 32767.0, 1000 / 32767.0}}};
    }
    return {{{0.25, -1.0, 3.5, 0.125}, {-1.0, 3.5, 0.125, 0.25}},
            {{1.0, 0.5, 0.75, 1000.0}, {0.5, 0.75, 1000.0, 1.0}},
            {{0.0, 1e-3, 2.0, 0.1}, {1e-3, 2.0, 0.1, 0.0}}};
}

TEST_P(PixelTransfer, InputReadsEachPixelOfPaddedRows)
{
    const std::uint8_t depth = GetParam();
    const std::vector<input_pixel> pixels = InputPixels(depth);
    const int width = 3;
    const int height = 4;
    HostImage source(width, height, depth, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            source.Set(x, y, pixels[static_cast<std::size_t>(x + y) % pixels.size()].host);
    }
    // The host's buffer ends with the last row's pixels: nothing after them may be read.
    layer view = source.View();
    const std::size_t used = static_cast<std::size_t>(view.rowBytes) * (height - 1) + width * 4 * depth;
    std::vector<std::uint8_t> exact(view.pixels, view.pixels + used);
    view.pixels = exact.data();

    Renderer& renderer = TheRenderer();
    LoadedTexture texture(renderer, renderer.LoadLayer(view));
    ASSERT_NE(texture.Get(), 0u);
    std::vector<float> texels(static_cast<std::size_t>(width) * height * 4);
    glBindTexture(GL_TEXTURE_2D, texture.Get());
    GLint internalFormat = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internalFormat);
    EXPECT_EQ(internalFormat, GL_RGBA16F);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const input_pixel& p = pixels[static_cast<std::size_t>(x + y) % pixels.size()];
            for (std::size_t c = 0; c < 4; ++c) {
                EXPECT_EQ(texels[(static_cast<std::size_t>(y) * width + x) * 4 + c], RoundToHalf(p.texel[c]))
                    << "pixel (" << x << ", " << y << "), channel " << c;
            }
        }
    }
}

// Frames whose exponents come back after others (an animated gamma scrubbed
// back and forth) and more exponents than the renderer keeps tables for: each
// frame's levels are its own exponent's, exactly.
TEST_P(PixelTransfer, ExponentsThatComeBackKeepTheirOwnLevels)
{
    const std::uint8_t depth = GetParam();
    if (depth == 4)
        GTEST_SKIP() << "float output has no level table";
    HostImage output(2, 2, depth, 0);
    Renderer& renderer = TheRenderer();
    LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
    // Exact in half floats, and off every level boundary at these exponents.
    const double colour[3] = {0.25, 0.625, 0.875};
    const float exponents[] = {1 / 2.2f, 1 / 1.8f, 1 / 2.2f, 0.7f, 1.3f, 2.5f, 3.1f, 1 / 1.8f, 1 / 2.2f, 2.5f};
    for (float exponent : exponents) {
        frame_settings settings;
        settings.exponent = exponent;
        RenderFrame(renderer, output, settings, [&](int) {
            renderer.RenderModel(quad.Ref(), IdentityMatrix(),
                                 UnlitMaterial({{{0.25f, 0.625f, 0.875f, 1.0f}}}));
        });
        const double top = depth == 2 ? 32767 : 255;
        const auto level = [&](double value) {
            const double power = std::pow(value, static_cast<double>(exponent));
            return depth == 2 ? std::floor(std::floor(power * 65535.0) / 2.0) : std::floor(power * 255.0);
        };
        const argb expected{top, level(colour[0]), level(colour[1]), level(colour[2])};
        ExpectPixel(depth, output.Get(1, 1), expected, "exponent " + std::to_string(exponent));
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, PixelTransfer, testing::Values(std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{4}),
                         DepthName);

using PixelTransferRefusals = PipelineTest;

TEST_F(PixelTransferRefusals, LayerWithoutPixelsGivesNoTexture)
{
    EXPECT_EQ(TheRenderer().LoadLayer(layer{}), 0u);
}

// Refused as maps: the renderer stands and holds no texture more.
TEST_F(PixelTransferRefusals, LayersThatCannotBeReadSafelyAreRefused)
{
    HostImage image(4, 4, 1, 0);
    struct refusal {
        const char* what;
        layer source;
        std::string message;  // the whole message, or its start
    };
    layer badDepth = image.View();
    badDepth.bytesPerChannel = 3;
    layer shortRows = image.View();
    shortRows.rowBytes = 15;
    layer negativeRows = image.View();
    negativeRows.rowBytes = -16;
    // Only the size is looked at before the refusal, so the buffer need not be that large.
    // The limit is read in the renderer's context: made first when this test runs alone.
    const std::size_t held = TheRenderer().GetTextureCount();
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    ASSERT_GT(maxTextureSize, 0);
    const std::string limit = std::to_string(maxTextureSize);
    const std::string over = limit + " x " + limit;
    layer tooWide = image.View();
    tooWide.width = maxTextureSize + 1;
    tooWide.rowBytes = tooWide.width * 4;
    tooWide.height = 1;
    layer tooTall = image.View();
    tooTall.width = 1;
    tooTall.rowBytes = 4;
    tooTall.height = maxTextureSize + 1;
    layer huge = image.View();
    huge.width = 16;
    huge.height = 16384;
    huge.rowBytes = 2147483647;
    const refusal refusals[] = {
        {"3 bytes per channel", badDepth, "unsupported bytes per channel"},
        {"rows shorter than their pixels", shortRows, "pixel buffer is smaller than its pixels"},
        {"negative row bytes", negativeRows, "pixel buffer is smaller than its pixels"},
        {"wider than the largest texture", tooWide,
         "map of " + std::to_string(maxTextureSize + 1) + " x 1 pixels is over the largest texture of " + over +
             " pixels"},
        {"taller than the largest texture", tooTall,
         "map of 1 x " + std::to_string(maxTextureSize + 1) + " pixels is over the largest texture of " + over +
             " pixels"},
        {"over the device's allocation limit", huge,
         "map of 16 x 16384 pixels needs 35184372072448 bytes, over the largest buffer of "},
    };
    for (const refusal& r : refusals) {
        try {
            TheRenderer().LoadLayer(r.source);
            ADD_FAILURE() << r.what << ": accepted";
        } catch (const map_exception& e) {
            EXPECT_EQ(std::string(e.what()).rfind(r.message, 0), 0u) << r.what << ": " << e.what();
        }
        EXPECT_EQ(TheRenderer().GetTextureCount(), held) << r.what;
    }
}

TEST_F(PixelTransferRefusals, OutputsThatCannotBeWrittenSafelyAreRefused)
{
    HostImage image(4, 4, 2, 0);
    render_data badDepth = FrameData(image);
    badDepth.bytesPerChannel = 3;
    render_data shortRows = FrameData(image);
    shortRows.output.rowBytes = 4 * 8 - 1;
    // A buffer this large cannot be made; the size is refused before any allocation.
    render_data huge = FrameData(image);
    huge.output.rowBytes = 2147483647;
    huge.output.height = 16384;
    huge.output.width = 16;
    const struct {
        const char* what;
        render_data data;
        const char* message;
    } refusals[] = {
        {"3 bytes per channel", badDepth, "output of 4 x 4 pixels: unsupported bytes per channel"},
        {"rows shorter than their pixels", shortRows,
         "output of 4 x 4 pixels: pixel buffer is smaller than its pixels"},
        {"over the device's allocation limit", huge,
         "output of 16 x 16384 pixels needs 35184372072448 bytes, over the largest buffer of "},
    };
    for (const auto& r : refusals) {
        // A good frame first: its output objects must not serve the refused one.
        HostImage good(4, 4, 1, 0);
        TheRenderer().InputRender(0, FrameData(good));
        try {
            TheRenderer().InputRender(0, r.data);
            ADD_FAILURE() << r.what << ": accepted";
        } catch (const request_exception& e) {
            // The renderer stays: the refusal is the frame's alone.
            EXPECT_EQ(std::string(e.what()).substr(0, std::strlen(r.message)), r.message) << r.what;
        }
        EXPECT_THROW(TheRenderer().OutputRender(1.0f), std::runtime_error) << r.what;
    }
}

}  // namespace
