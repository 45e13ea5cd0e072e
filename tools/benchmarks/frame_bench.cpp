// Whole frames of the plug-in through the headless host at 1920x1080 (the
// textured sphere with two lights of bench_scene.h): 8 and 32 bits per
// channel, one sample and eight motion-blur samples, with a diffuse and an
// environment map already cached; and global setup with the OpenCL kernel
// caches cold (the first setup of the process, over the empty PoCL cache and
// program cache of the run's private data folder) and warm; and 16-bit frames
// with the gamma animated against a fixed gamma.
// Times are wall-clock and include the host's own work as a scene run does
// it: it keeps its layer conversions (conversion_ms, 0 after the first frame)
// and takes the output's bytes as they are.
//   tools/benchmarks/frame_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench_scene.h"
#include "headless_host.h"
#include "private_data_folder.h"
#include "processor_time.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

std::unique_ptr<headless::HeadlessHost> NewHost()
{
    return std::make_unique<headless::HeadlessHost>(QV_PLUGIN_PATH);
}

void Require(PF_Err result, const char* what)
{
    if (result != PF_Err_NONE)
        throw std::runtime_error(std::string(what) + " failed with " + std::to_string(result));
}

// The first setup of the process: the OpenCL programs are built from source.
void GlobalSetupCold(benchmark::State& state)
{
    for (auto _ : state) {
        auto host = NewHost();
        Require(host->GlobalSetup(), "global setup");
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}

void GlobalSetupWarm(benchmark::State& state)
{
    for (auto _ : state) {
        auto host = NewHost();
        Require(host->GlobalSetup(), "global setup");
        state.PauseTiming();
        host.reset();
        state.ResumeTiming();
    }
}

// The benchmarks' frame. range(0): bits per channel; range(1): samples a
// frame; range(2): the Multisampling choice (4, the default, asks for 8
// samples a pixel).
void Frame(benchmark::State& state)
{
    auto host = NewHost();
    SetUpBenchFrame(*host);
    const auto samples = state.range(1);
    host->SetParam(ParamMotionBlur, headless::ParamValue::Number(samples > 1 ? MotionBlurOn : MotionBlurOff));
    host->SetParam(ParamMotionBlurSamples, headless::ParamValue::Number(static_cast<double>(samples)));
    host->SetParam(ParamMultisampling, headless::ParamValue::Number(static_cast<double>(state.range(2))));

    headless::RenderRequest request;
    request.bitDepth = static_cast<std::int16_t>(state.range(0));
    request.keepPixels = true;
    // The maps' first upload and conversion is not a frame's work.
    Require(host->Render(request).renderError, "smart render");
    double conversion = 0.0;
    for (auto _ : state) {
        request.seconds += 1.0 / 30.0;
        const headless::RenderResult result = host->Render(request);
        Require(result.renderError, "smart render");
        benchmark::DoNotOptimize(result.pixels.bytes.data());
        conversion += result.times.conversion;
    }
    state.counters["conversion_ms"] = benchmark::Counter(conversion * 1000.0, benchmark::Counter::kAvgIterations);
    state.SetLabel(std::to_string(state.range(0)) + " bits, " + std::to_string(samples) +
                   " samples, multisampling choice " + std::to_string(state.range(2)));
}

// 16-bit frames of the benchmarks' frame with the Gamma parameter animated, a
// new value each frame, against a fixed one: a new gamma is a new exponent of
// the output's level table. range(0): 1 animated, 0 fixed.
void FrameGamma(benchmark::State& state)
{
    auto host = NewHost();
    SetUpBenchFrame(*host);
    // Keyframes far apart: every frame's time has a gamma of its own.
    if (state.range(0) != 0) {
        host->AddKeyframe(ParamGamma, 0.0, headless::ParamValue::Number(2.2));
        host->AddKeyframe(ParamGamma, 10000.0, headless::ParamValue::Number(4.2));
    }
    headless::RenderRequest request;
    request.bitDepth = 16;
    request.keepPixels = true;
    Require(host->Render(request).renderError, "smart render");
    const double processorStart = ProcessorMs();
    for (auto _ : state) {
        request.seconds += 1.0 / 30.0;
        const headless::RenderResult result = host->Render(request);
        Require(result.renderError, "smart render");
        benchmark::DoNotOptimize(result.pixels.bytes.data());
    }
    // Every thread's processor time: steadier than wall time on a busy machine.
    state.counters["process_cpu_ms"] =
        benchmark::Counter(ProcessorMs() - processorStart, benchmark::Counter::kAvgIterations);
    state.SetLabel(state.range(0) != 0 ? "16 bits, gamma animated" : "16 bits, gamma fixed");
}

}  // namespace

// Cold first: it must be the process's first setup.
BENCHMARK(GlobalSetupCold)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(GlobalSetupWarm)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Frame)
    ->Args({8, 1, 4})
    ->Args({32, 1, 4})
    ->Args({8, 8, 4})
    ->Args({32, 8, 4})
    ->Args({8, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0);
BENCHMARK(FrameGamma)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

int main(int argc, char** argv)
{
    // A new private data folder makes the first setup cold: its PoCL cache and
    // program cache are empty, and with either filled nothing is built from source.
    if (const int status = RunInPrivateDataFolder("frame_bench", argv); status >= 0)
        return status;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
