// Frames that fail, and the textures frames leave behind. A map or an output
// the graphics processor cannot take fails its own frame, named, and the
// renderer draws the next one; a renderer that has ended fails every later frame with the failure
// that ended it; every map texture is released when its slot lets it go.

#include <sstream>
#include <string>
#include <vector>

#include "frame_fixture.h"
#include "script_runner.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

// Wider than any graphics processor's largest texture.
constexpr std::int32_t HugeWidth = 65536;

class RenderFailureTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        StartScene(48, 32);
        SetParam(ParamRadius, 12);
        SetParam(ParamMultisampling, 1);  // none: these frames need no smooth edges
    }

    // A failed frame, and what it logged.
    std::string FailedFrame(double seconds)
    {
        const headless::RenderResult result = host->Render({seconds, 1, 1, 8});
        EXPECT_EQ(result.preRenderError, PF_Err_NONE);
        EXPECT_EQ(result.renderError, PF_Err_PLUGIN_FAILED);
        // Borrowed handles and streams are given back all the same.
        EXPECT_EQ(host->Handles().LockCount(host->SequenceData()), 0);
        ExpectNothingOpen();
        return host->LastCommand().log;
    }

    // A frame that must have drawn the sphere into the host's output.
    void ExpectSphereDrawn(double seconds)
    {
        const headless::RenderResult result = RenderFrame(seconds);
        ASSERT_EQ(result.output.width, 48);
        EXPECT_GT(result.output.Pixel(24, 16)[0], 0.5f) << "no sphere at the centre";
        EXPECT_EQ(result.output.Pixel(0, 0)[0], 0.0f) << "no background in the corner";
    }

    // The renderer's texture count that the last command reported.
    double TexturesHeld()
    {
        const std::vector<double> held = LastReport().texturesHeld;
        EXPECT_EQ(held.size(), 1u) << host->LastCommand().log;
        return held.empty() ? -1 : held.back();
    }
};

TEST_F(RenderFailureTest, AMapOverTheLimitFailsItsFrameAndTheNextFrameRenders)
{
    const struct {
        std::uint32_t param;
        const char* name;
    } maps[] = {
        {ParamDiffuseLayer, "Diffuse Layer"},
        {ParamBumpLayer, "Bump Map Layer"},
    };
    const headless::HostLayer& huge = AddImageLayer(HugeWidth, 1, 0.5f, 0.5f, 0.5f);
    const headless::HostLayer& tall = AddImageLayer(1, HugeWidth, 0.5f, 0.5f, 0.5f);
    const headless::HostLayer& usable = AddImageLayer(32, 16, 0.8f, 0.6f, 0.4f);
    for (const auto& map : maps) {
        SCOPED_TRACE(map.name);
        for (const headless::HostLayer* oversized : {&huge, &tall}) {
            SetLayerParam(map.param, oversized);
            const std::string size = std::to_string(oversized->image.width) + " x " +
                                     std::to_string(oversized->image.height);
            const std::string message =
                std::string(map.name) + ": map of " + size + " pixels is over the largest texture of ";
            EXPECT_NE(FailedFrame(0.0).find(message), std::string::npos) << host->LastCommand().log;
            // Nothing was kept for it: the same layer fails the next frame too.
            EXPECT_NE(FailedFrame(1.0 / 30).find(message), std::string::npos) << host->LastCommand().log;
        }

        SetLayerParam(map.param, &usable);
        ExpectSphereDrawn(0.0);
        EXPECT_EQ(TexturesHeld(), 1);
        SetLayerParam(map.param, nullptr);
    }
}

