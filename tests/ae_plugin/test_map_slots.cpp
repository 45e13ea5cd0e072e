// The map layers of an instance: uploaded when the host's state of the layer
// parameter, the layer's size or the conversion mode changes, and otherwise
// taken from the instance's cache, frame after frame and sample after sample.

#include <cstddef>
#include <vector>

#include "frame_fixture.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

class MapSlotTest : public FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        StartScene(48, 32);
        SetParam(ParamRadius, 12);
        // Three samples a frame: only the first may upload.
        SetParam(ParamMotionBlur, MotionBlurOn);
        SetParam(ParamMotionBlurSamples, 3);
        diffuse = &AddImageLayer(16, 8, 0.8f, 0.2f, 0.1f);
        bump = &AddImageLayer(8, 8, 0.5f, 0.5f, 0.5f);
        SetLayerParam(ParamDiffuseLayer, diffuse);
        SetLayerParam(ParamBumpLayer, bump);
    }

    // Its conversion to a prefiltered cube map is the slow upload: chosen
    // only where it matters.
    void ChooseEnvironment()
    {
        environment = &AddImageLayer(32, 16, 0.2f, 0.4f, 0.9f);
        SetLayerParam(ParamEnvironmentLayer, environment);
    }

    // The loads of one frame, and that every sample of it drew with textures
    // for the chosen layers only, the same in every sample unless reloaded.
    std::vector<unsigned> FrameLoads(bool reloadsEverySample = false)
    {
        const FrameReport report = Render(0.0);
        EXPECT_EQ(report.samples.size(), 3u);
        for (const SampleReport& sample : report.samples) {
            const std::vector<double>& textures = sample.sample["textures"];
            if (!reloadsEverySample) {
                EXPECT_EQ(textures, report.samples.at(0).sample["textures"]);
            }
            EXPECT_NE(textures.at(0), 0) << "diffuse";
            EXPECT_EQ(textures.at(1), 0) << "glossiness";
            EXPECT_EQ(textures.at(2), 0) << "illumination";
            EXPECT_NE(textures.at(3), 0) << "bump";
            EXPECT_EQ(textures.at(4) != 0, environment != nullptr) << "environment";
        }
        return report.loads;
    }

    static void Repaint(headless::HostLayer& layer, std::int32_t width, std::int32_t height, float red)
    {
        layer.image = headless::HostImage::Filled(width, height, 1, red, 0.3f, 0.3f);
        ++layer.revision;
    }

    headless::HostLayer* diffuse = nullptr;
    headless::HostLayer* bump = nullptr;
    headless::HostLayer* environment = nullptr;
};

using Loads = std::vector<unsigned>;

TEST_F(MapSlotTest, UploadedOnceThenReused)
{
    ChooseEnvironment();
    // In the order the maps are read.
    EXPECT_EQ(FrameLoads(), (Loads{ParamDiffuseLayer, ParamBumpLayer, ParamEnvironmentLayer}));
    EXPECT_EQ(FrameLoads(), Loads{});
    EXPECT_EQ(FrameLoads(), Loads{});
}

TEST_F(MapSlotTest, ReloadedWhenTheHostStateChanges)
{
    FrameLoads();
    // New pixels of the same size.
    Repaint(*diffuse, 16, 8, 0.1f);
    EXPECT_EQ(FrameLoads(), Loads{ParamDiffuseLayer});
    // Another layer chosen.
    headless::HostLayer& other = AddImageLayer(16, 8, 0.0f, 1.0f, 0.0f);
    SetLayerParam(ParamDiffuseLayer, &other);
    EXPECT_EQ(FrameLoads(), Loads{ParamDiffuseLayer});
    EXPECT_EQ(FrameLoads(), Loads{});
}

TEST_F(MapSlotTest, ReloadedWhenTheModeChanges)
{
    FrameLoads();
    // The bump layer becomes a normal map: used as it is, not converted.
    SetParam(ParamUseNormalMap, 1);
    EXPECT_EQ(FrameLoads(), Loads{ParamBumpLayer});
    EXPECT_EQ(FrameLoads(), Loads{});
    SetParam(ParamUseNormalMap, 0);
    EXPECT_EQ(FrameLoads(), Loads{ParamBumpLayer});
}

// A host whose state follows only the choice of layer: a new size still
// reloads, new pixels of the same size do not, as the state is the only test
// of the pixels.
TEST_F(MapSlotTest, ReloadedWhenTheSizeChanges)
{
    host->SetStateCoversPixels(false);
    FrameLoads();
    Repaint(*bump, 8, 4, 0.9f);
    const FrameReport report = Render(0.0);
    EXPECT_EQ(report.loads, Loads{ParamBumpLayer});
    EXPECT_EQ(report.samples.at(0).sample["bump-size"], (std::vector<double>{8, 4}));
    Repaint(*bump, 8, 4, 0.1f);
    EXPECT_EQ(FrameLoads(), Loads{});
}

TEST_F(MapSlotTest, EverySampleReloadsWithoutTheHostState)
{
    host->WithholdSuite("PF Param Utils Suite", 3);
    const Loads everyLayer{ParamDiffuseLayer, ParamBumpLayer};
    Loads threeTimes;
    for (int sample = 0; sample < 3; ++sample)
        threeTimes.insert(threeTimes.end(), everyLayer.begin(), everyLayer.end());
    EXPECT_EQ(FrameLoads(true), threeTimes);
    EXPECT_EQ(FrameLoads(true), threeTimes);
}

TEST_F(MapSlotTest, ARestoredInstanceReloads)
{
    FrameLoads();
    ASSERT_EQ(host->SequenceFlatten(), PF_Err_NONE);
    ASSERT_EQ(host->SequenceResetup(), PF_Err_NONE);
    EXPECT_EQ(FrameLoads(), (Loads{ParamDiffuseLayer, ParamBumpLayer}));
}

TEST_F(MapSlotTest, NoLayerNoTexture)
{
    FrameLoads();
    SetLayerParam(ParamBumpLayer, nullptr);
    const FrameReport report = Render(0.0);
    EXPECT_EQ(report.loads, Loads{});
    for (const SampleReport& sample : report.samples) {
        EXPECT_EQ(sample.sample["textures"].at(3), 0);
        EXPECT_EQ(sample.sample["textures"].at(4), 0);
        EXPECT_EQ(sample.sample["bump-size"], (std::vector<double>{0, 0}));
    }
    // Chosen again: uploaded anew, the slot having been emptied.
    SetLayerParam(ParamBumpLayer, bump);
    EXPECT_EQ(Render(0.0).loads, Loads{ParamBumpLayer});
}

// A host that gives no sequence data at render time: each frame uploads its
// maps for itself and lets them go at its end.
TEST_F(MapSlotTest, WithoutSequenceDataEveryFrameUploads)
{
    const PF_Handle kept = host->SequenceData();
    host->SetSequenceData(nullptr);
    EXPECT_EQ(FrameLoads(), (Loads{ParamDiffuseLayer, ParamBumpLayer}));
    EXPECT_EQ(FrameLoads(), (Loads{ParamDiffuseLayer, ParamBumpLayer}));
    host->SetSequenceData(kept);
}

}  // namespace
