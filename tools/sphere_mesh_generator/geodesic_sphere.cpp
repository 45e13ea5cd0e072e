#include "geodesic_sphere.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace sphere_mesh {
namespace {

constexpr double pi = 3.14159265358979323846;

struct dvec3 {
    double x, y, z;
};

dvec3 operator+(dvec3 a, dvec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
dvec3 operator-(dvec3 a, dvec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
dvec3 operator*(dvec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(dvec3 a, dvec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
dvec3 cross(dvec3 a, dvec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
dvec3 normalize(dvec3 a) { return a * (1.0 / std::sqrt(dot(a, a))); }

// libm's atan2 differs between C runtimes in the last bit; this one is built
// from basic operations only. Accurate to a few units of the last place, far
// below the float precision stored.
double atan_of_non_negative(double t)
{
    const bool inverted = t > 1.0;
    if (inverted)
        t = 1.0 / t;
    const double sqrt3 = std::sqrt(3.0);
    const bool shifted = t > 2.0 - sqrt3;  // tan(pi / 12)
    if (shifted)
        t = (t * sqrt3 - 1.0) / (sqrt3 + t);
    const double t2 = t * t;
    double power = t;
    double sum = t;
    for (int k = 1; k <= 16; ++k) {
        power *= -t2;
        sum += power / (2 * k + 1);
    }
    if (shifted)
        sum += pi / 6.0;
    return inverted ? pi / 2.0 - sum : sum;
}

double portable_atan2(double y, double x)
{
    const double ax = std::fabs(x), ay = std::fabs(y);
    if (ax == 0.0 && ay == 0.0)
        return 0.0;
    double a = ax >= ay ? atan_of_non_negative(ay / ax) : pi / 2.0 - atan_of_non_negative(ax / ay);
    if (std::signbit(x))
        a = pi - a;
    return std::signbit(y) ? -a : a;
}

// The mapping the shading program uses for its spherical texture coordinates.
double longitude_u(dvec3 p) { return -portable_atan2(-p.x, -p.z) / (2.0 * pi) + 0.5; }
double latitude_v(dvec3 p)
{
    return portable_atan2(p.y, std::sqrt(p.x * p.x + p.z * p.z)) / pi + 0.5;
}

// On the y axis the longitude, and the direction around that axis, are undefined.
bool on_y_axis(dvec3 p) { return p.x * p.x + p.z * p.z < 1e-12; }

// The twelve corners: poles on z, two rings of five at z = +-1/sqrt(5), the lower
// ring turned by 36 degrees. Cosines and sines of multiples of 36 degrees in
// closed form keep libm's trigonometry out.
std::array<dvec3, 12> icosahedron_corners()
{
    const double s5 = std::sqrt(5.0);
    const double c36 = (s5 + 1.0) / 4.0, s36 = std::sqrt(10.0 - 2.0 * s5) / 4.0;
    const double c72 = (s5 - 1.0) / 4.0, s72 = std::sqrt(10.0 + 2.0 * s5) / 4.0;
    const double cosines[10] = {1.0, c36, c72, -c72, -c36, -1.0, -c36, -c72, c72, c36};
    const double sines[10] = {0.0, s36, s72, s72, s36, 0.0, -s36, -s72, -s72, -s36};
    const double h = 1.0 / s5, r = 2.0 / s5;

    std::array<dvec3, 12> corners{};
    corners[0] = {0.0, 0.0, 1.0};
    corners[11] = {0.0, 0.0, -1.0};
    for (int k = 0; k < 5; ++k) {
        corners[1 + k] = {r * cosines[2 * k], r * sines[2 * k], h};
        corners[6 + k] = {r * cosines[2 * k + 1], r * sines[2 * k + 1], -h};
    }
    return corners;
}

// Faces as corner numbers, turned counter-clockwise seen from outside.
std::array<std::array<dvec3, 3>, face_count> icosahedron_faces()
{
    const auto c = icosahedron_corners();
    std::array<std::array<dvec3, 3>, face_count> faces{};
    int f = 0;
    for (int k = 0; k < 5; ++k) {
        const int u0 = 1 + k, u1 = 1 + (k + 1) % 5;
        const int l0 = 6 + k, l1 = 6 + (k + 1) % 5;
        faces[f++] = {c[0], c[u0], c[u1]};
        faces[f++] = {c[u0], c[l0], c[u1]};
        faces[f++] = {c[u1], c[l0], c[l1]};
        faces[f++] = {c[11], c[l1], c[l0]};
    }
    for (auto& face : faces) {
        if (dot(cross(face[1] - face[0], face[2] - face[0]), face[0] + face[1] + face[2]) < 0.0)
            std::swap(face[1], face[2]);
    }
    return faces;
}

// A point of the face's triangular grid, pushed out onto the sphere. Points on an
// edge come out bit-identical from both faces that share it: one weight is zero
// and the two other products are added in either order.
dvec3 grid_point(const std::array<dvec3, 3>& face, int i, int j)
{
    const dvec3 p = face[0] * double(subdivisions - i - j) + face[1] * double(i) + face[2] * double(j);
    return normalize(p);
}

vertex make_vertex(dvec3 p, double u, dvec3 tangent)
{
    const float x = float(p.x), y = float(p.y), z = float(p.z);
    vertex v{};
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    v.tex_coords[0] = float(u);
    v.tex_coords[1] = float(latitude_v(p));
    v.normal[0] = x;
    v.normal[1] = y;
    v.normal[2] = z;
    v.tangent[0] = float(tangent.x);
    v.tangent[1] = float(tangent.y);
    v.tangent[2] = float(tangent.z);
    // The bitangent cross(n, t) * w then points up the sphere, the way v grows.
    v.tangent[3] = -1.0f;
    return v;
}

void add_triangle(mesh& out, dvec3 a, dvec3 b, dvec3 c)
{
    const dvec3 p[3] = {a, b, c};
    const dvec3 centre = a + b + c;

    // Longitudes taken together across the seam, where u jumps from 1 to 0; a
    // point on the y axis takes the mean of the others.
    double u[3];
    double low = 2.0, high = -1.0;
    for (int k = 0; k < 3; ++k) {
        if (on_y_axis(p[k]))
            continue;
        u[k] = longitude_u(p[k]);
        low = std::fmin(low, u[k]);
        high = std::fmax(high, u[k]);
    }
    double sum = 0.0;
    int counted = 0;
    for (int k = 0; k < 3; ++k) {
        if (on_y_axis(p[k]))
            continue;
        if (high - low > 0.5 && u[k] < 0.5)
            u[k] += 1.0;
        sum += u[k];
        ++counted;
    }
    for (int k = 0; k < 3; ++k) {
        if (on_y_axis(p[k]))
            u[k] = sum / counted;
    }

    for (int k = 0; k < 3; ++k) {
        // The direction of growing u, around the y axis; on the axis itself the
        // triangle's centre gives it (it already lies in that point's tangent plane).
        const dvec3 around = on_y_axis(p[k]) ? dvec3{-centre.z, 0.0, centre.x}
                                             : dvec3{-p[k].z, 0.0, p[k].x};
        if (dot(around, around) < 1e-12)
            throw std::runtime_error("degenerate tangent");
        out.vertices.push_back(make_vertex(p[k], u[k], normalize(around)));
        out.indices.push_back(std::uint32_t(out.indices.size()));
    }
}

}  // namespace

mesh make_geodesic_sphere()
{
    mesh out;
    out.vertices.reserve(vertex_count);
    out.indices.reserve(vertex_count);

    // Row by row, so that neighbouring triangles, which repeat each other's
    // positions, sit close together in the stream and compress well.
    const int n = subdivisions;
    for (const auto& face : icosahedron_faces()) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n - i; ++j) {
                const dvec3 p00 = grid_point(face, i, j);
                const dvec3 p10 = grid_point(face, i + 1, j);
                const dvec3 p01 = grid_point(face, i, j + 1);
                add_triangle(out, p00, p10, p01);
                if (i + j < n - 1)
                    add_triangle(out, p10, grid_point(face, i + 1, j + 1), p01);
            }
        }
    }
    return out;
}

}  // namespace sphere_mesh