// A renderer ended on purpose (a failure on the render thread that is no
// map's): every later frame fails with its message, whatever changed, and the
// instance and the plug-in still set down.
TEST_F(RenderFailureTest, AnEndedRendererFailsEveryLaterFrame)
{
    SetLayerParam(ParamDiffuseLayer, &AddImageLayer(16, 8, 0.8f, 0.2f, 0.1f));
    ExpectSphereDrawn(0.0);

    const std::string ending = "the graphics processor stopped answering";
    {
        TestFault fault("raise:" + ending);
        EXPECT_NE(FailedFrame(0.0).find(ending), std::string::npos) << host->LastCommand().log;
    }
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_NE(FailedFrame(frame / 30.0).find(ending), std::string::npos) << host->LastCommand().log;
    }
    SetLayerParam(ParamDiffuseLayer, &AddImageLayer(8, 8, 0.1f, 0.2f, 0.8f));
    SetParam(ParamMultisampling, 3);
    EXPECT_NE(FailedFrame(0.0).find(ending), std::string::npos) << host->LastCommand().log;

    // Releasing needs no renderer: it took its textures along.
    EXPECT_EQ(host->SequenceFlatten(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(host->SequenceResetup(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_NE(FailedFrame(0.0).find(ending), std::string::npos) << host->LastCommand().log;
    EXPECT_EQ(host->SequenceSetdown(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(host->GlobalSetdown(), PF_Err_NONE) << host->LastCommand().log;
}

// Every map texture the renderer makes is released: all five maps are held
// while chosen, a new layer's or mode's texture takes the old one's place, and
// flattening, setdown and global setdown leave the count where it started.
TEST_F(RenderFailureTest, MapTexturesAreReleased)
{
    RenderFrame(0.0);
    const double start = TexturesHeld();

    const std::uint32_t maps[] = {ParamDiffuseLayer, ParamGlossinessLayer, ParamIlluminationLayer,
                                  ParamBumpLayer, ParamEnvironmentLayer};
    std::vector<headless::HostLayer*> layers;
    for (std::uint32_t param : maps) {
        layers.push_back(&AddImageLayer(32, 16, 0.2f, 0.5f, 0.8f));
        SetLayerParam(param, layers.back());
    }
    RenderFrame(0.0);
    EXPECT_EQ(LastReport().loads.size(), 5u);
    EXPECT_EQ(TexturesHeld(), start + 5);

    // New pixels, another layer, another mode: each reloads in place.
    layers[0]->image = headless::HostImage::Filled(32, 16, 1, 0.9f, 0.1f, 0.1f);
    ++layers[0]->revision;
    RenderFrame(0.0);
    SetLayerParam(ParamGlossinessLayer, &AddImageLayer(8, 8, 0.5f, 0.5f, 0.5f));
    RenderFrame(0.0);
    SetParam(ParamUseNormalMap, 1);
    RenderFrame(0.0);
    EXPECT_EQ(LastReport().loads, std::vector<unsigned>{ParamBumpLayer});
    EXPECT_EQ(TexturesHeld(), start + 5);
    SetLayerParam(ParamIlluminationLayer, nullptr);
    RenderFrame(0.0);
    EXPECT_EQ(TexturesHeld(), start + 4);

    ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(TexturesHeld(), start);
    ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE) << host->LastCommand().log;
    RenderFrame(0.0);
    EXPECT_EQ(TexturesHeld(), start + 4);

    // A second instance holds its own; its setdown releases only those.
    const std::size_t second = host->AddInstance();
    ASSERT_EQ(host->SequenceSetup(second), PF_Err_NONE) << host->LastCommand().log;
    host->SetParam(ParamDiffuseLayer, headless::ParamValue::Layer(layers[1]->id), second);
    ASSERT_EQ(host->Render({0.0, 1, 1, 8}, second).renderError, PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(TexturesHeld(), start + 5);
    ASSERT_EQ(host->SequenceSetdown(second), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(TexturesHeld(), start + 4);

    ASSERT_EQ(host->SequenceSetdown(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(TexturesHeld(), start);
    ASSERT_EQ(host->GlobalSetdown(), PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(TexturesHeld(), start);
}

// A script's output: a frame failed with the message, and a later one rendered.
void ExpectFailedThenRendered(const std::string& text, const std::string& message)
{
    const std::size_t failed = text.find("smart render: 512\n");
    ASSERT_NE(failed, std::string::npos) << text;
    const std::size_t said = text.find(message, failed);
    ASSERT_NE(said, std::string::npos) << text;
    EXPECT_NE(text.find("smart render: 0\n", said), std::string::npos) << text;
}

// The same through a host script, as a user of the headless host sees it.
TEST_F(GpuPluginTest, AScriptShowsAMapOverTheLimitFailingItsFrameAlone)
{
    std::ostringstream out;
    headless::ScriptRunner runner(*host, out);
    std::istringstream script("comp 48 32 3000 100\n"
                              "solid Huge " + std::to_string(HugeWidth) + " 1 1 0 0 1\n"
                              "solid Small 16 8 1 0 0 1\n"
                              "setup\n"
                              "param 16 12\n"
                              "layer-param 502 2\n"
                              "render 0 1 8\n"
                              "layer-param 502 3\n"
                              "render 0 1 8\n");
    ASSERT_TRUE(runner.Run(script)) << out.str();
    ExpectFailedThenRendered(
        out.str(), "Diffuse Layer: map of " + std::to_string(HugeWidth) + " x 1 pixels is over the largest texture of ");
}

// An output wider than the largest render target fails its frame with the
// limit; the renderer stays, and a frame of a size it takes renders.
TEST_F(GpuPluginTest, AScriptShowsAnOutputOverTheLimitFailingItsFrameAlone)
{
    std::ostringstream out;
    headless::ScriptRunner runner(*host, out);
    std::istringstream script("comp " + std::to_string(HugeWidth) + " 1 3000 100\n"
                              "setup\n"
                              "param 16 12\n"
                              "render 0 1 8\n"
                              "comp 48 32 3000 100\n"
                              "render 0 1 8\n");
    ASSERT_TRUE(runner.Run(script)) << out.str();
    ExpectFailedThenRendered(
        out.str(), "output of " + std::to_string(HugeWidth) + " x 1 pixels is over the largest render target of ");
}

}  // namespace
