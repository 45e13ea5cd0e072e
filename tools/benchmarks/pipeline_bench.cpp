// Side by side, at 1920x1080 and 3840x2160: the output and input conversions
// at 8, 16 and 32 bits per channel against a memcpy of the same bytes, one
// full frame at the context's highest sample count, and the environment
// prefilter. Times are wall-clock: the work runs on the drivers' threads.

#include <GL/glew.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "private_data_folder.h"
#include "src/renderer/renderer.h"
#include "src/sphere/model_matrix.h"
#include "src/sphere/sphere_mesh.h"

namespace {

// The benchmarks share this one renderer. Main creates it before the runs and resets it after
// them, so it is destroyed while main still runs and not during static destruction.
std::unique_ptr<Renderer> renderer;

// A host buffer of `width` by `height` pixels with `bytesPerChannel` channels.
struct host_buffer {
    // The width is widened to size_t before the multiplication, so the byte count is not computed
    // in int: 1920 by 1080 at one byte per channel gives 8,294,400 bytes. Filling with 0x40 gives
    // each pixel the same value at any depth: 64 in 8 bits, 16448 in 16 bits and about 3.004 as a
    // float.
    host_buffer(int width, int height, std::uint8_t bytesPerChannel)
        : bytes(static_cast<std::size_t>(width) * height * 4 * bytesPerChannel, 0x40)
    {
        view.width = width;
        view.height = height;
        view.bytesPerChannel = bytesPerChannel;
        // Rows are packed without padding: 1920 pixels at 4 bytes per channel take 30720 bytes.
        view.rowBytes = width * 4 * bytesPerChannel;
        // The view points into this object's own vector, so a copy of a host_buffer would still
        // view the original's bytes. Pass it by reference and keep it alive while the renderer
        // uses the view.
        view.pixels = bytes.data();
    }
    std::vector<std::uint8_t> bytes;
    layer view;
};

// Input and output are views of the same memory, so one buffer serves both ends of a frame. The
// buffer is const here, but the view's pointer still leads to its bytes.
render_data FrameData(const host_buffer& output)
{
    render_data data;
    data.output = output.view;
    data.input = output.view;
    data.width = output.view.width;
    data.height = output.view.height;
    data.bytesPerChannel = output.view.bytesPerChannel;
    return data;
}

// Call this after the timing loop, when iterations() is the number of passes done. The library
// divides the total by the measured time to report a rate.
void SetBytes(benchmark::State& state, const host_buffer& buffer)
{
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(buffer.bytes.size()));
}

// InputRender runs once, before the loop, with a sample count of 0, so the time covers
// OutputRender alone. Dividing the bits by 8 gives the bytes per channel: 8, 16 and 32 become 1, 2
// and 4.
void Output(benchmark::State& state)
{
    host_buffer output(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                       static_cast<std::uint8_t>(state.range(2) / 8));
    renderer->InputRender(0, FrameData(output));
    for (auto _ : state)
        renderer->OutputRender(1.0f);
    SetBytes(state, output);
}

// Each pass unloads the layer it loaded, so layers do not pile up over the iterations; the time
// therefore includes the unloading.
void Input(benchmark::State& state)
{
    host_buffer source(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                       static_cast<std::uint8_t>(state.range(2) / 8));
    for (auto _ : state)
        renderer->UnloadLayer(renderer->LoadLayer(source.view));
    SetBytes(state, source);
}

