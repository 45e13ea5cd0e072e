// The first frame of a process against the frames after it, as a host's new
// process sees them, on the job of scenes/first_frame.scene (a 1920x1080 8-bit
// frame of the sphere with a 1024x512 checker map, a parallel and an ambient
// light, four samples a pixel). Each iteration runs the headless host as a new
// process over warm caches of this run's own (PoCL's, Mesa's and the program
// cache, in a private data folder of its own), with --timings, and reads its lines:
//   OneFrameProcess: the whole process of one frame, start to written PNG, as
//     the time; the process's processor time and its setup and render besides.
//   SixFrames: the six frames of the turning sphere; first_render_ms against
//     later_render_ms (the median of frames 1 to 5) and their ratio.
// Wall times on a busy machine vary: run with --benchmark_repetitions and read
// the medians, and note the load (uptime) beside them.
//   tools/benchmarks/first_frame_bench [--benchmark_repetitions=5]

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "private_data_folder.h"
#include "processor_time.h"

namespace {

namespace fs = std::filesystem;

// The caches and data folders of one run of the benchmarks, filled by a first
// process before any is timed.
class Caches {
public:
    Caches() : folder("first_frame_bench"), root(folder.Root())
    {
        fs::create_directories(root / "out");
        std::ifstream in(QV_FIRST_FRAME_SCENE);
        std::stringstream text;
        text << in.rdbuf();
        const std::string six = text.str();
        std::ofstream(root / "six.scene") << six;
        std::ofstream(root / "one.scene") << std::regex_replace(six, std::regex("\nframes [0-9]+ [0-9]+\n"),
                                                                 "\nframes 0 0\n");
    }
    PrivateDataFolder folder;
    fs::path root;
};

struct process_run {
    double wallMs = 0;
    double processorMs = 0;
    double setupMs = 0;
    std::vector<double> renderMs;  // a frame's render, frame by frame
};

process_run RunHost(const Caches& caches, const char* scene)
{
    const std::string command =
        "cd " + ShellQuoted(caches.root / "out") + " && " + caches.folder.EnvCommand() +
        " GLIBC_TUNABLES=glibc.malloc.hugetlb=1 " + ShellQuoted(QV_HEADLESS_HOST) + " " +
        ShellQuoted(QV_PLUGIN_PATH) + " --timings --scene " + ShellQuoted(caches.root / scene) + " 2>/dev/null";
    const double processorBefore = ProcessorMs(RUSAGE_CHILDREN);
    const auto start = std::chrono::steady_clock::now();
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        throw std::runtime_error("cannot start " + command);
    std::string output;
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, child)) > 0;)
        output.append(buffer, read);
    const int status = pclose(child);
    process_run run;
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.processorMs = ProcessorMs(RUSAGE_CHILDREN) - processorBefore;
    if (status != 0)
        throw std::runtime_error("the host failed: " + output);

    const std::regex setup("setup ([0-9.]+) ms");
    const std::regex frame("frame [0-9]+: .*, render ([0-9.]+) ms");
    std::istringstream lines(output);
    std::smatch match;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, match, setup))
            run.setupMs = std::stod(match[1]);
        else if (std::regex_search(line, match, frame))
            run.renderMs.push_back(std::stod(match[1]));
    }
    return run;
}

Caches& TheCaches()
{
    static Caches caches;
    static const bool warm = (RunHost(caches, "six.scene"), true);
    (void)warm;
    return caches;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0.0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void OneFrameProcess(benchmark::State& state)
{
    Caches& caches = TheCaches();
    double processor = 0;
    double setup = 0;
    double render = 0;
    for (auto _ : state) {
        const process_run run = RunHost(caches, "one.scene");
        state.SetIterationTime(run.wallMs / 1000.0);
        processor += run.processorMs;
        setup += run.setupMs;
        render += run.renderMs.empty() ? 0.0 : run.renderMs[0];
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["process_cpu_ms"] = processor / n;
    state.counters["setup_ms"] = setup / n;
    state.counters["render_ms"] = render / n;
}

void SixFrames(benchmark::State& state)
{
    Caches& caches = TheCaches();
    double first = 0;
    double later = 0;
    for (auto _ : state) {
        const process_run run = RunHost(caches, "six.scene");
        if (run.renderMs.size() != 6)
            throw std::runtime_error("six frames expected");
        state.SetIterationTime(run.wallMs / 1000.0);
        first += run.renderMs[0];
        later += Median({run.renderMs.begin() + 1, run.renderMs.end()});
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["first_render_ms"] = first / n;
    state.counters["later_render_ms"] = later / n;
    state.counters["first_over_later"] = first / later;
}

}  // namespace

BENCHMARK(OneFrameProcess)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(SixFrames)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
