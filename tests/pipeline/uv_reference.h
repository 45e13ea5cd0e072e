#pragma once

#include <string>
#include <vector>

// The texture-coordinate formulas of the sphere's shading, in double
// precision, for tests that draw a map whose colour is its own texture
// coordinate (red u, green v, blue 1) and read the picture back.

struct uv_pair {
    double u, v;
};

struct uv_settings {
    int type;  // 1 spherical, 2 box, 3 plane XY, 4 plane XZ, 5 plane ZY
    int mode;  // 1 repeat, 2 mirror
    uv_pair repeat;
    uv_pair offset;
    double rotation;  // radians
    double feathering;
};

// One projection of the map that a pixel blends: its weight and its texture
// coordinates before wrapping.
struct uv_sample {
    double weight;
    uv_pair at;
};

struct uv_point {
    double x, y, z;
};

// What the mapping samples for the model-space point p with the model-space
// normal n (which only the box reads).
std::vector<uv_sample> UvSamples(const uv_settings& settings, const uv_point& p, const uv_point& n);

// The colour a linearly filtered coordinate map shows at a pixel, or nothing
// (`clear` false) where one of its samples lies so near a seam of the map that
// filtering blends the two sides of a jump or a fold. The samples of the
// neighbouring pixels to the right and above tell how far the filter reaches.
struct uv_color {
    bool clear;
    double red, green, blue;
};
uv_color CoordinateColor(const uv_settings& settings, int mapSize, const std::vector<uv_sample>& here,
                         const std::vector<uv_sample>& right, const std::vector<uv_sample>& above);

// Empty when a pixel of straight colour (red, green, blue, alpha) shows `want`
// opaque, each channel within the tolerance; otherwise what it shows instead.
std::string CoordinateMismatch(const uv_color& want, const double (&rgba)[4], double tolerance);
