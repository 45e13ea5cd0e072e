// Draws the plug-in's Effect Controls banner and writes it as a PNG file: two
// states of 559 by 84 pixels stacked, normal above hover. The link area, a
// button at x 150 to 280 and y 20 to 64 of each state, lights up on hover.

#include <cstdio>
#include <fstream>
#include <string>

#include "canvas.h"
#include "png_writer.h"

namespace {

constexpr int width = 559;
constexpr int state_height = 84;

constexpr colour ground{0.086f, 0.094f, 0.122f, 1.0f};
constexpr colour band{0.118f, 0.133f, 0.173f, 1.0f};
constexpr colour text_grey{0.72f, 0.74f, 0.78f, 1.0f};
constexpr colour button{0.188f, 0.29f, 0.506f, 1.0f};
constexpr colour button_hover{0.255f, 0.584f, 0.753f, 1.0f};
constexpr colour white{1.0f, 1.0f, 1.0f, 1.0f};

// A lit ball: rings from the dark rim in to the highlight up and to the left.
void paint_sphere(canvas& c, float top)
{
    const point centre{75.0f, top + 42.0f};
    for (int i = 0; i < 12; ++i) {
        const float t = static_cast<float>(i) / 11.0f;
        const float radius = 32.0f * (1.0f - 0.85f * t);
        const point c_i{centre.x - 10.0f * t, centre.y - 10.0f * t};
        c.fill(circle(c_i, radius), colour{0.10f + 0.75f * t, 0.20f + 0.70f * t, 0.45f + 0.5f * t, 1.0f});
    }
}

void paint_state(canvas& c, bool hover)
{
    const float top = hover ? static_cast<float>(state_height) : 0.0f;
    c.fill(rectangle(0, top, width, top + state_height), ground);
    c.fill(rectangle(0, top + 70.0f, width, top + state_height), band);
    paint_sphere(c, top);

    // The link area.
    c.fill(rounded_rectangle(150.5f, top + 20.5f, 280.5f, top + 64.5f, 8.0f), hover ? button_hover : button);
    c.fill(ring({172.0f, top + 42.5f}, 10.0f, 8.3f), white);
    c.fill(stroke({162.5f, top + 42.5f}, {181.5f, top + 42.5f}, 1.5f), white);
    c.fill(stroke({172.0f, top + 33.0f}, {172.0f, top + 52.0f}, 1.5f), white);
    const float shift = hover ? 4.0f : 0.0f;
    c.fill(rounded_rectangle(192.0f, top + 36.0f, 246.0f, top + 40.0f, 2.0f), white);
    c.fill(rounded_rectangle(192.0f, top + 45.0f, 230.0f, top + 49.0f, 2.0f), white);
    c.fill(polyline({{252.0f + shift, top + 36.0f}, {259.0f + shift, top + 42.5f}, {252.0f + shift, top + 49.0f}},
                    2.5f),
           white);

    // Lines standing for the product's name and maker.
    c.fill(rounded_rectangle(310.0f, top + 22.0f, 500.0f, top + 32.0f, 5.0f), text_grey);
    c.fill(rounded_rectangle(310.0f, top + 40.0f, 440.0f, top + 46.0f, 3.0f), text_grey);
    c.fill(rounded_rectangle(310.0f, top + 52.0f, 400.0f, top + 58.0f, 3.0f), text_grey);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: banner_image_generator <output file>\n");
        return 2;
    }
    canvas painting(width, 2 * state_height);
    paint_state(painting, false);
    paint_state(painting, true);
    const auto bytes = encode_png(width, 2 * state_height, painting.rgba8());
    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
        std::fprintf(stderr, "banner_image_generator: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
