// The test build's frame reports: every frame, sample and map upload, and the
// textures the renderer holds after a command that loads or releases them, as
// one line on the standard error stream, which the headless host keeps as the
// command's log (see frame_report.h for the reading side).

#include <cstdarg>
#include <cstdio>

#include "render_report.h"
#include "src/renderer/renderer_thread.h"

namespace {

void Numbers(const char* name, const float* values, int count)
{
    std::fprintf(stderr, " %s=", name);
    for (int i = 0; i < count; ++i)
        std::fprintf(stderr, "%s%.9g", i ? " " : "", static_cast<double>(values[i]));
}

void Number(const char* name, double value)
{
    std::fprintf(stderr, " %s=%.9g", name, value);
}

void Vec4(const char* name, const qvsdk::vec4& v)
{
    const float values[4] = {v.x, v.y, v.z, v.w};
    Numbers(name, values, 4);
}

void Quat(const char* name, const qvsdk::quat& q)
{
    const float values[4] = {q.x, q.y, q.z, q.w};
    Numbers(name, values, 4);
}

void ReportLight(const light_properties& light)
{
    std::fprintf(stderr, "light");
    Number("type", light.type);
    Number("id", light.layerId);
    Vec4("position", light.position);
    Vec4("direction", light.direction);
    Vec4("color", light.color);
    Numbers("view", light.viewMatrix.m, 16);
    Numbers("projection", light.projectionMatrix.m, 16);
    Number("shadows", light.castsShadows);
    Number("falloff", light.falloff);
    Number("cone", light.coneAngle);
    Number("feather", light.coneFeather);
    std::fprintf(stderr, "\n");
}

}  // namespace

void ReportRenderTime(const char*, double) {}

void ReportLayerLoad(std::uint32_t layerParam, double)
{
    std::fprintf(stderr, "load layer=%u\n", static_cast<unsigned>(layerParam));
    std::fflush(stderr);
}

void ReportFrameStart(unsigned samples, unsigned multisamples)
{
    std::fprintf(stderr, "frame samples=%u multisamples=%u\n", samples, multisamples);
    std::fflush(stderr);
}

void ReportSample(std::int32_t time, float weight, const render_properties& camera,
                  const sphere_properties& properties)
{
    const material_properties& m = properties.material;
    std::fprintf(stderr, "sample time=%d", static_cast<int>(time));
    Number("weight", weight);
    Numbers("view", camera.viewMatrix.m, 16);
    Numbers("projection", camera.projectionMatrix.m, 16);
    Vec4("eye", camera.eyePosition);
    const float viewSize[2] = {camera.viewWidth, camera.viewHeight};
    Numbers("view-size", viewSize, 2);
    Number("orthographic", camera.orthographic);
    Number("plane", camera.imagePlaneDistance);
    Number("film", camera.filmSize);
    Number("focal", camera.focalLength);
    Number("blur", camera.blurLevel);
    Number("aperture", camera.aperture);
    Number("focus", camera.focusDistance);
    Number("dof", camera.depthOfField);
    Number("seconds", camera.time);
    Number("object", properties.objectType);
    Vec4("position", properties.position);
    Quat("rotation", properties.rotation);
    Number("radius", properties.radius);
    Number("inverse-gamma", properties.inverseGamma);
    const float textures[5] = {static_cast<float>(m.diffuseTexture), static_cast<float>(m.glossinessTexture),
                               static_cast<float>(m.illuminationTexture), static_cast<float>(m.bumpTexture),
                               static_cast<float>(m.environmentTexture)};
    Numbers("textures", textures, 5);
    const float bumpSize[2] = {static_cast<float>(m.bumpMapSize.x), static_cast<float>(m.bumpMapSize.y)};
    Numbers("bump-size", bumpSize, 2);
    Number("height-map", m.bumpIsHeightMap);
    Number("flip-normals", m.flipNormalChannels);
    Number("hemisphere", m.hemisphere);
    Vec4("model-color", m.modelColor);
    Vec4("illumination-color", m.illuminationColor);
    Quat("environment-rotation", m.environmentRotation);
    Number("lights", static_cast<double>(properties.lights.size()));
    std::fprintf(stderr, "\n");
    for (const light_properties& light : properties.lights)
        ReportLight(light);
    std::fflush(stderr);
}

// A renderer that has ended holds nothing: the count is 0, and the failure
// that ended it stays for the next operation, as in the product's build,
// which asks nothing here.
void ReportTexturesHeld(RendererThread& renderer)
{
    std::fprintf(stderr, "textures held=%zu\n", renderer.GetTextureCount());
    std::fflush(stderr);
}
