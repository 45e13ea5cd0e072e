// Draws the installer's pictures (banner, background, logo, check-box strip,
// installed-mark strip) and writes each as <output folder>/<name>.png.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "png_writer.h"

namespace {

struct rgba {
    float r, g, b, a;
};

// The colour at a point of the picture; pixel (x, y) covers [x, x + 1) by
// [y, y + 1).
using painter = std::function<rgba(float x, float y)>;

// One output file: the painter is sampled over width by height, and the name becomes the file's
// name without its extension.
struct picture {
    const char* name;
    int width;
    int height;
    painter paint;
};

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

// Alpha is interpolated like the colours, without weighting them by it, and t is not clamped, so
// callers keep it within 0 to 1.
rgba mix(const rgba& a, const rgba& b, float t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Composites b over a by b's alpha times the coverage.
rgba over(const rgba& a, const rgba& b, float coverage)
{
    const float t = clamp01(b.a * coverage);
    const float out = t + a.a * (1.0f - t);
    // Both layers are fully transparent here, and the division below would be by zero.
    if (out <= 0.0f)
        return {0, 0, 0, 0};
    // Colours are stored unmultiplied, so each is weighted by its alpha and the sum divided by the
    // resulting alpha. Opaque green at coverage 0.5 over nothing gives t = 0.5 and out = 0.5:
    // still full green, half transparent.
    const auto channel = [&](float x, float y) { return (y * t + x * a.a * (1.0f - t)) / out; };
    return {channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), out};
}

float distance_to_segment(float x, float y, float x0, float y0, float x1, float y1)
{
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    // Where the nearest point lies along the segment, 0 to 1. Clamping measures from the end point
    // beyond either end, which gives strokes round caps. The two ends must differ, or this divides
    // zero by zero.
    const float t = clamp01(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy));
    return std::hypot(x - (x0 + t * dx), y - (y0 + t * dy));
}

const rgba green{0.114f, 0.725f, 0.329f, 1.0f};

// A dark backdrop with a green-lit sphere, its graticule and an orbit.
rgba banner(float x, float y)
{
    rgba colour = mix(rgba{0.05f, 0.05f, 0.05f, 1}, rgba{0.13f, 0.13f, 0.13f, 1}, y / 500.0f);
    const float cx = 225.0f, cy = 235.0f, radius = 135.0f;
    const float nx = (x - cx) / radius;
    const float ny = (y - cy) / radius;
    // Zero on the orbit itself, an ellipse 1.55 by 0.38 sphere radii. The tilt is a shear: the
    // centre line drops by 0.1 for each unit of nx.
    const float orbit = std::fabs(std::hypot(nx / 1.55f, (ny - 0.1f * nx) / 0.38f) - 1.0f);
    // The half above the tilted centre line is painted before the sphere, which then covers it;
    // the other half is painted after, so it passes in front.
    const bool behind = ny < 0.1f * nx;
    if (orbit < 0.012f && behind)
        colour = over(colour, rgba{0.4f, 0.8f, 0.5f, 0.6f}, 1.0f);
    const float r2 = nx * nx + ny * ny;
    if (r2 < 1.0f) {
        const float nz = std::sqrt(1.0f - r2);
        // Light from the upper left, a little in front.
        const float lx = -0.5f, ly = -0.6f, lz = 0.62f;
        const float diffuse = std::max(0.0f, nx * lx + ny * ly + nz * lz);
        // The z part of the light direction mirrored about the normal, which is its cosine with a
        // viewer looking straight on. The 40th power narrows it to a small highlight.
        const float hz = nz * 2.0f * (nx * lx + ny * ly + nz * lz) - lz;
        const float specular = std::pow(std::max(0.0f, hz), 40.0f);
        rgba surface{green.r * (0.08f + 0.92f * diffuse) + specular, green.g * (0.08f + 0.92f * diffuse) + specular,
                     green.b * (0.08f + 0.92f * diffuse) + specular, 1.0f};
        // Graticule: latitude and longitude lines on the lit surface.
        const float latitude = std::asin(ny) * 180.0f / 3.14159265f;
        const float longitude = std::atan2(nx, nz) * 180.0f / 3.14159265f;
        const float lat_line = std::fabs(std::remainder(latitude, 20.0f));
        // A degree of longitude shrinks on screen in proportion to nz, so this factor keeps the
        // lines about equally wide as they curve away from the middle.
        const float lon_line = std::fabs(std::remainder(longitude, 20.0f)) * nz;
        if (lat_line < 0.6f || lon_line < 0.5f)
            surface = mix(surface, rgba{0, 0, 0, 1}, 0.25f);
        // The distance to the rim in pixels, capped at 1, so the sphere fades out across its
        // outermost pixel.
        const float edge = clamp01((1.0f - std::sqrt(r2)) * radius);
        colour = over(colour, surface, edge);
    }
    if (orbit < 0.012f && !behind)
        colour = over(colour, rgba{0.4f, 0.8f, 0.5f, 0.8f}, 1.0f);
    return colour;
}

