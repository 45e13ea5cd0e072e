#pragma once

#include <array>
#include <vector>

// A cube map on the host in double precision, faces in the renderer's order
// and orientation (Renderer::GetEnvCubeCoords), read as the GPU reads a cube
// with seamless linear filtering.
class HostCube {
public:
    using rgba = std::array<double, 4>;
    using direction = std::array<double, 3>;

    explicit HostCube(int size);

    int Size() const { return size; }
    rgba& Texel(int face, int x, int y);
    const rgba& Texel(int face, int x, int y) const;
    // The unit direction through the centre of a texel.
    direction TexelDirection(int face, int x, int y) const;
    // Seamless bilinear reading in direction `d` (need not be unit length).
    rgba Lookup(const direction& d) const;
    // Every texel of face `face`, rows from the top, four floats each.
    std::vector<float> FaceFloats(int face) const;

private:
    // The texel holding the direction, for reads past a face's edge.
    const rgba& Nearest(const direction& d) const;

    int size;
    std::vector<rgba> texels;  // face-major, then rows
};

// What a prefiltered level holds by definition: at each texel's direction N,
// the average of `source` over light directions L weighted by the GGX
// distribution of roughness `roughness` at the half vector of N and L, times
// the cosine of L with N, the view taken along N. Computed with `samples`
// stratified GGX samples a texel, for a level of faces `size`.
HostCube PrefilteredReference(const HostCube& source, int size, double roughness, int samples);

// The root mean square difference over every texel's red, green and blue.
double RmsDifference(const HostCube& a, const HostCube& b);
