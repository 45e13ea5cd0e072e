#include "tests/pipeline/pipeline_fixture.h"

#include <memory>

namespace {

std::unique_ptr<Renderer>& SharedRenderer()
{
    static std::unique_ptr<Renderer> renderer;
    return renderer;
}

// Destroys the renderer after the last test, before the process tears down the
// drivers beneath it.
class RendererEnvironment : public testing::Environment {
public:
    void TearDown() override { SharedRenderer().reset(); }
};

testing::Environment* const environment = testing::AddGlobalTestEnvironment(new RendererEnvironment);

}  // namespace

Renderer& PipelineTest::TheRenderer()
{
    if (!SharedRenderer())
        SharedRenderer() = std::make_unique<Renderer>();
    return *SharedRenderer();
}

int PipelineTest::MaxSamples()
{
    TheRenderer();
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    return samples;
}
