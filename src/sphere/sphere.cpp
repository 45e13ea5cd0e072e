#include "src/sphere/sphere.h"

#include "src/sphere/model_matrix.h"
#include "src/sphere/sphere_mesh.h"

Sphere::Sphere(unsigned warmUpSampleCount, bool measureStages)
    : rendererThread(warmUpSampleCount, measureStages)
{
    // The device's first-use costs are paid here, once, rather than by the
    // host's first frame; the mesh is made on this thread meanwhile, and its
    // upload waits for the warm-up's end.
    rendererThread.StartWarmUp();
    CreateModels();
}

// The members go in reverse order: the light list first, the render thread last,
// taking the renderer and with it the uploaded mesh down on its own thread.
Sphere::~Sphere() = default;

void Sphere::CreateModels()
{
    const SphereMesh mesh = InflateSphereMesh();
    model = rendererThread.LoadModel(mesh.indices.data(), sphereMeshIndexCount, mesh.vertices.data(),
                                     sphereMeshVertexCount);
}

RenderStageTimes Sphere::StageTimes()
{
    return rendererThread.GetStageTimes();
}

void Sphere::PrepareFrame(const qvsdk::_vec2<int>& size, unsigned sampleCount)
{
    rendererThread.StartPrepareFrame(size, sampleCount);
}

void Sphere::InputRender(unsigned sampleCount, const render_data& data, instance_properties* frameInstance)
{
    instance = frameInstance;
    rendererThread.InputRender(sampleCount, data);
}

void Sphere::UpdateRenderProperties(const render_properties& properties)
{
    camera = properties;
    rendererThread.UpdateRenderProperties(camera);
}

void Sphere::UpdateProperties(const sphere_properties& properties)
{
    settings.objectType = properties.objectType;
    settings.position = properties.position;
    settings.rotation = properties.rotation;
    settings.radius = properties.radius;
    settings.inverseGamma = properties.inverseGamma;
    settings.material = properties.material;
    lights = properties.lights;
    rendererThread.SetLights(lights);
}

void Sphere::PreRender()
{
    rendererThread.PreRender();
}

void Sphere::Render(float weight)
{
    const qvsdk::mat4 modelMatrix = MakeModelMatrix(settings.position, settings.rotation, settings.radius);
    rendererThread.RenderModel(model, modelMatrix, settings.material);
    rendererThread.BlendToFrameBuffer(weight);
}

void Sphere::OutputRender()
{
    rendererThread.OutputRender(settings.inverseGamma);
}

void Sphere::UnloadInstance(instance_properties*)
{
}