rgba background(float x, float y)
{
    // Scaled so that the left, right and bottom edges lie at 1. A bottom corner is at 1.41, and
    // 1.41 / 1.3 clamps to the darkest shade.
    const float dx = (x - 288.0f) / 288.0f;
    const float dy = (y - 200.0f) / 294.0f;
    const float t = clamp01(std::sqrt(dx * dx + dy * dy) / 1.3f);
    return mix(rgba{0.125f, 0.125f, 0.125f, 1}, rgba{0.075f, 0.075f, 0.075f, 1}, t * t);
}

// A ring with a tail, then three bars of decreasing length.
rgba logo(float x, float y)
{
    const rgba dark{0.071f, 0.071f, 0.071f, 1.0f};
    const rgba light{0.78f, 0.78f, 0.78f, 1.0f};
    // Distance from a circle of radius 11; the limit of 2.2 below draws the band between radii 8.8
    // and 13.2.
    const float ring = std::fabs(std::hypot(x - 18.0f, y - 17.0f) - 11.0f);
    const float tail = distance_to_segment(x, y, 24.0f, 23.0f, 31.0f, 30.0f);
    if (ring < 2.2f || tail < 2.0f)
        return light;
    const float bars[3][2] = {{9.0f, 112.0f}, {18.0f, 96.0f}, {27.0f, 80.0f}};
    for (const auto& bar : bars) {
        // Each bar is its centre height and right end, all starting at x = 40. The middle one is
        // tinted green, picked by its height, so moving it means changing both numbers.
        if (x >= 40.0f && x < bar[1] && std::fabs(y - bar[0]) < 2.5f)
            return bar[0] == 18.0f ? mix(light, rgba{0.114f, 0.725f, 0.329f, 1}, 0.6f) : light;
    }
    return dark;
}

// Frame 0 a dark square, frame 1 a green one; 14 by 14 each.
rgba checkbox(float x, float y)
{
    // Folds both stacked frames onto the same 0 to 14 range, so one border test serves them.
    const float fy = std::fmod(y, 14.0f);
    const bool checked = y >= 14.0f;
    const bool border = x < 1.0f || x >= 13.0f || fy < 1.0f || fy >= 13.0f;
    if (border)
        return checked ? rgba{0.07f, 0.5f, 0.22f, 1} : rgba{0.3f, 0.3f, 0.3f, 1};
    return checked ? green : rgba{0.16f, 0.16f, 0.16f, 1};
}

// Frame 0 a red cross, frame 1 a green check mark, on transparency; 18 by 18 each.
rgba installed_check(float x, float y)
{
    const float fy = std::fmod(y, 18.0f);
    if (y < 18.0f) {
        const float d = std::min(distance_to_segment(x, fy, 4, 4, 14, 14), distance_to_segment(x, fy, 14, 4, 4, 14));
        // Solid up to 1 pixel from the stroke's centre line, then fading to nothing at 2.
        return over(rgba{0, 0, 0, 0}, rgba{0.86f, 0.2f, 0.2f, 1}, clamp01(2.0f - d));
    }
    const float d = std::min(distance_to_segment(x, fy, 3, 9.5f, 7.5f, 14), distance_to_segment(x, fy, 7.5f, 14, 15, 4));
    return over(rgba{0, 0, 0, 0}, green, clamp01(2.2f - d));
}

// Averages nine samples per pixel to smooth the painters' hard edges, and returns RGBA bytes with
// unmultiplied alpha, rows top to bottom.
std::vector<std::uint8_t> render(const picture& p)
{
    constexpr int grid = 3;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            rgba sum{0, 0, 0, 0};
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    // Samples sit at the centres of a 3 by 3 grid, at 1/6, 1/2 and 5/6 of the
                    // pixel.
                    const rgba c = p.paint(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / grid,
                                           static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / grid);
                    // Colours are summed weighted by alpha, so transparent samples don't darken an
                    // edge. With three opaque green samples of nine, the pixel stays green and its
                    // alpha becomes 1/3, stored as 85.
                    sum = {sum.r + c.r * c.a, sum.g + c.g * c.a, sum.b + c.b * c.a, sum.a + c.a};
                }
            }
            const float a = sum.a / (grid * grid);
            const auto byte = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.0f)); };
            const float scale = sum.a > 0.0f ? 1.0f / sum.a : 0.0f;
            bytes.push_back(byte(sum.r * scale));
            bytes.push_back(byte(sum.g * scale));
            bytes.push_back(byte(sum.b * scale));
            bytes.push_back(byte(a));
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: installer_image_generator <output folder>\n");
        return 2;
    }
    // The painters have these sizes built into their coordinates, so a size can't change here
    // alone. The two strips are two frames high: 28 = 2 * 14 and 36 = 2 * 18.
    const picture pictures[] = {
        {"banner", 450, 500, banner},
        {"background", 576, 494, background},
        {"logo", 118, 36, logo},
        {"checkbox", 14, 28, checkbox},
        {"installed_check", 18, 36, installed_check},
    };
    for (const picture& p : pictures) {
        // The folder must already exist, as opening a stream doesn't create it. The first failure
        // ends the run, leaving the pictures written before it in place.
        const std::string path = std::string(argv[1]) + "/" + p.name + ".png";
        const std::vector<std::uint8_t> bytes = encode_png(p.width, p.height, render(p));
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "installer_image_generator: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
