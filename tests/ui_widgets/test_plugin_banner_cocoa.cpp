// The banner of a plug-in on the Cocoa layer, whose images hold red, green,
// blue, alpha: the host still gets blue, green, red, alpha. GNUstep decodes
// images only with a display, so the test skips without one.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "ae_records.h"
#include "env_setting.h"
#include "headless/png_decoder.h"
#include "headless_host.h"
#include "host_application.h"

namespace {

using bytes = std::vector<std::uint8_t>;

// Paints once through the host and compares the image it receives, byte by byte, with the same PNG
// decoded here by the headless decoder.
TEST(CocoaBanner, TheHostGetsTheNormalStateInBlueGreenRedAlpha)
{
    const char* display = std::getenv("DISPLAY");
    // A DISPLAY that is set but empty counts as no display.
    if (!display || !*display)
        GTEST_SKIP() << "no display: GNUstep decodes no images without one";
    // Declared ahead of the host, so it is destroyed after it.
    Setting sphere("QV_TEST_SPHERE", "none");
    headless::StartHostApplication();
    headless::HeadlessHost host(QV_COCOA_TEST_PLUGIN);
    ASSERT_EQ(host.GlobalSetup(), PF_Err_NONE) << host.LastCommand().log;
    ASSERT_EQ(host.ParamsSetup(), PF_Err_NONE);
    host.AddInstance();
    ASSERT_EQ(host.SequenceSetup(), PF_Err_NONE);
    PF_EventExtra draw{};
    draw.e_type = PF_Event_DRAW;
    // No cursor event comes first, so the paint shows the normal state, not the hover one.
    ASSERT_EQ(host.SendControlEvent(draw, 1, {0, 0}), PF_Err_NONE) << host.LastCommand().log;
    ASSERT_EQ(host.DrawImages().size(), 1u) << host.LastCommand().log;
    const headless::DrawImage& image = host.DrawImages()[0];

    std::ifstream file(QV_BANNER_PNG, std::ios::binary);
    const bytes png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    qvsdk::ui::headless::decoded_png picture;
    ASSERT_TRUE(qvsdk::ui::headless::decode_png(png.data(), png.size(), picture));
    ASSERT_EQ(image.width, picture.width);
    // The PNG stacks both states, normal on top, so one state is half its height.
    ASSERT_EQ(image.height, picture.height / 2);
    int largest = 0;
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        // Swaps red and blue: decoded 10, 20, 30, 255 is expected as 30, 20, 10, 255.
        const std::uint8_t expected[4] = {picture.rgba[i + 2], picture.rgba[i + 1], picture.rgba[i], picture.rgba[i + 3]};
        for (int c = 0; c < 4; ++c)
            largest = std::max(largest, std::abs(int{image.pixels[i + c]} - int{expected[c]}));
    }
    // Two decoders may round differently: 200 against 201 passes, 200 against 202 fails.
    EXPECT_LE(largest, 1);
    EXPECT_EQ(host.GlobalSetdown(), PF_Err_NONE);
}

}  // namespace
