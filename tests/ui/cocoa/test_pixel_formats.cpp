// Colour bytes between straight and premultiplied alpha.

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "qvsdk/ui/cocoa/pixel_formats.h"

namespace qvsdk::ui::cocoa {
namespace {

TEST(PixelFormats, UnpremultiplyRoundsClampsAndGivesZeroForNoAlpha)
{
    struct {
        int color, alpha, straight;
    } const cases[] = {
        {128, 255, 128},  // opaque: unchanged
        {64, 128, 128},   // half alpha doubles
        {100, 128, 199},  // rounded: 199.2
        {0, 0, 0},        // no alpha, no colour
        {200, 0, 0},      // no alpha: zero whatever the byte says
        {200, 100, 255},  // a byte above its alpha clamps, never wraps
        {255, 1, 255},
        {1, 1, 255},
    };
    for (const auto& c : cases)
        EXPECT_EQ(unpremultiply(static_cast<std::uint8_t>(c.color), static_cast<std::uint8_t>(c.alpha)), c.straight)
            << c.color << " at alpha " << c.alpha;
}

TEST(PixelFormats, PremultiplyingThenUnpremultiplyingKeepsColoursOfHighAlpha)
{
    for (int alpha = 128; alpha <= 255; alpha += 7)
        for (int color = 0; color <= 255; color += 5) {
            const std::uint8_t p = premultiply(static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(alpha));
            EXPECT_LE(p, alpha);
            EXPECT_NEAR(unpremultiply(p, static_cast<std::uint8_t>(alpha)), color, 1) << color << " " << alpha;
        }
}

TEST(PixelFormats, OnlyWholePngFilesReachTheDecoder)
{
    // Signature, an empty IHDR-sized chunk of 13 bytes, IEND.
    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    png.resize(png.size() + 13 + 4, 0);
    const std::uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    png.insert(png.end(), std::begin(end), std::end(end));
    EXPECT_TRUE(png_complete_or_other(png.data(), png.size()));
    for (std::size_t cut : {png.size() - 1, png.size() - 12, std::size_t{20}, std::size_t{9}})
        EXPECT_FALSE(png_complete_or_other(png.data(), cut)) << cut;
    // A chunk length past the end.
    std::vector<std::uint8_t> lying = png;
    lying[8] = 0x7F;
    EXPECT_FALSE(png_complete_or_other(lying.data(), lying.size()));
    // Not a PNG: left to the decoder, which may read other formats.
    const std::uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3, 4, 5};
    EXPECT_TRUE(png_complete_or_other(jpeg, sizeof jpeg));
}

}  // namespace
}  // namespace qvsdk::ui::cocoa