// The target vector is zero-filled before the loop, so its memory has been written once before the
// timing starts.
void Memcpy(benchmark::State& state)
{
    host_buffer from(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
                     static_cast<std::uint8_t>(state.range(2) / 8));
    std::vector<std::uint8_t> to(from.bytes.size());
    for (auto _ : state) {
        std::memcpy(to.data(), from.bytes.data(), to.size());
        // Nothing reads the copy, so without this line and the next the compiler could drop the
        // memcpy and time an empty loop.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    SetBytes(state, from);
}

qvsdk::mat4 Identity()
{
    // The braces zero all the elements. The diagonal of a 4 by 4 matrix lies 5 elements apart,
    // whether it is stored by rows or by columns.
    qvsdk::mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// The flat colour needs no image file. The latitude-longitude layer is released here once
// converted, while the cube passes to the caller, who must release it with UnloadLayer.
unsigned ConstantEnvironmentCube()
{
    host_buffer sky(256, 128, 1);
    const unsigned latLong = renderer->LoadLayer(sky.view);
    const unsigned cube = renderer->ConvertEnvToCubeMap(latLong);
    renderer->UnloadLayer(latLong);
    return cube;
}

// The built-in sphere, lit by one parallel light and the ambient, with
// specular light and environment reflections, both faces, 8 bits per channel.
void FullFrame(benchmark::State& state)
{
    const SphereMesh mesh = InflateSphereMesh();
    const model_ref model = renderer->LoadModel(mesh.indices.data(), static_cast<unsigned>(mesh.indices.size()),
                                                mesh.vertices.data(), static_cast<unsigned>(mesh.vertices.size()));
    const unsigned cube = ConstantEnvironmentCube();
    // Starting at 0 gives the variable a defined value even if the query fails and writes nothing.
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    host_buffer output(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);

    render_properties camera;
    // With identity view and projection, the model matrix alone places the sphere: its 0.8 scale
    // is the only change of size, and there is no perspective. The eye position is therefore given
    // separately.
    camera.viewMatrix = Identity();
    camera.projectionMatrix = Identity();
    camera.eyePosition = {{{0.0f, 0.0f, 3.0f, 0.0f}}};
    camera.viewWidth = static_cast<float>(output.view.width);
    camera.viewHeight = static_cast<float>(output.view.height);
    light_properties sun;
    sun.type = 0;
    // The direction is not of unit length; it measures about 1.086.
    sun.direction = {{{-0.3f, -0.3f, -1.0f, 0.0f}}};
    sun.color = {{{1.0f, 1.0f, 1.0f, 1.0f}}};
    light_properties ambient;
    ambient.type = 3;
    ambient.color = {{{0.2f, 0.2f, 0.2f, 1.0f}}};
    const std::vector<light_properties> lights = {sun, ambient};
    material_properties material;
    material.modelColor = {{{0.8f, 0.5f, 0.3f, 1.0f}}};
    material.shadowLightContrast = 1.0f;
    material.diffuse = 0.8f;
    material.ambient = 1.0f;
    material.specular = 1.0f;
    material.glossiness = 0.6f;
    material.reflectivity = 0.2f;
    material.environmentTexture = cube;
    const qvsdk::mat4 matrix = MakeModelMatrix({{{0.0f, 0.0f, 0.0f, 0.0f}}}, {0.0f, 0.0f, 0.0f, 1.0f}, 0.8f);

    // The mesh and the cube are made before the loop, so each pass times a whole frame and no
    // loading. The frame is set up with its buffer and sample count first, then gets its camera
    // and lights, and is drawn, blended and written out at the end.
    for (auto _ : state) {
        renderer->InputRender(static_cast<unsigned>(maxSamples), FrameData(output));
        renderer->UpdateRenderProperties(camera);
        renderer->SetLights(lights);
        renderer->PreRender();
        renderer->RenderModel(model, matrix, material);
        renderer->BlendToFrameBuffer(1.0f);
        renderer->OutputRender(1.0f);
    }
    state.counters["samples"] = maxSamples;
    // The material refers to the cube in every pass, so it can be released only after the loop.
    renderer->UnloadLayer(cube);
    renderer->UnloadModel(model);
}

// The source layer is loaded once outside the timing. Each pass frees the cube it made, so the
// time covers the conversion and that release.
void EnvironmentPrefilter(benchmark::State& state)
{
    host_buffer sky(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 1);
    const unsigned latLong = renderer->LoadLayer(sky.view);
    for (auto _ : state)
        renderer->UnloadLayer(renderer->ConvertEnvToCubeMap(latLong));
    renderer->UnloadLayer(latLong);
}

// Two sizes by three depths give six runs for each benchmark. The order width, height, bits must
// match range(0), range(1) and range(2) in the benchmark bodies.
void Conversions(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"width", "height", "bits"});
    // The first pair names its type so that the list's element type can be deduced; the second
    // then converts to it.
    for (const auto& size : {std::pair<int, int>{1920, 1080}, {3840, 2160}}) {
        for (const int bits : {8, 16, 32})
            benchmark->Args({size.first, size.second, bits});
    }
    benchmark->UseRealTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(Output)->Apply(Conversions);
BENCHMARK(Input)->Apply(Conversions);
BENCHMARK(Memcpy)->Apply(Conversions);
BENCHMARK(FullFrame)
    ->ArgNames({"width", "height"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(EnvironmentPrefilter)->ArgNames({"width", "height"})->Args({2048, 1024})->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// The parent process leaves at the first test with its child's exit status. Only the child, which
// gets -1 there, goes on to create the renderer and run the benchmarks.
int main(int argc, char** argv)
{
    // The renderer's caches in a private data folder of the run's own.
    if (const int status = RunInPrivateDataFolder("pipeline_bench", argv); status >= 0)
        return status;
    // Initialize removes the library's own flags from argv, so whatever the next test finds left
    // over is unknown.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    renderer = std::make_unique<Renderer>();
    benchmark::RunSpecifiedBenchmarks();
    renderer.reset();
    benchmark::Shutdown();
    return 0;
}
