#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "src/renderer/cl_context.h"
#include "src/renderer/gl_context.h"

// One OpenGL context and OpenCL device for a whole test program, current on the
// test thread as they are on the render thread.
class GpuTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!glContext) {
            glContext = std::make_unique<GlContext>();
            clContext = std::make_unique<ClContext>();
        }
    }
    static void TearDownTestSuite()
    {
        clContext.reset();
        glContext.reset();
    }
    void SetUp() override { ASSERT_TRUE(glContext && glContext->SetContext()); }

    static const cl_device& Device() { return *clContext->glDevice; }

    static inline std::unique_ptr<GlContext> glContext;
    static inline std::unique_ptr<ClContext> clContext;
};
