// Draws the Windows installer's icon, a lit green sphere with an orbit on a
// dark rounded tile, at 32, 48, 64 and 128 pixels, and writes them as one
// icon file.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "canvas.h"
#include "icon_file.h"

namespace {

// The thin outline of an ellipse tilted by the angle, between two scales of
// it.
shape ellipse_band(point centre, float rx, float ry, float angle, float width)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return [=](float x, float y) {
        const float dx = x - centre.x;
        const float dy = y - centre.y;
        const float u = (dx * c + dy * s) / rx;
        const float v = (-dx * s + dy * c) / ry;
        const float r = std::sqrt(u * u + v * v);
        return std::fabs(r - 1.0f) * ry <= width * 0.5f;
    };
}

// The upper half of the plane on the far side of the sphere along the
// tilted orbit: the part of the orbit the sphere hides.
shape behind(point centre, float angle, float radius)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return [=](float x, float y) {
        const float dx = x - centre.x;
        const float dy = y - centre.y;
        return -dx * s + dy * c < 0.0f && dx * dx + dy * dy < radius * radius;
    };
}

icon_image draw(int size)
{
    const float k = static_cast<float>(size) / 128.0f;
    canvas painting(size, size);
    painting.fill(rounded_rectangle(4 * k, 4 * k, 124 * k, 124 * k, 22 * k), {0.09f, 0.09f, 0.10f, 1.0f});

    const point centre{64 * k, 66 * k};
    const float radius = 38 * k;
    const float tilt = -0.35f;
    const float orbit_width = std::max(1.2f, 4.0f * k);
    const colour orbit{0.55f, 0.90f, 0.65f, 1.0f};
    painting.fill(ellipse_band(centre, 56 * k, 17 * k, tilt, orbit_width), orbit);

    // Shading: darker green at the rim, lighter discs towards the lit upper
    // left, then a highlight.
    painting.fill(circle(centre, radius), {0.05f, 0.35f, 0.15f, 1.0f});
    for (int step = 1; step <= 6; ++step) {
        const float t = static_cast<float>(step) / 6.0f;
        const point c{centre.x - 12 * k * t, centre.y - 14 * k * t};
        painting.fill(circle(c, radius * (1.0f - 0.6f * t)), {0.11f + 0.3f * t * t, 0.72f + 0.2f * t * t,
                                                              0.33f + 0.3f * t * t, 0.55f});
    }
    painting.fill(circle({centre.x - 14 * k, centre.y - 16 * k}, 6 * k), {1.0f, 1.0f, 1.0f, 0.8f});

    // The front half of the orbit passes over the sphere.
    painting.fill(subtract(ellipse_band(centre, 56 * k, 17 * k, tilt, orbit_width), behind(centre, tilt, 80 * k)),
                  orbit);
    return {size, painting.rgba8()};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: installer_icon_generator <icon file>\n");
        return 2;
    }
    try {
        std::vector<icon_image> images;
        for (const int size : {32, 48, 64, 128})
            images.push_back(draw(size));
        const std::vector<std::uint8_t> bytes = encode_icon_file(images);
        std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!file) {
            std::fprintf(stderr, "installer_icon_generator: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "installer_icon_generator: %s\n", error.what());
        return 1;
    }
    return 0;
}
