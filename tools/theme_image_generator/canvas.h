#pragma once

#include <cstdint>
#include <functional>
#include <vector>

// An RGBA picture with straight alpha, painted with anti-aliased shapes.
// Coordinates are in pixels, y downwards; pixel (x, y) covers [x, x + 1) by
// [y, y + 1).

struct colour {
    float r, g, b, a;
};

struct point {
    float x, y;
};

// Whether a point lies inside a shape.
using shape = std::function<bool(float x, float y)>;

shape rectangle(float left, float top, float right, float bottom);
shape rounded_rectangle(float left, float top, float right, float bottom, float radius);
shape circle(point centre, float radius);
shape ring(point centre, float outer, float inner);
// Even-odd rule.
shape polygon(std::vector<point> corners);
// A line with round ends.
shape stroke(point from, point to, float width);
shape polyline(const std::vector<point>& points, float width);
shape unite(shape a, shape b);
shape subtract(shape a, shape b);
shape intersect(shape a, shape b);
shape translate(shape s, float dx, float dy);

class canvas {
public:
    canvas(int width, int height);

    // Composites the colour over the picture, weighted by how much of each
    // pixel the shape covers (sampled on a 4 by 4 grid).
    void fill(const shape& area, colour paint);

    int width() const { return w; }
    int height() const { return h; }
    // Eight bits per channel, rows top to bottom.
    std::vector<std::uint8_t> rgba8() const;

private:
    int w;
    int h;
    std::vector<colour> pixels;
};
