/*
 * Builds shapes as yes-or-no tests on a point and paints them into a buffer of float pixels. The
 * shape functions capture their geometry by value, and unite, subtract, intersect and translate
 * wrap such tests into larger ones. Nothing is turned into pixels until canvas::fill asks the
 * finished test about sample points. Fills add up in call order, so later ones cover earlier ones,
 * and rgba8 rounds the result to bytes.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <utility>

shape rectangle(float left, float top, float right, float bottom)
{
    // The right and bottom edges are left out, so rectangles that share an edge never both claim a
    // point on it.
    return [=](float x, float y) { return x >= left && x < right && y >= top && y < bottom; };
}

shape rounded_rectangle(float left, float top, float right, float bottom, float radius)
{
    return [=](float x, float y) {
        if (x < left || x >= right || y < top || y >= bottom)
            return false;
        // The nearest point of the rectangle shrunk by radius: with left 0.5 and radius 2, x = 1
        // gives cx = 2.5. Clamping needs low <= high, so radius must not exceed half of either
        // side.
        const float cx = std::clamp(x, left + radius, right - radius);
        const float cy = std::clamp(y, top + radius, bottom - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

shape circle(point centre, float radius)
{
    return [=](float x, float y) {
        return (x - centre.x) * (x - centre.x) + (y - centre.y) * (y - centre.y) <= radius * radius;
    };
}

shape ring(point centre, float outer, float inner)
{
    return subtract(circle(centre, outer), circle(centre, inner));
}

shape polygon(std::vector<point> corners)
{
    return [corners = std::move(corners)](float x, float y) {
        bool inside = false;
        // j trails i and starts at the last corner, which closes the outline. With no corners the
        // loop never runs.
        for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
            const point a = corners[i];
            const point b = corners[j];
            // Only edges whose ends lie on different sides of y count, so a horizontal edge never
            // reaches the division by b.y - a.y.
            if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                inside = !inside;
        }
        return inside;
    };
}

shape stroke(point from, point to, float width)
{
    const float half = width * 0.5f;
    return [=](float x, float y) {
        const float dx = to.x - from.x;
        const float dy = to.y - from.y;
        const float length2 = dx * dx + dy * dy;
        float t = length2 > 0.0f ? ((x - from.x) * dx + (y - from.y) * dy) / length2 : 0.0f;
        // Holding t to the segment makes the ends round; a line of zero length keeps t = 0 and
        // becomes a dot.
        t = std::clamp(t, 0.0f, 1.0f);
        const float px = from.x + t * dx - x;
        const float py = from.y + t * dy - y;
        return px * px + py * py <= half * half;
    };
}

shape polyline(const std::vector<point>& points, float width)
{
    // Starts from a shape that covers nothing, which is also the result for fewer than two points.
    shape line = [](float, float) { return false; };
    for (std::size_t i = 1; i < points.size(); ++i)
        line = unite(line, stroke(points[i - 1], points[i], width));
    return line;
}

shape unite(shape a, shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return a(x, y) || b(x, y); };
}

shape subtract(shape a, shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return a(x, y) && !b(x, y); };
}

shape intersect(shape a, shape b)
{
    return [a = std::move(a), b = std::move(b)](float x, float y) { return a(x, y) && b(x, y); };
}

shape translate(shape s, float dx, float dy)
{
    return [s = std::move(s), dx, dy](float x, float y) { return s(x - dx, y - dy); };
}

canvas::canvas(int width, int height)
    : w(width), h(height), pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), colour{0, 0, 0, 0})
{
}

void canvas::fill(const shape& area, colour paint)
{
    constexpr int grid = 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int hits = 0;
            for (int sy = 0; sy < grid; ++sy) {
                for (int sx = 0; sx < grid; ++sx) {
                    if (area(static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / grid,
                             static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / grid))
                        ++hits;
                }
            }
            // Also keeps untouched transparent pixels from the division by out, which would be
            // zero there.
            if (hits == 0)
                continue;
            const float a = paint.a * static_cast<float>(hits) / (grid * grid);
            colour& d = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)];
            // Dividing by out keeps alpha straight: opaque white on 8 of 16 samples over a
            // transparent pixel gives a = out = 0.5, and the colour stays 1.0.
            const float out = a + d.a * (1.0f - a);
            const auto mix = [&](float source, float target) { return (source * a + target * d.a * (1.0f - a)) / out; };
            d = colour{mix(paint.r, d.r), mix(paint.g, d.g), mix(paint.b, d.b), out};
        }
    }
}

std::vector<std::uint8_t> canvas::rgba8() const
{
    std::vector<std::uint8_t> bytes;
    bytes.reserve(pixels.size() * 4);
    const auto to_byte = [](float v) {
        return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    for (const colour& c : pixels) {
        bytes.push_back(to_byte(c.r));
        bytes.push_back(to_byte(c.g));
        bytes.push_back(to_byte(c.b));
        bytes.push_back(to_byte(c.a));
    }
    return bytes;
}
