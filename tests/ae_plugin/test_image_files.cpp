// The headless host's image files: PNG of 8 and 16 bits and OpenEXR of 32-bit
// floats keep what was written within their precision.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "image_file.h"

namespace {

// Puts a test's file in the directory named by QV_TEST_TMP, or in the current one when that is
// unset. The tests leave their files there.
std::string TestFile(const std::string& name)
{
    const char* tmp = std::getenv("QV_TEST_TMP");
    return std::string(tmp ? tmp : ".") + "/" + name;
}

// Every channel varies across the picture and stays within 0 to 1, so a swapped channel, row or
// column shows up as a difference.
headless::HostImage Gradient()
{
    headless::HostImage image = headless::HostImage::Filled(7, 3, 1, 0, 0, 0);
    for (std::int32_t y = 0; y < 3; ++y) {
        for (std::int32_t x = 0; x < 7; ++x) {
            float* pixel = image.Pixel(x, y);
            // Alpha comes first in a pixel. Only the last row is translucent, rising from 0.5 at x
            // = 0 to 0.75 at x = 6.
            pixel[0] = y == 2 ? 0.25f * x / 6.0f + 0.5f : 1.0f;
            pixel[1] = x / 6.0f;
            pixel[2] = y / 2.0f;
            // The largest value is 0.123456 * (6 + 2), about 0.988, so nothing is clipped.
            pixel[3] = 0.123456f * (x + y);
        }
    }
    return image;
}

TEST(ImageFiles, RoundTrips)
{
    // Rounding to the nearest of 255 or 65535 steps errs by at most half a step; the extra 1e-6
    // leaves room for float arithmetic.
    struct {
        const char* name;
        int bits;
        float tolerance;
    } cases[] = {
        {"round8.png", 8, 0.5f / 255 + 1e-6f}, {"round16.png", 16, 0.5f / 65535 + 1e-6f}, {"round32.exr", 32, 1e-6f}};
    const headless::HostImage written = Gradient();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = TestFile(c.name);
        headless::WriteImage(written, path, c.bits);
        const headless::HostImage read = headless::ReadImage(path);
        // The sizes must agree before the loop below uses one index for both pixel arrays.
        ASSERT_EQ(read.width, written.width);
        ASSERT_EQ(read.height, written.height);
        for (std::size_t i = 0; i < written.argb.size(); ++i)
            EXPECT_NEAR(read.argb[i], std::fmin(written.argb[i], 1.0f), c.tolerance) << i;
    }
}

TEST(ImageFiles, Refusals)
{
    const headless::HostImage image = Gradient();
    EXPECT_THROW(headless::WriteImage(image, TestFile("deep.png"), 32), std::runtime_error);
    EXPECT_THROW(headless::WriteImage(image, TestFile("picture.bmp"), 8), std::runtime_error);
    EXPECT_THROW(headless::WriteImage(headless::HostImage{}, TestFile("empty.png"), 8), std::runtime_error);
    EXPECT_THROW(headless::ReadImage(TestFile("missing.png")), std::runtime_error);
    // Something that is not a PNG file, under that name.
    headless::WriteImage(image, TestFile("not-a-png.png.pam"), 8);
    // The file is written under an ending the writer accepts and renamed afterwards, so the reader
    // meets foreign content behind a PNG name.
    std::rename(TestFile("not-a-png.png.pam").c_str(), TestFile("not-a-png.png").c_str());
    EXPECT_THROW(headless::ReadImage(TestFile("not-a-png.png")), std::runtime_error);
    EXPECT_THROW(headless::ReadImage(TestFile("not-an.exr")), std::runtime_error);
}

}  // namespace
