#pragma once

#include <cstdint>

#include "frame_report.h"
#include "plugin_test.h"

// Frames of the real renderer through the headless host, over a small
// composition; the test build of the plug-in reports what each frame did.
class FrameTest : public GpuPluginTest {
protected:
    // The composition's size (that of the layer the effect is applied to),
    // then global, parameter and sequence setup.
    void StartScene(std::int32_t width, std::int32_t height);

    // Smart pre-render and render of the effect layer's time; fails the test
    // when either command fails.
    headless::RenderResult RenderFrame(double seconds, std::int32_t downsample = 1,
                                       std::int16_t bitDepth = 8);
    // What the last smart render reported.
    FrameReport LastReport() const;
    // A render, and what it reported.
    FrameReport Render(double seconds, std::int32_t downsample = 1);

    // Layers of the composition; each returns the new layer.
    headless::HostLayer& AddImageLayer(std::int32_t width, std::int32_t height, float red, float green,
                                       float blue);
    // A light at `position` shining towards `target`.
    headless::HostLayer& AddLight(std::int32_t type, const double position[3], const double target[3],
                                  double intensity, double red, double green, double blue);

    void SetParam(std::uint32_t id, double value);
    void SetLayerParam(std::uint32_t id, const headless::HostLayer* layer);
};
