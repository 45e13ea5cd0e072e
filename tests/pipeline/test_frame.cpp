// One frame through the pipeline: buffers that follow the output's size, row
// bytes and sample count, the running average of the passes, multisampled
// edges, the faces each surface mode draws and the lights that count.

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/pipeline/host_image.h"
#include "tests/pipeline/pipeline_fixture.h"
#include "tests/pipeline/quad_scene.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <utility>

#include "resources/shaders/shader_sources.h"
#include "src/renderer/program_binary_cache.h"
#include "tests/support/small_disk.h"
#include "tests/support/test_folder.h"
#endif

namespace {

using argb = HostImage::argb;
using FramePipeline = PipelineTest;

qvsdk::vec4 Rgba(float r, float g, float b, float a)
{
    return {{{r, g, b, a}}};
}

// Every pixel holds `expected` (straight colour, host order a, r, g, b, in
// channel units of the image's depth) within `tolerance`.
void ExpectEvery(const HostImage& image, const argb& expected, double tolerance, const std::string& what)
{
    int wrong = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            const argb actual = image.Get(x, y);
            for (std::size_t c = 0; c < 4; ++c) {
                if (std::fabs(actual[c] - expected[c]) > tolerance && wrong++ < 4) {
                    ADD_FAILURE() << what << ": pixel (" << x << ", " << y << ") channel " << c << " is "
                                  << actual[c] << ", expected " << expected[c];
                }
            }
        }
    }
    EXPECT_TRUE(image.PaddingUntouched()) << what;
}

// The host value the output kernel writes for a straight channel value in 0 to 1.
double HostValue(std::uint8_t depth, double value)
{
    if (depth == 4)
        return value;
    if (depth == 2)
        return std::floor(std::floor(value * 65535.0) / 2.0);
    return std::floor(value * 255.0);
}

TEST_F(FramePipeline, FramesFollowChangesOfSizeRowBytesAndSamples)
{
    Renderer& renderer = TheRenderer();
    LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
    const unsigned maxSamples = static_cast<unsigned>(MaxSamples());
    // Each frame has a colour of its own, so a stale buffer or a row written at
    // the last frame's pitch shows.
    const struct {
        const char* what;
        int width, height, padding;
        unsigned samples;
        std::uint8_t depth;
    } frames[] = {
        {"first frame", 8, 6, 0, 0, 1},
        {"same frame again", 8, 6, 0, 0, 1},
        {"wider rows", 8, 6, 20, 0, 1},
        {"larger output", 24, 10, 4, 0, 1},
        {"multisampled", 24, 10, 4, maxSamples, 1},
        {"other depth, same row bytes", 12, 10, 4 + 24 * 4 - 12 * 8, maxSamples, 2},
        {"back to one sample", 12, 10, 0, 0, 2},
    };
    int index = 0;
    for (const auto& f : frames) {
        ++index;
        HostImage output(f.width, f.height, f.depth, f.padding);
        const float level = static_cast<float>(index) / 8.0f;
        frame_settings settings;
        settings.samples = f.samples;
        RenderFrame(renderer, output, settings, [&](int) {
            renderer.RenderModel(quad.Ref(), IdentityMatrix(), UnlitMaterial(Rgba(level, 1.0f - level, 0.5f, 1.0f)));
        });
        const argb expected = {HostValue(f.depth, 1.0), HostValue(f.depth, level),
                               HostValue(f.depth, 1.0 - level), HostValue(f.depth, 0.5)};
        ExpectEvery(output, expected, 0.0, f.what);
    }
}

