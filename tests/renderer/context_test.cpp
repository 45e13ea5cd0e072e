/*
 * Checks what the OpenGL and OpenCL context classes have set up once their constructors return.
 * The first test queries the driver directly, then releases, retakes and destroys the context. The
 * OpenCL tests differ in whether an OpenGL context is current beforehand, which decides if a
 * sharing device is found, so the order of construction matters.
 */
#include <GL/glew.h>
#include <gtest/gtest.h>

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
        EXPECT_TRUE(major > 4 || (major == 4 && minor >= 1)) << major << "." << minor;
        EXPECT_TRUE(profile & GL_CONTEXT_CORE_PROFILE_BIT);
        // The entry points are loaded.
        EXPECT_NE(glGenVertexArrays, nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

        context.UnsetContext();
        EXPECT_FALSE(AnyContextCurrent());
        // Made current again so that the check after the block shows the destructor releasing it,
        // not UnsetContext.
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
    EXPECT_EQ(cl.glDevice, &cl.devices.front());
    EXPECT_TRUE(cl.glDevice->context);
    EXPECT_TRUE(cl.glDevice->queue);
    EXPECT_NE(cl.glDevice->name, "Unknown");
    for (std::size_t i = 0; i < cl.devices.size(); ++i) {
        // Starting at i + 1 compares each pair once; equal device ids on different platforms still
        // count as two devices.
        for (std::size_t j = i + 1; j < cl.devices.size(); ++j)
            EXPECT_FALSE(cl.devices[i].deviceId == cl.devices[j].deviceId &&
                         cl.devices[i].platformId == cl.devices[j].platformId);
    }
}

TEST(ClContext, WithoutAnOpenGlContextNoDeviceShares)
{
    // The share group of no context is none: the other devices are still made.
    ClContext cl;
    EXPECT_EQ(cl.glDevice, nullptr);
    EXPECT_FALSE(cl.devices.empty());
}

}  // namespace
