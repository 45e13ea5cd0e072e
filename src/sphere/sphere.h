#pragma once

#include <vector>

#include "src/renderer/render_records.h"
#include "src/renderer/renderer_thread.h"

// The effect's scene object: owns the render thread, uploads the built-in sphere
// mesh once, keeps the current sample's camera and settings, and forwards each
// step of a frame to the render thread.
//
// Threads: every method runs on the host thread that renders and blocks until the
// render thread has done its step; the object has no lock, so calls must not
// overlap. Failures raised on the render thread come out of the call that posted
// the work.
class Sphere {
public:
    // Raises the renderer's construction failure (no context, no OpenCL device, a
    // program that does not compile) or a damaged built-in mesh. The warm-up
    // draws at `warmUpSampleCount` samples, the multisampling the first frames
    // most likely ask for: the driver's shading variants depend on it. With
    // `measureStages`, every frame measures its stages (StageTimes).
    explicit Sphere(unsigned warmUpSampleCount, bool measureStages = false);
    ~Sphere();

    Sphere(const Sphere&) = delete;
    Sphere& operator=(const Sphere&) = delete;

    // Has the render thread make the targets of a frame of `size` at
    // `sampleCount` samples while the host goes on; returns at once.
    void PrepareFrame(const qvsdk::_vec2<int>& size, unsigned sampleCount);
    // Keeps `instance` (not owned) for the frame.
    void InputRender(unsigned sampleCount, const render_data& data, instance_properties* instance);
    void UpdateRenderProperties(const render_properties& properties);
    void UpdateProperties(const sphere_properties& properties);
    void PreRender();
    // Draws the sphere with the kept settings and blends it into the running
    // average with `weight` (1 / k for the k-th sample).
    void Render(float weight);
    void OutputRender();
    // The stages of the last frame, when measured.
    RenderStageTimes StageTimes();
    // The instance's textures are released by its owner.
    void UnloadInstance(instance_properties* instance);

    // For the map-layer and sequence-data code, which load and release textures.
    RendererThread& GetRendererThread() { return rendererThread; }

private:
    void CreateModels();

    // Declared first: created before, and destroyed after, everything that uses it.
    RendererThread rendererThread;
    model_ref model{};
    render_properties camera{};
    sphere_properties settings{};  // its own light list stays empty
    std::vector<light_properties> lights;
    instance_properties* instance = nullptr;
};
