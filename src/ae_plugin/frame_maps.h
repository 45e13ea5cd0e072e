#pragma once

#include <cstdint>
#include <functional>

#include "src/renderer/render_records.h"

// The maps of a frame whose host gave no instance record: the frame keeps them
// in a record of its own and lets them go when it ends.
class FrameMaps {
public:
    // Each texture is let go through `unload` (the render thread's UnloadLayer).
    explicit FrameMaps(std::function<void(std::uint32_t)> unload);
    // Reached on a frame that failed: lets the textures go; a failure to do so
    // is written to the log, behind the frame's own failure on its way.
    ~FrameMaps();

    FrameMaps(const FrameMaps&) = delete;
    FrameMaps& operator=(const FrameMaps&) = delete;

    // The frame's end: lets the textures go; a failure fails the frame, as
    // raised.
    void Release();

    ae_instance_properties record;

private:
    void UnloadAll();
    static void LogFailedRelease(const char* reason) noexcept;

    std::function<void(std::uint32_t)> unload;
    bool released = false;
};