TEST_F(FramePipeline, MultisampledFramesUseTheContextsLimitAndSoftenEdges)
{
    Renderer& renderer = TheRenderer();
    const int samples = MaxSamples();
    ASSERT_GE(samples, 2);
    // Asking for more than the context has is clamped to its limit.
    const unsigned request = 16;
    const int width = 10;
    HostImage output(width, 4, 4, 0);
    // The right edge crosses the middle column at four tenths of its width.
    const double edge = -1.0 + 2.0 * (5.4 / width);
    LoadedModel quad(renderer, Quad(-1, -1, edge, 1));
    frame_settings settings;
    settings.samples = request;
    RenderFrame(renderer, output, settings,
                [&](int) { renderer.RenderModel(quad.Ref(), IdentityMatrix(), UnlitMaterial(Rgba(1, 1, 1, 1))); });

    const render_target& target = pipeline_test_access::MultisampleColor(renderer);
    ASSERT_TRUE(target.multisampled);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, target.id);
    GLint textureSamples = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D_MULTISAMPLE, 0, GL_TEXTURE_SAMPLES, &textureSamples);
    glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 0);
    EXPECT_EQ(textureSamples, samples);

    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(output.Get(4, y)[0], 1.0);
        EXPECT_EQ(output.Get(6, y)[0], 0.0);
        const double alpha = output.Get(5, y)[0];
        EXPECT_GT(alpha, 0.0) << "row " << y;
        EXPECT_LT(alpha, 1.0) << "row " << y;
        const double covered = alpha * samples;
        EXPECT_NEAR(covered, std::round(covered), 1e-3) << "row " << y << ": not a whole number of samples";
    }

    // One sample: the pixel centre alone decides.
    RenderFrame(renderer, output, {},
                [&](int) { renderer.RenderModel(quad.Ref(), IdentityMatrix(), UnlitMaterial(Rgba(1, 1, 1, 1))); });
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(output.Get(5, y)[0], 0.0);
}

TEST_F(FramePipeline, RunningAverageOfPassesIsTheirMean)
{
    Renderer& renderer = TheRenderer();
    LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
    const std::vector<qvsdk::vec4> passColors = {Rgba(1.0f, 0.0f, 0.2f, 1.0f), Rgba(0.0f, 1.0f, 0.4f, 0.5f),
                                                 Rgba(0.5f, 0.5f, 0.6f, 0.25f), Rgba(0.2f, 0.9f, 0.8f, 1.0f),
                                                 Rgba(0.7f, 0.1f, 1.0f, 0.75f)};
    for (const unsigned samples : {0u, static_cast<unsigned>(MaxSamples())}) {
        for (int passes = 1; passes <= static_cast<int>(passColors.size()); ++passes) {
            HostImage output(6, 5, 4, 8);
            frame_settings settings;
            settings.samples = samples;
            settings.passes = passes;
            RenderFrame(renderer, output, settings, [&](int pass) {
                renderer.RenderModel(quad.Ref(), IdentityMatrix(), UnlitMaterial(passColors[pass - 1]));
            });
            // The passes are averaged premultiplied, in every channel.
            double sum[4] = {};
            for (int k = 0; k < passes; ++k) {
                const qvsdk::vec4& c = passColors[k];
                sum[0] += c.w;
                sum[1] += c.x * c.w;
                sum[2] += c.y * c.w;
                sum[3] += c.z * c.w;
            }
            const double alpha = sum[0] / passes;
            const argb expected = {alpha, sum[1] / passes / alpha, sum[2] / passes / alpha, sum[3] / passes / alpha};
            ExpectEvery(output, expected, 4e-3,
                        std::to_string(passes) + " passes at " + std::to_string(samples) + " samples");
        }
    }
}

TEST_F(FramePipeline, SurfaceModesDrawTheirFaces)
{
    Renderer& renderer = TheRenderer();
    LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
    // The quad faces the camera. All faces: the back pass draws nothing, the
    // front pass is blended over it by its own alpha.
    const struct {
        int mode;
        float alpha;
        argb expected;
    } cases[] = {
        {2, 1.0f, {1.0, 0.5, 0.25, 1.0}},
        {3, 1.0f, {0.0, 0.0, 0.0, 0.0}},
        {1, 1.0f, {1.0, 0.5, 0.25, 1.0}},
        {1, 0.5f, {0.5, 0.25, 0.125, 0.5}},
    };
    for (const auto& c : cases) {
        HostImage output(4, 4, 4, 0);
        material_properties material = UnlitMaterial(Rgba(0.5f, 0.25f, 1.0f, c.alpha));
        material.surfaceMode = c.mode;
        RenderFrame(renderer, output, {}, [&](int) { renderer.RenderModel(quad.Ref(), IdentityMatrix(), material); });
        ExpectEvery(output, c.expected, 1e-3, "surface mode " + std::to_string(c.mode));
    }
}

