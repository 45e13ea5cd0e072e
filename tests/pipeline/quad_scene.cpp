/*
 * Supplies pipeline tests with the meshes, materials, camera and frame loop they hand to the
 * renderer, and computes on the CPU what rasterisation should interpolate at a point. Quad keeps
 * its corners in double precision; LoadedModel uploads the float copies from Vertices with
 * Indices, while At blends the doubles directly. At repeats the triangle split of Indices, so the
 * two must change together. RenderFrame joins the camera, the lights and a caller's draw calls
 * into accumulated passes between InputRender and OutputRender.
 */
#include "tests/pipeline/quad_scene.h"

#include <cmath>

#include "tests/pipeline/host_image.h"

namespace {

qvsdk::vec4 Vec4(const vec3d& v, double w)
{
    return {{{static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z),
              static_cast<float>(w)}}};
}

// Barycentric weights of p in the triangle (a, b, c), in the xy plane.
std::array<double, 3> Barycentric(const vec3d& a, const vec3d& b, const vec3d& c, double x, double y)
{
    // Twice the signed area. Its sign cancels in both ratios, so either winding works, but a
    // triangle without area would divide by zero. For (-1, -1), (-1, 1), (1, 1) it is -4, and the
    // point (-0.5, 0.5) gets the weights 0.25, 0.5, 0.25.
    const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    const double wb = ((x - a.x) * (c.y - a.y) - (c.x - a.x) * (y - a.y)) / area;
    const double wc = ((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y)) / area;
    return {1.0 - wb - wc, wb, wc};
}

}  // namespace

Quad::Quad(double x0, double y0, double x1, double y1)
    : corners{{{x0, y0, 0.0}, {x0, y1, 0.0}, {x1, y1, 0.0}, {x1, y0, 0.0}}}
{
    normals.fill({0.0, 0.0, 1.0});
}

void Quad::SetDepths(const std::array<double, 4>& depths)
{
    for (std::size_t i = 0; i < 4; ++i)
        corners[i].z = depths[i];
}

std::vector<model_vertex> Quad::Vertices() const
{
    std::vector<model_vertex> vertices(4);
    for (std::size_t i = 0; i < 4; ++i) {
        vertices[i].position = Vec4(corners[i], 0.0);
        vertices[i].texCoords = Vec4({0.0, 0.0, 0.0}, 0.0);
        vertices[i].normal = Vec4(normals[i], 0.0);
        vertices[i].tangent = Vec4({1.0, 0.0, 0.0}, 1.0);
    }
    return vertices;
}

std::vector<unsigned> Quad::Indices() const
{
    // With y up on screen both triangles turn clockwise.
    return {0, 1, 2, 0, 2, 3};
}

Quad::fragment Quad::At(double x, double y) const
{
    // The first triangle holds the points on the (x0, y0)-(x1, y1) diagonal's
    // side of corner 1; both triangles agree on the diagonal itself.
    std::array<std::size_t, 3> triangle = {0, 1, 2};
    std::array<double, 3> w = Barycentric(corners[0], corners[1], corners[2], x, y);
    // A point inside the quad can leave the first triangle only across the diagonal, so one
    // negative weight selects the second. Points must lie inside the quad; beyond it the weights
    // extrapolate.
    if (w[0] < 0.0 || w[1] < 0.0 || w[2] < 0.0) {
        triangle = {0, 2, 3};
        w = Barycentric(corners[0], corners[2], corners[3], x, y);
    }
    fragment f{{0, 0, 0}, {0, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        const vec3d& p = corners[triangle[i]];
        const vec3d& n = normals[triangle[i]];
        f.position = {f.position.x + w[i] * p.x, f.position.y + w[i] * p.y, f.position.z + w[i] * p.z};
        f.normal = {f.normal.x + w[i] * n.x, f.normal.y + w[i] * n.y, f.normal.z + w[i] * n.z};
    }
    return f;
}

qvsdk::mat4 IdentityMatrix()
{
    // The braces zero the other twelve elements; the diagonal has the same indices in row and
    // column order.
    qvsdk::mat4 m{};
    m[0] = m[5] = m[10] = m[15] = 1.0f;
    return m;
}

// The renderer is held by reference for the unload in the destructor, so it must outlive this
// holder.
LoadedModel::LoadedModel(Renderer& renderer, const Quad& quad) : renderer(renderer)
{
    const std::vector<model_vertex> vertices = quad.Vertices();
    const std::vector<unsigned> indices = quad.Indices();
    model = renderer.LoadModel(indices.data(), static_cast<unsigned>(indices.size()), vertices.data(),
                               static_cast<unsigned>(vertices.size()));
}

LoadedModel::~LoadedModel()
{
    renderer.UnloadModel(model);
}

render_properties TestCamera(const vec3d& eye, int width, int height)
{
    render_properties camera;
    camera.viewWidth = static_cast<float>(width);
    camera.viewHeight = static_cast<float>(height);
    camera.viewMatrix = IdentityMatrix();
    camera.projectionMatrix = IdentityMatrix();
    camera.eyePosition = Vec4(eye, 0.0);
    return camera;
}

material_properties NeutralMaterial()
{
    material_properties material;
    material.surfaceMode = 2;
    material.modelColor = {{{1.0f, 1.0f, 1.0f, 1.0f}}};
    material.illuminationColor = {{{0.0f, 0.0f, 0.0f, 0.0f}}};
    material.shadowLightContrast = 1.0f;
    material.uvType = 3;
    material.uvMode = 1;
    material.uvRepeat = {1.0f, 1.0f};
    material.uvOffset = {0.0f, 0.0f};
    return material;
}

material_properties UnlitMaterial(const qvsdk::vec4& color)
{
    material_properties material = NeutralMaterial();
    material.unlitOnly = true;
    material.modelColor = color;
    return material;
}

render_data FrameData(HostImage& output, float scaleX, float scaleY)
{
    render_data data;
    data.output = output.View();
    // Both views name the same pixels, so what the image holds before the frame is also the
    // renderer's input.
    data.input = data.output;
    data.scaleX = scaleX;
    data.scaleY = scaleY;
    data.width = output.Width();
    data.height = output.Height();
    data.bytesPerChannel = output.BytesPerChannel();
    return data;
}

void RenderFrame(Renderer& renderer, HostImage& output, const frame_settings& settings,
                 const std::function<void(int pass)>& draw)
{
    renderer.InputRender(settings.samples, FrameData(output, settings.scaleX, settings.scaleY));
    // Counting from 1 gives the blend weights 1, 1/2, 1/3 and so on, which make the result the
    // plain mean of the passes: after three, the first keeps 1 * 1/2 * 2/3 = 1/3. Starting at 0
    // would divide by zero.
    for (int pass = 1; pass <= settings.passes; ++pass) {
        renderer.UpdateRenderProperties(TestCamera(settings.eye, output.Width(), output.Height()));
        renderer.SetLights(settings.lights);
        renderer.PreRender();
        draw(pass);
        renderer.BlendToFrameBuffer(1.0f / static_cast<float>(pass));
    }
    renderer.OutputRender(settings.exponent);
}
