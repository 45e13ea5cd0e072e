#pragma once

#include <gtest/gtest.h>

#include "src/renderer/renderer.h"

// What the tests read of the renderer's own objects.
struct pipeline_test_access {
    static const render_target& MultisampleColor(const Renderer& r) { return r.multisampleColor; }
    static GLuint AccumulationTexture(const Renderer& r) { return r.accumulationColor.id; }
};

// Every test of the program shares one renderer: building its programs is the
// slow part. It stands on the test thread, as it would on the render thread,
// from the first test that asks until the program's tests have all run.
class PipelineTest : public testing::Test {
protected:
    static Renderer& TheRenderer();
    // The context's sample limit, which the framebuffers clamp requests to.
    static int MaxSamples();
};