light_properties Light(int type, const qvsdk::vec4& color)
{
    light_properties light;
    light.type = type;
    light.color = color;
    light.direction = Rgba(0.0f, 0.0f, -1.0f, 0.0f);
    return light;
}

TEST_F(FramePipeline, OnlyTheFirstEightLightsAndTheAmbientBeforeThemCount)
{
    Renderer& renderer = TheRenderer();
    LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
    material_properties material = NeutralMaterial();
    material.ambient = 1.0f;
    material.diffuse = 1.0f;

    frame_settings settings;
    settings.lights.push_back(Light(3, Rgba(0.1f, 0.2f, 0.3f, 1.0f)));
    for (int i = 0; i < 8; ++i)
        settings.lights.push_back(Light(0, Rgba(0.0f, 0.0f, 0.0f, 1.0f)));
    // Head-on onto the quad: either would brighten every pixel if it were read.
    settings.lights.push_back(Light(0, Rgba(1.0f, 1.0f, 1.0f, 1.0f)));
    settings.lights.push_back(Light(3, Rgba(0.5f, 0.5f, 0.5f, 1.0f)));

    HostImage output(4, 4, 4, 0);
    RenderFrame(renderer, output, settings, [&](int) { renderer.RenderModel(quad.Ref(), IdentityMatrix(), material); });
    ExpectEvery(output, {1.0, 0.1, 0.2, 0.3}, 1e-3, "eight black lights between two ambients");

    settings.lights.clear();
    RenderFrame(renderer, output, settings, [&](int) { renderer.RenderModel(quad.Ref(), IdentityMatrix(), material); });
    ExpectEvery(output, {1.0, 0.0, 0.0, 0.0}, 1e-3, "no lights");
}

#ifndef _WIN32
// A renderer whose program cache lies on a disk with no room for the binaries,
// made in this (new) process: it renders its frame, and no temporary file is
// left behind. Ends the process with 0 when all is so.
[[noreturn]] void RenderWithTheCacheOnAFullDisk(const std::string& folder)
{
    if (!small_disk::Mount(folder, 64 * 1024))
        std::_Exit(3);
    const std::string cacheFolder = folder + "/Kernel Cache";
    int code = 0;
    {
        Renderer renderer(ShaderSources::Table(), ProgramBinaryCache(qvsdk::file_path(cacheFolder)));
        LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
        HostImage output(8, 6, 1, 0);
        RenderFrame(renderer, output, frame_settings{}, [&](int) {
            renderer.RenderModel(quad.Ref(), IdentityMatrix(), UnlitMaterial(Rgba(0.25f, 0.5f, 1.0f, 1.0f)));
        });
        for (int y = 0; y < output.Height(); ++y)
            for (int x = 0; x < output.Width(); ++x)
                if (output.Get(x, y) != argb{255, 63, 127, 255})
                    code = 1;
    }
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(cacheFolder, error))
        if (file.path().extension() == ".tmp")
            code = 2;
    std::_Exit(code);
}

// The program cache's entries as the files hold them: key and binary.
std::vector<std::pair<std::string, std::vector<unsigned char>>> CacheEntries(const std::filesystem::path& folder)
{
    std::vector<std::pair<std::string, std::vector<unsigned char>>> entries;
    for (const auto& file : std::filesystem::directory_iterator(folder)) {
        std::ifstream in(file.path(), std::ios::binary);
        const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        constexpr std::size_t header = 8 + 4 * 8;
        std::uint64_t keyBytes = 0;
        if (bytes.size() < header)
            continue;
        std::memcpy(&keyBytes, bytes.data() + 16, sizeof keyBytes);
        if (keyBytes > bytes.size() - header)
            continue;
        entries.emplace_back(std::string(bytes.begin() + header, bytes.begin() + header + keyBytes),
                             std::vector<unsigned char>(bytes.begin() + header + keyBytes, bytes.end()));
    }
    return entries;
}

