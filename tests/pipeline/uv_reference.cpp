#include "tests/pipeline/uv_reference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <sstream>

namespace {

constexpr double Pi = 3.14159265358979323846;

uv_pair Rotate(const uv_settings& s, double x, double y)
{
    return {x * std::cos(s.rotation) - y * std::sin(s.rotation), y * std::cos(s.rotation) + x * std::sin(s.rotation)};
}

// A planar projection of the (already halved) coordinates (x, y).
uv_pair Planar(const uv_settings& s, double x, double y)
{
    const uv_pair r = Rotate(s, x, y);
    return {r.u * s.repeat.u + s.offset.u + 0.5, r.v * s.repeat.v + s.offset.v + 0.5};
}

// Longitude and latitude of the direction of p, turned about the map's centre.
uv_pair Spherical(const uv_settings& s, const uv_point& p)
{
    const double length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    const uv_point d = {p.x / length, p.y / length, p.z / length};
    const double u = -std::atan2(-d.x, -d.z) / (2.0 * Pi) + 0.5;
    const double v = std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) / Pi + 0.5;
    const uv_pair r = Rotate(s, u - 0.5, v - 0.5);
    return {(r.u + 0.5) * s.repeat.u + s.offset.u, (r.v + 0.5) * s.repeat.v + s.offset.v};
}

// Box weights of the three axes for direction n: the sharper the higher the
// exponent (1 at feathering 1, 65 at 0); only axes n points along positively.
std::array<double, 3> BoxWeights(const uv_settings& s, const uv_point& n)
{
    const double exponent = (1.0 - s.feathering) * (1.0 - s.feathering) * 64.0 + 1.0;
    std::array<double, 3> w = {std::pow(std::fabs(n.x), exponent), std::pow(std::fabs(n.y), exponent),
                               std::pow(std::fabs(n.z), exponent)};
    const double sum = w[0] + w[1] + w[2];
    const double along[3] = {n.x, n.y, n.z};
    for (std::size_t i = 0; i < 3; ++i)
        w[i] = along[i] > 0.0 ? w[i] / sum : 0.0;
    return w;
}

// The three axis projections of q, halved, blended by the weights of n.
void AddBoxSide(const uv_settings& s, const uv_point& n, const uv_point& q, std::vector<uv_sample>& samples)
{
    const std::array<double, 3> w = BoxWeights(s, n);
    const uv_point h = {q.x * 0.5, q.y * 0.5, q.z * 0.5};
    samples.push_back({w[0], Planar(s, h.z, h.y)});
    samples.push_back({w[1], Planar(s, h.x, h.z)});
    samples.push_back({w[2], Planar(s, h.x, h.y)});
}

// The coordinate a wrapped texture reads for t: its fraction when repeated,
// folded back at every whole number when mirrored.
double Wrap(int mode, double t)
{
    if (mode == 1)
        return t - std::floor(t);
    const double m = t - 2.0 * std::floor(t / 2.0);
    return m <= 1.0 ? m : 2.0 - m;
}

// Distance of t from the nearest whole number, where a wrapped map has its seams.
double SeamDistance(double t)
{
    return std::fabs(t - std::round(t));
}

}  // namespace

std::vector<uv_sample> UvSamples(const uv_settings& s, const uv_point& p, const uv_point& n)
{
    switch (s.type) {
    case 1:
        return {{1.0, Spherical(s, p)}};
    case 2: {
        // Two blends: the axes the normal points along see the point with x
        // negated, the axes it points against see it with z negated.
        std::vector<uv_sample> samples;
        AddBoxSide(s, n, {-p.x, p.y, p.z}, samples);
        AddBoxSide(s, {-n.x, -n.y, -n.z}, {p.x, p.y, -p.z}, samples);
        return samples;
    }
    case 3:
        return {{1.0, Planar(s, p.x * 0.5, p.y * 0.5)}};
    case 4:
        return {{1.0, Planar(s, p.x * 0.5, p.z * 0.5)}};
    default:
        return {{1.0, Planar(s, p.z * 0.5, p.y * 0.5)}};
    }
}

uv_color CoordinateColor(const uv_settings& settings, int mapSize, const std::vector<uv_sample>& here,
                         const std::vector<uv_sample>& right, const std::vector<uv_sample>& above)
{
    uv_color color{true, 0.0, 0.0, 0.0};
    for (std::size_t i = 0; i < here.size(); ++i) {
        const uv_sample& s = here[i];
        if (s.weight < 1e-4)
            continue;
        // The filter reaches about as far as the coordinates move from one
        // pixel to the next, and a texel more.
        const double step = std::max({std::fabs(right[i].at.u - s.at.u), std::fabs(right[i].at.v - s.at.v),
                                      std::fabs(above[i].at.u - s.at.u), std::fabs(above[i].at.v - s.at.v)});
        const double margin = 2.0 * step + 1.5 / mapSize;
        color.clear = color.clear && SeamDistance(s.at.u) > margin && SeamDistance(s.at.v) > margin;
        // Texel centres hold their own coordinates, so linear filtering
        // returns the wrapped coordinate itself.
        color.red += s.weight * Wrap(settings.mode, s.at.u);
        color.green += s.weight * Wrap(settings.mode, s.at.v);
        color.blue += s.weight;
    }
    return color;
}

std::string CoordinateMismatch(const uv_color& want, const double (&rgba)[4], double tolerance)
{
    const double expected[4] = {want.red, want.green, want.blue, 1.0};
    bool matches = true;
    for (int c = 0; c < 4; ++c)
        matches = matches && std::fabs(rgba[c] - expected[c]) <= tolerance;
    if (matches)
        return {};
    std::ostringstream text;
    text << "is (" << rgba[0] << ", " << rgba[1] << ", " << rgba[2] << ", " << rgba[3] << "), expected ("
         << expected[0] << ", " << expected[1] << ", " << expected[2] << ", 1)";
    return text.str();
}
