/*
 * Checks how the OpenGL and OpenCL contexts come up and depend on each other. GlContext makes
 * itself current when constructed, and ClContext then looks for a device that can share with the
 * current context. So a test that needs a sharing device constructs GlContext first, and the last
 * test leaves it out to see that no device shares.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "src/renderer/buffer_size.h"
#include "src/renderer/cl_context.h"
#include "src/renderer/gl_context.h"
#include "tests/renderer/platform_support.h"

namespace {

TEST(GlContext, StandsUpAsCurrentCoreContextOfAtLeast41)
{
    {
        GlContext context;
        EXPECT_TRUE(AnyContextCurrent());
        GLint major = 0, minor = 0, profile = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        glGetIntegerv(GL_CONTEXT_PROFILE_MASK, &profile);
        // A higher major version passes with any minor: 4.1 and 5.0 are accepted, 3.3 and 4.0 are
        // not.
        EXPECT_TRUE(major > 4 || (major == 4 && minor >= 1)) << major << "." << minor;
        EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
        // The entry points are loaded.
        EXPECT_NE(glGenVertexArrays, nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        context.UnsetContext();
        EXPECT_FALSE(AnyContextCurrent());
        // Set again so that the destructor runs on a current context; the check after the scope
        // then shows that destruction leaves none current.
        EXPECT_TRUE(context.SetContext());
    }
    EXPECT_FALSE(AnyContextCurrent());
}

TEST(ClContext, FindsTheDeviceSharingTheContextFirstAndEveryDeviceOnce)
{
    GlContext gl;
    ClContext cl;
    ASSERT_FALSE(cl.devices.empty());
    ASSERT_NE(cl.glDevice, nullptr);
    // Compares addresses: glDevice points into the vector, so growing or reordering devices
    // afterwards would leave it dangling or on another device.
    EXPECT_EQ(cl.glDevice, &cl.devices.front());
    EXPECT_TRUE(cl.glDevice->context);
    EXPECT_TRUE(cl.glDevice->queue);
    EXPECT_NE(cl.glDevice->name, "Unknown");
    for (std::size_t i = 0; i < cl.devices.size(); ++i) {
        // Compares each pair once. Two entries are the same device only if both the device and its
        // platform match.
        for (std::size_t j = i + 1; j < cl.devices.size(); ++j)
            EXPECT_FALSE(cl.devices[i].deviceId == cl.devices[j].deviceId &&
                         cl.devices[i].platformId == cl.devices[j].platformId);
    }
}

TEST(ClContext, OutputBuffersAreCheckedAgainstTheDevicesAllocationLimit)
{
    GlContext gl;
    ClContext cl;
    ASSERT_NE(cl.glDevice, nullptr);
    const std::uint64_t limit = MaxAllocationSize(*cl.glDevice);
    ASSERT_GT(limit, 0u);
    // A float output of 16384 by 16384 pixels: row bytes times height is 4 GiB,
    // which a 32-bit size would hold as 0.
    const std::int64_t rowBytes = 16384 * 16;
    // A device with a smaller limit rightly refuses 4 GiB, so the exact value is checked only
    // where it fits.
    if (limit >= (std::uint64_t{1} << 32)) {
        EXPECT_EQ(CheckedBufferSize({rowBytes, 16384}, limit), std::uint64_t{1} << 32);
    }
    // The smallest number of rows that passes the limit: with 1 GiB and 262144 bytes a row that is
    // 4096 + 1 = 4097.
    const auto rowsOverLimit = static_cast<std::int64_t>(limit / rowBytes + 1);
    EXPECT_THROW(CheckedBufferSize({rowBytes, rowsOverLimit}, limit), std::runtime_error);
}

TEST(ClContext, WithoutAnOpenGlContextNoDeviceShares)
{
    // The share group of no context is none: the other devices are still made.
    ClContext cl;
    EXPECT_EQ(cl.glDevice, nullptr);
    EXPECT_FALSE(cl.devices.empty());
}

}  // namespace
