// The plug-in's global setup as a host's new process sees it, with every cache
// it reads cold (empty) or warm (filled by an earlier process): the renderer's
// program cache, PoCL's kernel cache and Mesa's shader cache, all in a private
// data folder of the series (a cold run's is new and empty). Each iteration
// runs this program again as a child that loads the plug-in and times its global
// setup alone, in wall time and in the processor time of all its threads (the
// steadier figure on a busy machine); the whole child process is counted apart.
//   tools/benchmarks/setup_bench [--benchmark_filter=...]

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "headless_host.h"
#include "private_data_folder.h"
#include "processor_time.h"

namespace {

namespace fs = std::filesystem;

int RunChild()
{
    headless::HeadlessHost host(QV_PLUGIN_PATH);
    const double processorStart = ProcessorMs();
    const auto start = std::chrono::steady_clock::now();
    const PF_Err result = host.GlobalSetup();
    const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
    std::printf("%d %.3f %.3f\n", static_cast<int>(result), spent.count(), ProcessorMs() - processorStart);
    return 0;
}

struct ChildTimes {
    double setupMs = 0;
    double setupProcessorMs = 0;
    double processMs = 0;  // the child's whole run
};

// Global setup in a new process over the caches.
ChildTimes SetupInChild(const PrivateDataFolder& caches)
{
    const std::string command =
        caches.EnvCommand() + " " + ShellQuoted(fs::read_symlink("/proc/self/exe")) + " --child 2>/dev/null";
    const auto start = std::chrono::steady_clock::now();
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        throw std::runtime_error("cannot start " + command);
    int result = -1;
    ChildTimes times;
    const int read = std::fscanf(child, "%d %lf %lf", &result, &times.setupMs, &times.setupProcessorMs);
    const int status = pclose(child);
    times.processMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (read != 3 || result != 0 || status != 0)
        throw std::runtime_error("global setup failed in the child");
    return times;
}

// Wall time of the setup as the benchmark's time; the rest as averaged counters.
void Run(benchmark::State& state, bool warm)
{
    std::unique_ptr<PrivateDataFolder> caches;
    if (warm) {
        caches = std::make_unique<PrivateDataFolder>("setup_bench");
        SetupInChild(*caches);  // fills the caches
    }
    ChildTimes total;
    for (auto _ : state) {
        if (!warm)
            caches = std::make_unique<PrivateDataFolder>("setup_bench");
        const ChildTimes times = SetupInChild(*caches);
        state.SetIterationTime(times.setupMs / 1000.0);
        total.setupProcessorMs += times.setupProcessorMs;
        total.processMs += times.processMs;
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["setup_cpu_ms"] = total.setupProcessorMs / n;
    state.counters["process_ms"] = total.processMs / n;
}

void GlobalSetupCold(benchmark::State& state)
{
    Run(state, false);
}

void GlobalSetupWarm(benchmark::State& state)
{
    Run(state, true);
}

}  // namespace

BENCHMARK(GlobalSetupCold)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(GlobalSetupWarm)->Iterations(8)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "--child")
        return RunChild();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
