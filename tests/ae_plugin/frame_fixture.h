#pragma once

#include <cstdint>

#include "frame_report.h"
#include "plugin_fixture.h"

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
    headless::RenderResult RenderFrame(const headless::RenderRequest& request);
    // What the last smart render reported.
    FrameReport LastReport() const;
    // A render, and what it reported.
    FrameReport Render(double seconds, std::int32_t downsample = 1);

    // Layers of the composition; each returns the new layer.
    headless::HostLayer& AddImageLayer(std::int32_t width, std::int32_t height, float red, float green,
                                       float blue);
    // A perspective camera at `position` looking at `target`, its image plane
    // `zoom` pixels away.
    headless::HostLayer& AddCamera(const double position[3], const double target[3], double zoom);
    // A light at `position` shining towards `target`.
    headless::HostLayer& AddLight(std::int32_t type, const double position[3], const double target[3],
                                  double intensity, double red, double green, double blue);

    void SetParam(std::uint32_t id, double value);
    void SetLayerParam(std::uint32_t id, const headless::HostLayer* layer);
};

// The sphere as an output shows it, in output pixels: the alpha summed over
// the image, its alpha-weighted centre, and the alpha summed along the row and
// the column through that centre (the disc's two diameters).
struct Silhouette {
    double area = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    static Silhouette Of(const headless::HostImage& image);
};
