// The host converts a layer's pixels into the render's bit depth once, and
// again only when the layer's pixels, the depth, the downsample factors or
// the row padding change: not at every checkout.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <set>

#include "frame_fixture.h"
#include "src/ae_plugin/ae_param_ids.h"

namespace {

// The layers whose pixels a render checked out.
std::set<std::uint32_t> PixelLayers(const headless::RenderResult& result)
{
    // A set, because the samples of one frame check the same layer out repeatedly and it should
    // count once.
    std::set<std::uint32_t> layers;
    for (const headless::LayerCheckout& checkout : result.checkouts) {
        // A checkout counts only if its id is also among the pixel checkouts; a layer id of 0 is
        // skipped as well.
        const bool pixels = std::count(result.pixelCheckouts.begin(), result.pixelCheckouts.end(),
                                       checkout.checkoutId) > 0;
        if (pixels && checkout.layerId)
            layers.insert(checkout.layerId);
    }
    return layers;
}

class LayerConversionTest : public FrameTest {};

// The steps share one host and run in order, each expectation resting on what earlier steps left
// converted. Half resolution, for instance, renders at 32 bits like the step before it, so that
// only the downsample factor differs.
TEST_F(LayerConversionTest, ConvertedOncePerSourceAndDepth)
{
    StartScene(48, 32);
    SetParam(ParamRadius, 12);
    // Several samples a frame check the layers out several times.
    SetParam(ParamMotionBlur, MotionBlurOn);
    // With three samples, converting at every checkout would exceed the number of distinct layers,
    // which is the most a step expects.
    SetParam(ParamMotionBlurSamples, 3);
    headless::HostLayer& map = AddImageLayer(16, 8, 0.8f, 0.2f, 0.1f);
    SetLayerParam(ParamDiffuseLayer, &map);

    enum class Expect { None, Map, All };
    struct Step {
        const char* what;
        std::function<void()> change;
        std::int16_t bits;
        std::int32_t downsample;
        Expect converted;
    };
    const Step steps[] = {
        {"first frame", [] {}, 8, 1, Expect::All},
        {"next frame", [] {}, 8, 1, Expect::None},
        {"new pixels of the map",
         [&] {
             // Here the image is replaced and the revision raised; the next two steps leave the
             // revision alone, so the new image by itself has to be noticed.
             map.image = headless::HostImage::Filled(16, 8, 1, 0.1f, 0.9f, 0.1f);
             ++map.revision;
         },
         8, 1, Expect::Map},
        {"a new image alone",
         [&] { map.image = headless::HostImage::Filled(16, 8, 1, 0.3f, 0.3f, 0.7f); }, 8, 1, Expect::Map},
        // Copied into the buffer it had: the same address, new pixels.
        {"a same-size image copied over it",
         [&] {
             // Assigning a vector of equal size reuses its storage, so comparing addresses would
             // miss the change. The assertion confirms that the step really produces this case.
             const float* before = map.image.argb.data();
             const headless::HostImage other = headless::HostImage::Filled(16, 8, 1, 0.6f, 0.1f, 0.4f);
             map.image = other;
             ASSERT_EQ(map.image.argb.data(), before);
         },
         8, 1, Expect::Map},
        {"the map edited in place",
         [&] {
             // Writing through the pixel pointer assigns no image, so this step raises the
             // revision itself.
             map.image.Pixel(3, 3)[1] = 0.5f;
             ++map.revision;
         },
         8, 1, Expect::Map},
        {"16 bits", [] {}, 16, 1, Expect::All},
        {"16 bits again", [] {}, 16, 1, Expect::None},
        {"32 bits", [] {}, 32, 1, Expect::All},
        {"half resolution", [] {}, 32, 2, Expect::All},
        {"half resolution again", [] {}, 32, 2, Expect::None},
        {"padded rows", [&] { host->SetRowPadding(12); }, 32, 2, Expect::All},
        {"padded rows again", [] {}, 32, 2, Expect::None},
    };
    // Each step renders 1/30 s after the last, so the steps expecting no conversion also show that
    // a new time alone causes none.
    double seconds = 0.0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // The host's count is a running total; the difference across the render is what this step
        // converted.
        const std::size_t before = host->LayerConversions();
        const headless::RenderResult result = RenderFrame(seconds, step.downsample, step.bits);
        seconds += 1.0 / 30.0;
        const std::set<std::uint32_t> layers = PixelLayers(result);
        // Without the map among the layers, a render that checked out nothing would pass with 0
        // conversions, even where all are expected.
        ASSERT_TRUE(layers.count(map.id)) << "the map's pixels were checked out";
        const std::size_t expected = step.converted == Expect::All   ? layers.size()
                                     : step.converted == Expect::Map ? 1
                                                                     : 0;
        EXPECT_EQ(host->LayerConversions() - before, expected);
    }
}

}  // namespace