// The entry of the program built with the define, among the entries.
std::vector<unsigned char> BinaryOf(const std::vector<std::pair<std::string, std::vector<unsigned char>>>& entries,
                                    const std::string& define)
{
    for (const auto& entry : entries)
        if (entry.first.find("#define " + define + "\n") != std::string::npos)
            return entry.second;
    return {};
}

// Puts a well-formed entry under the key into the folder as a file of the
// user's, through a cache of another folder (storing into an open folder would
// set it aside).
void Plant(const std::filesystem::path& folder, const std::string& key, const std::vector<unsigned char>& binary)
{
    const std::filesystem::path maker = folder.string() + "_maker";
    const ProgramBinaryCache making{qvsdk::file_path(maker.string())};
    making.Store(key, binary);
    const std::filesystem::path made(making.EntryPath(key).native());
    std::filesystem::copy_file(made, folder / made.filename(), std::filesystem::copy_options::overwrite_existing);
    std::filesystem::remove_all(maker);
}

// A program that declares the renderer's kernels with another argument type
// and writes 0.75 into every channel of every pixel of a float frame.
constexpr const char* otherProgram = R"(
__kernel void output(__read_only image2d_t image, __global float* buffer, uint rowBytes, float exponent,
                     __global const uint* levels)
{
    int x = get_global_id(0);
    int y = get_global_id(1);
    if (x >= get_image_width(image) || y >= get_image_height(image))
        return;
    __global float* pixel = (__global float*)((__global uchar*)buffer + (size_t)y * rowBytes) + 4 * x;
    pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.75f;
}
__kernel void input(__write_only image2d_t image, __global const uchar* buffer, uint rowBytes) {}
)";

// Cache entries that cannot be trusted are never run: the renderer builds its
// programs again, starts, and its frames are right. Each case spoils the cache a
// renderer filled: planted while the folder was open to others (the 32-bit
// program's binary under the key of the 8-bit one, built last, so after a
// store has closed the folder), grown to 1 TB (sparse), another program's
// binary under every key, or a sibling output program's binary under another's
// key (the last two well-formed, the checksum made to match). The 8- and
// 16-bit frames' rows have room for float pixels, so a wrong program shows in
// their pixels and padding rather than writing past the buffer.
[[noreturn]] void RenderWithSpoiltCaches();

TEST_F(FramePipeline, ACacheEntryThatCannotBeTrustedIsBuiltAgain)
{
    // A process of its own: renderers made and destroyed beside the fixture's
    // would take the shared objects of this one's drivers with them.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RenderWithSpoiltCaches(), testing::ExitedWithCode(0), "");
}

