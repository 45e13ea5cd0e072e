#pragma once

#include <array>
#include <chrono>
#include <cstddef>

// The parts of a frame's GPU work that a user may ask the time of.
enum class render_stage {
    buffers,               // frame-sized render targets and output buffers made
    upload,                // host pixels into device buffers, map textures made
    conversion,            // the input and output kernels
    mipGeneration,         // mip levels of map textures
    environmentPrefilter,  // environment images into prefiltered cubes
    draw,                  // clearing and drawing the sphere passes
    resolve,               // multisample resolve and the running average
    transfer,              // images handed between OpenGL and OpenCL
    readBack,              // the output buffer into the host's pixels
};
constexpr std::size_t RenderStageCount = 9;

// Wall-clock time of each stage of one frame. OpenGL and OpenCL queue their
// work, so a measured stage waits for its own work to end before the next
// begins; that costs time of its own, and nothing is measured unless asked.
class RenderStageTimes {
public:
    using clock = std::chrono::steady_clock;

    void SetEnabled(bool on) { enabled = on; }
    bool Enabled() const { return enabled; }
    void Clear() { milliseconds.fill(0.0); }

    // Adds the time from `start` to when `finish` has waited for the stage's work.
    template <class Finish>
    void Add(render_stage stage, clock::time_point start, Finish finish)
    {
        if (!enabled)
            return;
        finish();
        const std::chrono::duration<double, std::milli> spent = clock::now() - start;
        milliseconds[static_cast<std::size_t>(stage)] += spent.count();
    }

    // Adds time measured before the frame began.
    void Add(render_stage stage, double spentMilliseconds)
    {
        if (enabled)
            milliseconds[static_cast<std::size_t>(stage)] += spentMilliseconds;
    }

    double Milliseconds(render_stage stage) const { return milliseconds[static_cast<std::size_t>(stage)]; }
    // "buffers", "upload", ..., "read-back".
    static const char* Name(render_stage stage);

private:
    bool enabled = false;
    std::array<double, RenderStageCount> milliseconds{};
};
