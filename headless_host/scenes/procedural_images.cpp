/*
 * Makes two kinds of picture by formula, pixel by pixel, with no input file. Each function starts
 * from a filled image and writes elements 1 to 3 of a pixel, so element 0 keeps what the fill gave
 * it. Calls share no state, and the same arguments give the same picture.
 */
#include "procedural_images.h"

#include <algorithm>
#include <cmath>

namespace headless {

namespace {

constexpr double pi = 3.14159265358979323846;

float Mix(float a, float b, float t)
{
    return a + (b - a) * t;
}

}  // namespace

HostImage CheckerImage(std::int32_t width, std::int32_t height, std::int32_t columns, std::int32_t rows,
                       const float first[3], const float second[3])
{
    HostImage image = HostImage::Filled(width, height, 1, first[0], first[1], first[2]);
    columns = std::max(columns, 1);
    rows = std::max(rows, 1);
    for (std::int32_t y = 0; y < height; ++y) {
        for (std::int32_t x = 0; x < width; ++x) {
            // Multiplying before dividing spreads the squares over the full width; 64 bits keep
            // the product from overflowing. At width 512 with 16 columns, x = 31 gives 0 and x =
            // 32 gives 1.
            const std::int64_t column = std::int64_t{x} * columns / width;
            const std::int64_t row = std::int64_t{y} * rows / height;
            if ((column + row) % 2) {
                float* pixel = image.Pixel(x, y);
                pixel[1] = second[0];
                pixel[2] = second[1];
                pixel[3] = second[2];
            }
        }
    }
    return image;
}

HostImage SkyImage(std::int32_t width, std::int32_t height)
{
    HostImage image = HostImage::Filled(width, height, 1, 0, 0, 0);
    // The sun's direction: a quarter turn round, 35 degrees up.
    const double sunLongitude = 0.5 * pi;
    const double sunLatitude = 35.0 * pi / 180.0;
    const double sun[3] = {std::cos(sunLatitude) * std::cos(sunLongitude), std::sin(sunLatitude),
                           std::cos(sunLatitude) * std::sin(sunLongitude)};
    for (std::int32_t y = 0; y < height; ++y) {
        // +90 degrees at the top row, -90 at the bottom.
        const double latitude = (0.5 - (y + 0.5) / height) * pi;
        for (std::int32_t x = 0; x < width; ++x) {
            // Half a pixel is added to sample at pixel centres. In a 512 by 256 image the sun
            // lands near column 128, row 78.
            const double longitude = (x + 0.5) / width * 2.0 * pi;
            float* pixel = image.Pixel(x, y);
            float rgb[3];
            if (latitude >= 0) {
                // A power below 1 deepens the blue quickly: 9 degrees up is already a quarter of
                // the blend.
                const float up = static_cast<float>(std::pow(latitude / (0.5 * pi), 0.6));
                rgb[0] = Mix(0.85f, 0.15f, up);
                rgb[1] = Mix(0.90f, 0.35f, up);
                rgb[2] = Mix(0.95f, 0.80f, up);
                const double direction[3] = {std::cos(latitude) * std::cos(longitude), std::sin(latitude),
                                             std::cos(latitude) * std::sin(longitude)};
                const double facing = direction[0] * sun[0] + direction[1] * sun[1] + direction[2] * sun[2];
                // Both vectors have length 1, so their product is the cosine of the angle between
                // them. The glow is about 0.22 at 5 degrees from the sun and 0.002 at 10.
                const float glow = static_cast<float>(std::pow(std::max(facing, 0.0), 400.0));
                for (float& channel : rgb)
                    channel = std::min(1.0f, channel + glow);
            } else {
                const float down = static_cast<float>(-latitude / (0.5 * pi));
                rgb[0] = Mix(0.45f, 0.15f, down);
                rgb[1] = Mix(0.36f, 0.11f, down);
                rgb[2] = Mix(0.25f, 0.07f, down);
            }
            pixel[1] = rgb[0];
            pixel[2] = rgb[1];
            pixel[3] = rgb[2];
        }
    }
    return image;
}

}  // namespace headless