// Ends the process with 0 when every frame was right.
void RenderWithSpoiltCaches()
{
    const std::filesystem::path folder =
        std::filesystem::path(test_folder::Root()) / ("spoilt_cache_" + std::to_string(::getpid()));
    const std::string depth32 = std::string(ShaderSources::Table()[13]);
    const std::string depth16 = std::string(ShaderSources::Table()[15]);
    const std::string depth8 = std::string(ShaderSources::Table()[17]);
    const auto keyOf = [&](const std::string& define) {
        for (const auto& entry : CacheEntries(folder))
            if (entry.first.find("#define " + define + "\n") != std::string::npos)
                return entry.first;
        return std::string();
    };
    std::vector<unsigned char> otherBinary;
    {
        ShaderSources::table other = ShaderSources::Table();
        other[12] = otherProgram;
        const std::filesystem::path otherFolder = folder.string() + "_other";
        Renderer renderer(other, ProgramBinaryCache(qvsdk::file_path(otherFolder.string())));
        otherBinary = BinaryOf(CacheEntries(otherFolder), depth32);
        std::filesystem::remove_all(otherFolder);
    }
    if (otherBinary.empty()) {
        ADD_FAILURE() << "no binary of the other program";
        std::_Exit(1);
    }

    const struct {
        const char* what;
        std::function<bool()> spoil;  // false: cannot be done here
    } cases[] = {
        {"planted in a folder open to others", [&] {
             const std::vector<unsigned char> binary32 = BinaryOf(CacheEntries(folder), depth32);
             const std::string key8 = keyOf(depth8);
             if (binary32.empty() || key8.empty() || ::chmod(folder.c_str(), 0777) != 0)
                 return false;
             Plant(folder, key8, binary32);
             return true;
         }},
        {"an entry of 1 TB", [&] {
             std::error_code error;
             for (const auto& file : std::filesystem::directory_iterator(folder))
                 std::filesystem::resize_file(file.path(), std::uintmax_t{1} << 40, error);
             return !error;
         }},
        {"another program under every key", [&] {
             for (const auto& entry : CacheEntries(folder))
                 ProgramBinaryCache(qvsdk::file_path(folder.string())).Store(entry.first, otherBinary);
             return true;
         }},
        {"the 32-bit program under the 8-bit key, the 8-bit one under the 16-bit key", [&] {
             const auto entries = CacheEntries(folder);
             const std::vector<unsigned char> binary32 = BinaryOf(entries, depth32);
             const std::vector<unsigned char> binary8 = BinaryOf(entries, depth8);
             const std::string key8 = keyOf(depth8);
             const std::string key16 = keyOf(depth16);
             if (binary32.empty() || binary8.empty() || key8.empty() || key16.empty())
                 return false;
             const ProgramBinaryCache cache(qvsdk::file_path(folder.string()));
             cache.Store(key8, binary32);
             cache.Store(key16, binary8);
             return true;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(folder);
        for (int start = 0; start < 2; ++start) {
            if (start == 1 && !c.spoil()) {
                ADD_FAILURE() << "could not spoil the cache";
                break;
            }
            Renderer renderer(ShaderSources::Table(), ProgramBinaryCache(qvsdk::file_path(folder.string())));
            LoadedModel quad(renderer, Quad(-1, -1, 1, 1));
            const std::string when = start == 0 ? "first start" : "after the spoiling";
            HostImage floats(8, 6, 4, 0);
            HostImage shorts(8, 6, 2, 8 * 8);
            HostImage bytes(8, 6, 1, 8 * 12);
            for (HostImage* output : {&floats, &shorts, &bytes}) {
                RenderFrame(renderer, *output, frame_settings{}, [&](int) {
                    renderer.RenderModel(quad.Ref(), IdentityMatrix(), UnlitMaterial(Rgba(0.25f, 0.5f, 1.0f, 1.0f)));
                });
            }
            ExpectEvery(floats, {1.0, 0.25, 0.5, 1.0}, 1e-3, when + ", float frame");
            ExpectEvery(shorts, {32767, 8191, 16383, 32767}, 0.0, when + ", 16-bit frame");
            ExpectEvery(bytes, {255, 63, 127, 255}, 0.0, when + ", 8-bit frame");
        }
        EXPECT_EQ(CacheEntries(folder).size(), 3u);
    }
    std::filesystem::remove_all(folder);
    std::_Exit(testing::Test::HasFailure() ? 1 : 0);
}

TEST_F(FramePipeline, ACacheOnAFullDiskCostsOnlyTheBuild)
{
    // Made and removed here; the process the death test starts runs these
    // lines again in a test folder of its own, which goes at the program's
    // next run.
    const std::string folder = test_folder::Root() + "/full_cache_disk";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    ASSERT_FALSE(error) << folder << ": " << error.message();
    const bool skipped = small_disk::RunOnSmallDisk(folder, 4096, [] { return 0; }).skipped;
    if (!skipped) {
        // A process of its own: the drivers of this one do not survive a fork.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(RenderWithTheCacheOnAFullDisk(folder), testing::ExitedWithCode(0), "");
    }
    ::rmdir(folder.c_str());
    if (skipped)
        GTEST_SKIP() << "no right to mount a small disk here";
}
#endif

}  // namespace
