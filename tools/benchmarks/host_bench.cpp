// The headless host's own work on a 1920x1080 frame: encoding PNG files of 8
// and 16 bits per channel, and converting a float layer into a render's bit
// depth at a pixel checkout (the first checkout of new pixels; later ones
// take the kept conversion). The PNG benchmarks encode a frame the plug-in
// rendered (a textured sphere lit by two lights, over a transparent
// background; bench_scene.h) and a sky that fills the frame.
//   tools/benchmarks/host_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>

#include "bench_scene.h"
#include "converted_layers.h"
#include "headless_host.h"
#include "image_file.h"
#include "lent_worlds.h"
#include "private_data_folder.h"
#include "procedural_images.h"

namespace {

// The benchmarks' frame, rendered once at each depth: its output's bytes, as
// the scene runs encode them, and read into floats.
const headless::RenderResult& RenderedFrame(std::int16_t bits)
{
    static std::map<std::int16_t, headless::RenderResult> frames;
    auto found = frames.find(bits);
    if (found != frames.end())
        return found->second;
    headless::HeadlessHost host(QV_PLUGIN_PATH);
    SetUpBenchFrame(host);
    headless::RenderRequest request;
    request.bitDepth = bits;
    request.keepPixels = true;
    headless::RenderResult result = host.Render(request);
    if (result.renderError != PF_Err_NONE || result.pixels.width != 1920)
        throw std::runtime_error("the frame did not render: " + host.LastCommand().log);
    result.output = headless::ReadPixels(result.pixels);
    return frames.emplace(bits, std::move(result)).first->second;
}

const headless::HostImage& Sky()
{
    static const headless::HostImage sky = headless::SkyImage(1920, 1080);
    return sky;
}

// range(0): bits per channel; range(1): 0 the rendered frame's bytes, 1 the
// rendered frame in floats, 2 a sky that fills the frame, in floats.
void EncodePng(benchmark::State& state)
{
    const auto bits = static_cast<std::int16_t>(state.range(0));
    const headless::RenderResult& frame = RenderedFrame(bits);
    const headless::HostImage& image = state.range(1) == 1 ? frame.output : Sky();
    std::size_t size = 0;
    for (auto _ : state) {
        const std::vector<std::uint8_t> bytes = state.range(1) == 0
                                                    ? headless::EncodeImage(frame.pixels, "frame.png")
                                                    : headless::EncodeImage(image, "frame.png", bits);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["file_MB"] = static_cast<double>(size) / 1e6;
    const char* const sources[] = {"rendered frame's bytes", "rendered frame in floats", "sky in floats"};
    state.SetLabel(std::string(sources[state.range(1)]) + ", " + std::to_string(bits) + " bits");
}

// range(0): bits per channel; range(1): 1 new pixels at every checkout, 0 the
// same pixels again.
void LayerConversion(benchmark::State& state)
{
    headless::HostLayer layer;
    layer.id = 1;
    layer.image = Sky();
    headless::ConvertedLayers converted;
    const auto bits = static_cast<std::int16_t>(state.range(0));
    for (auto _ : state) {
        if (state.range(1))
            ++layer.revision;
        benchmark::DoNotOptimize(converted.Get(layer, 1, 1, bits, 0));
    }
    state.counters["conversions"] = static_cast<double>(converted.Count());
    state.SetLabel(std::to_string(bits) + " bits, " + (state.range(1) ? "new pixels" : "kept conversion"));
}

}  // namespace

BENCHMARK(EncodePng)
    ->ArgNames({"bits", "source"})
    ->ArgsProduct({{8, 16}, {0, 1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(LayerConversion)
    ->ArgNames({"bits", "new"})
    ->Args({8, 1})
    ->Args({16, 1})
    ->Args({32, 1})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

int main(int argc, char** argv)
{
    // The plug-in's caches in a private data folder of the run's own.
    if (const int status = RunInPrivateDataFolder("host_bench", argv); status >= 0)
        return status;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
