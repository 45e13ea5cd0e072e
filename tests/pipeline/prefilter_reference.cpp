/*
 * Works out on the CPU, in doubles, what a cube map filtered for a roughness should hold, and
 * measures how far two cubes differ. The face layout comes from the renderer's own
 * GetEnvCubeCoords, so both agree on which way each face lies. PrefilteredReference builds one set
 * of light directions, turns it to each texel's normal and averages the source along it through
 * Lookup, which blends four texels even across face edges. RmsDifference reduces the comparison of
 * two such cubes to one number.
 */
#include "tests/pipeline/prefilter_reference.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <thread>

#include "src/renderer/renderer.h"

namespace {

// A face as a plane: initial is the corner where u = v = 0, and incX and incY each span the whole
// face, so a point on it is initial + u * incX + v * incY.
struct face_frame {
    HostCube::direction initial;
    HostCube::direction incX;
    HostCube::direction incY;
};

std::array<face_frame, 6> FaceFrames()
{
    std::array<face_frame, 6> frames{};
    for (int f = 0; f < 6; ++f) {
        qvsdk::vec4 initial{};
        qvsdk::vec4 incX{};
        qvsdk::vec4 incY{};
        Renderer::GetEnvCubeCoords(f, initial, incX, incY);
        frames[f].initial = {initial.x, initial.y, initial.z};
        frames[f].incX = {incX.x, incX.y, incX.z};
        frames[f].incY = {incY.x, incY.y, incY.z};
    }
    return frames;
}

const std::array<face_frame, 6>& Frames()
{
    // Filled on first use. The initialization of a local static is thread-safe, which matters
    // because the filter threads all come through here.
    static const std::array<face_frame, 6> frames = FaceFrames();
    return frames;
}

double Dot(const HostCube::direction& a, const HostCube::direction& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

HostCube::direction Normalized(const HostCube::direction& d)
{
    // The direction must not be zero, or this divides by zero.
    const double length = std::sqrt(Dot(d, d));
    return {d[0] / length, d[1] / length, d[2] / length};
}

HostCube::direction Cross(const HostCube::direction& a, const HostCube::direction& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// The face a direction falls on (its largest component), and the direction's
// point on that face's plane in face coordinates (u, v), 0 to 1 across the face.
int FaceOf(const HostCube::direction& d, double& u, double& v)
{
    const double ax = std::fabs(d[0]);
    const double ay = std::fabs(d[1]);
    const double az = std::fabs(d[2]);
    // On a tie x goes before y and y before z, so a direction on an edge still gets exactly one
    // face.
    int face = 0;
    double major = ax;
    if (ax >= ay && ax >= az)
        face = d[0] >= 0 ? 0 : 1;
    else if (ay >= az)
        face = d[1] >= 0 ? 2 : 3, major = ay;
    else
        face = d[2] >= 0 ? 4 : 5, major = az;
    // Scaling by 0.5 / major puts the point on a cube of side 1 about the origin: (2, 1, 0)
    // becomes (0.5, 0.25, 0). The dot products yield u and v only because incX and incY have
    // length 1 and are perpendicular.
    const face_frame& frame = Frames()[face];
    HostCube::direction p{};
    for (int c = 0; c < 3; ++c)
        p[c] = d[c] * 0.5 / major - frame.initial[c];
    u = Dot(p, frame.incX);
    v = Dot(p, frame.incY);
    return face;
}

// Mirrors the bits about the binary point, which spreads successive numbers evenly over 0 to 1, 1
// excluded: 6 is 110 in binary and gives 0.011, that is 0.25 + 0.125 = 0.375.
double RadicalInverse(std::uint32_t bits)
{
    double result = 0.0;
    double scale = 0.5;
    for (; bits != 0; bits >>= 1, scale *= 0.5) {
        if (bits & 1u)
            result += scale;
    }
    return result;
}

}  // namespace

HostCube::HostCube(int size) : size(size), texels(static_cast<std::size_t>(6) * size * size, rgba{}) {}

HostCube::rgba& HostCube::Texel(int face, int x, int y)
{
    // Face by face, then row by row: with size 4, face 1, x 2, y 3 is (1 * 4 + 3) * 4 + 2 = 30.
    return texels[(static_cast<std::size_t>(face) * size + y) * size + x];
}

const HostCube::rgba& HostCube::Texel(int face, int x, int y) const
{
    return texels[(static_cast<std::size_t>(face) * size + y) * size + x];
}

HostCube::direction HostCube::TexelDirection(int face, int x, int y) const
{
    const face_frame& frame = Frames()[face];
    // The half aims at the texel's centre: with size 2 the centres are at 0.25 and 0.75.
    const double u = (x + 0.5) / size;
    const double v = (y + 0.5) / size;
    HostCube::direction d{};
    for (int c = 0; c < 3; ++c)
        d[c] = frame.initial[c] + u * frame.incX[c] + v * frame.incY[c];
    return Normalized(d);
}

const HostCube::rgba& HostCube::Nearest(const direction& d) const
{
    double u = 0.0;
    double v = 0.0;
    const int face = FaceOf(d, u, v);
    // On the far edge u is 1 and the floor gives size, one past the last texel; the clamp brings
    // it back.
    const int x = std::clamp(static_cast<int>(std::floor(u * size)), 0, size - 1);
    const int y = std::clamp(static_cast<int>(std::floor(v * size)), 0, size - 1);
    return Texel(face, x, y);
}

HostCube::rgba HostCube::Lookup(const direction& d) const
{
    double u = 0.0;
    double v = 0.0;
    const int face = FaceOf(d, u, v);
    const face_frame& frame = Frames()[face];
    // Counts from texel centre to texel centre: with size 4, u = 0.5 gives x = 1.5, so texels 1
    // and 2 weigh half each. At u = 0 it gives -0.5, and x0 is -1, past the edge.
    const double x = u * size - 0.5;
    const double y = v * size - 0.5;
    const int x0 = static_cast<int>(std::floor(x));
    const int y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0;
    const double fy = y - y0;
    rgba sum{};
    for (int j = 0; j < 2; ++j) {
        for (int i = 0; i < 2; ++i) {
            // The four weights add up to 1. A zero weight is skipped, which also spares a needless
            // search on the next face.
            const double weight = (i ? fx : 1.0 - fx) * (j ? fy : 1.0 - fy);
            if (weight == 0.0)
                continue;
            const int tx = x0 + i;
            const int ty = y0 + j;
            const rgba* texel = nullptr;
            if (tx >= 0 && tx < size && ty >= 0 && ty < size) {
                texel = &Texel(face, tx, ty);
            } else {
                // A texel past the edge is the neighbouring face's texel there.
                direction beyond{};
                // Carries the face's plane on past its edge: with size 4, tx = -1 stands at u =
                // -0.125, which is 0.625 from the centre. That exceeds the 0.5 of this face's own
                // axis, so Nearest lands on another face.
                for (int c = 0; c < 3; ++c) {
                    beyond[c] = frame.initial[c] + (tx + 0.5) / size * frame.incX[c] +
                                (ty + 0.5) / size * frame.incY[c];
                }
                texel = &Nearest(beyond);
            }
            for (int c = 0; c < 4; ++c)
                sum[c] += weight * (*texel)[c];
        }
    }
    return sum;
}

std::vector<float> HostCube::FaceFloats(int face) const
{
    std::vector<float> floats;
    floats.reserve(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            for (double c : Texel(face, x, y))
                floats.push_back(static_cast<float>(c));
        }
    }
    return floats;
}

HostCube PrefilteredReference(const HostCube& source, int size, double roughness, int samples)
{
    constexpr double pi = 3.14159265358979323846;
    // Light directions in the frame of the normal, with their weights.
    struct light_sample {
        HostCube::direction l;
        double weight;
    };
    // Built once about the normal (0, 0, 1), since the set is the same for every texel.
    std::vector<light_sample> lights;
    const double a2 = roughness * roughness;
    for (int i = 0; i < samples; ++i) {
        // Midpoints keep u strictly between 0 and 1: 4 samples give 0.125, 0.375, 0.625 and 0.875.
        // At u = 1 a roughness of 0 would make the next root 0 / 0.
        const double u = (i + 0.5) / samples;
        const double phi = 2.0 * pi * RadicalInverse(static_cast<std::uint32_t>(i));
        // Samples the GGX distribution of half vectors with alpha equal to roughness. At roughness
        // 0 this is 1 for every u, so all the lights lie along the normal; larger values tilt them
        // further away.
        const double cosT = std::sqrt((1.0 - u) / (1.0 + (a2 - 1.0) * u));
        // Rounding may take cosT * cosT just above 1; the max keeps the root real.
        const double sinT = std::sqrt(std::max(0.0, 1.0 - cosT * cosT));
        const HostCube::direction h = {sinT * std::cos(phi), sinT * std::sin(phi), cosT};
        // The reflection of the normal (0, 0, 1) about h.
        const HostCube::direction l = {2.0 * cosT * h[0], 2.0 * cosT * h[1], 2.0 * cosT * cosT - 1.0};
        if (l[2] > 0.0)
            lights.push_back({l, l[2]});
    }

    HostCube level(size);
    // A thread a face: the faces share nothing they write.
    const auto filterFace = [&](int face) {
        for (int y = 0; y < size; ++y) {
            for (int x = 0; x < size; ++x) {
                const HostCube::direction n = level.TexelDirection(face, x, y);
                // The helper axis must not be near parallel to n, or the cross product shrinks
                // towards zero and cannot be normalized. Normals close to the z axis therefore use
                // x.
                const HostCube::direction up =
                    std::fabs(n[2]) < 0.999 ? HostCube::direction{0, 0, 1} : HostCube::direction{1, 0, 0};
                const HostCube::direction tx = Normalized(Cross(up, n));
                // Already of length 1, as n and tx are perpendicular unit vectors.
                const HostCube::direction ty = Cross(n, tx);
                HostCube::rgba sum{};
                double total = 0.0;
                for (const light_sample& s : lights) {
                    HostCube::direction d{};
                    for (int c = 0; c < 3; ++c)
                        d[c] = tx[c] * s.l[0] + ty[c] * s.l[1] + n[c] * s.l[2];
                    // Each light counts by its cosine to the normal, and lights at or below the
                    // horizon were left out above: cosT = 0.6 gives 2 * 0.36 - 1 = -0.28 and is
                    // dropped.
                    const HostCube::rgba value = source.Lookup(d);
                    for (int c = 0; c < 4; ++c)
                        sum[c] += value[c] * s.weight;
                    total += s.weight;
                }
                // Dividing by the summed weights leaves a source of one colour unchanged. At least
                // one light must have been kept, or total is 0.
                HostCube::rgba& out = level.Texel(face, x, y);
                for (int c = 0; c < 4; ++c)
                    out[c] = sum[c] / total;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int face = 0; face < 6; ++face)
        threads.emplace_back(filterFace, face);
    // The threads hold references to level and lights, so all must end before the return.
    for (std::thread& thread : threads)
        thread.join();
    return level;
}

// Compares red, green and blue as stored in the first three channels, leaving out the fourth. Both
// cubes must have the same size, above 0, because the loops follow a alone.
double RmsDifference(const HostCube& a, const HostCube& b)
{
    double sum = 0.0;
    std::size_t count = 0;
    for (int face = 0; face < 6; ++face) {
        for (int y = 0; y < a.Size(); ++y) {
            for (int x = 0; x < a.Size(); ++x) {
                for (int c = 0; c < 3; ++c) {
                    const double d = a.Texel(face, x, y)[c] - b.Texel(face, x, y)[c];
                    sum += d * d;
                    ++count;
                }
            }
        }
    }
    return std::sqrt(sum / static_cast<double>(count));
}
