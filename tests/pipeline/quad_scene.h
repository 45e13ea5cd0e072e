#pragma once

#include <array>
#include <functional>
#include <vector>

#include "src/renderer/renderer.h"

// Test scenes are quads (flat at z = 0 unless given depths) under an identity
// camera, so model space, world space and clip space coincide, and every
// vertex output the shading program sees is a plain linear blend that the test
// can compute.

struct vec3d {
    double x, y, z;
};

// A quad from (x0, y0) to (x1, y1), made of two triangles wound clockwise on
// screen, the renderer's front faces. Corners in the order (x0, y0), (x0, y1),
// (x1, y1), (x1, y0); each has a normal of its own (flat (0, 0, 1) unless set)
// and the tangent (1, 0, 0) with handedness 1.
class Quad {
public:
    Quad(double x0, double y0, double x1, double y1);

    void SetNormals(const std::array<vec3d, 4>& cornerNormals) { normals = cornerNormals; }
    // Each corner's z, in the corner order above; within (-1, 1) to stay unclipped.
    void SetDepths(const std::array<double, 4>& depths);

    std::vector<model_vertex> Vertices() const;
    std::vector<unsigned> Indices() const;

    // The interpolated vertex outputs at the clip-space point (x, y) inside the quad.
    struct fragment {
        vec3d position;
        vec3d normal;  // not normalised, as the shading program receives it
    };
    fragment At(double x, double y) const;

private:
    std::array<vec3d, 4> corners;
    std::array<vec3d, 4> normals;
};

// An uploaded mesh, unloaded when the holder goes.
class LoadedModel {
public:
    LoadedModel(Renderer& renderer, const Quad& quad);
    ~LoadedModel();
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;

    const model_ref& Ref() const { return model; }

private:
    Renderer& renderer;
    model_ref model;
};

// A texture of the renderer deleted when the holder goes.
class LoadedTexture {
public:
    LoadedTexture(Renderer& renderer, unsigned texture) : renderer(renderer), texture(texture) {}
    ~LoadedTexture() { renderer.UnloadLayer(texture); }
    LoadedTexture(const LoadedTexture&) = delete;
    LoadedTexture& operator=(const LoadedTexture&) = delete;

    unsigned Get() const { return texture; }

private:
    Renderer& renderer;
    unsigned texture;
};

qvsdk::mat4 IdentityMatrix();

// Camera for a quad scene: identity view and projection; the eye, which only
// the shading sees, at `eye`.
render_properties TestCamera(const vec3d& eye, int width, int height);

// Front faces only, opaque white, lit, every amount 0, gammas, brightnesses and
// the shadow/light contrast 1, planar XY texture coordinates with repeat 1: a
// neutral start that a test changes where it needs.
material_properties NeutralMaterial();
// Unlit: every pixel the model colour, premultiplied.
material_properties UnlitMaterial(const qvsdk::vec4& color);

struct frame_settings {
    unsigned samples = 0;
    int passes = 1;
    vec3d eye{0.0, 0.0, 3.0};
    std::vector<light_properties> lights;
    float exponent = 1.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

class HostImage;

// One frame into `output`: InputRender, then per pass k (1 to passes) the
// camera, the lights, PreRender, `draw(k)` for the RenderModel calls and the
// blend with weight 1 / k; then OutputRender.
void RenderFrame(Renderer& renderer, HostImage& output, const frame_settings& settings,
                 const std::function<void(int pass)>& draw);

render_data FrameData(HostImage& output, float scaleX = 1.0f, float scaleY = 1.0f);
