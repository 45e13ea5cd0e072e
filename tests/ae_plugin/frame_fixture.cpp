/*
 * Sets up a small composition in the headless host, renders it through the plug-in and measures
 * what comes out. StartScene fixes the size and the effect layer's image before it runs the
 * effect's setup; the Add and Set methods then change the scene for later renders. What a frame
 * did is read from the log of the host's last command, and Silhouette reduces an output image to a
 * few numbers.
 */
#include "frame_fixture.h"

void FrameTest::StartScene(std::int32_t width, std::int32_t height)
{
    headless::Composition& comp = host->Comp();
    comp.width = width;
    comp.height = height;
    comp.layers.at(comp.effectLayer).image = headless::HostImage::Filled(width, height, 1, 0, 0, 0);
    StartEffect();
}

headless::RenderResult FrameTest::RenderFrame(double seconds, std::int32_t downsample,
                                              std::int16_t bitDepth)
{
    return RenderFrame({seconds, downsample, downsample, bitDepth});
}

headless::RenderResult FrameTest::RenderFrame(const headless::RenderRequest& request)
{
    headless::RenderResult result = host->Render(request);
    // These are expectations, not assertions: ASSERT_EQ needs a function returning void, and this
    // way the caller gets the result even after a failure.
    EXPECT_EQ(result.preRenderError, PF_Err_NONE) << host->LastCommand().log;
    EXPECT_EQ(result.renderError, PF_Err_NONE) << host->LastCommand().log;
    return result;
}

// Parses the log of whichever command ran last, so call it before giving the host another command.
FrameReport FrameTest::LastReport() const
{
    return FrameReport::Parse(host->LastCommand().log);
}

FrameReport FrameTest::Render(double seconds, std::int32_t downsample)
{
    RenderFrame(seconds, downsample);
    return LastReport();
}

headless::HostLayer& FrameTest::AddImageLayer(std::int32_t width, std::int32_t height, float red,
                                             float green, float blue)
{
    headless::HostLayer& layer = host->Comp().AddLayer(AEGP_ObjectType_AV, "Image");
    layer.image = headless::HostImage::Filled(width, height, 1, red, green, blue);
    return layer;
}

headless::HostLayer& FrameTest::AddCamera(const double position[3], const double target[3], double zoom)
{
    headless::HostLayer& camera = host->Comp().AddLayer(AEGP_ObjectType_CAMERA, "Camera");
    camera.toWorld.Set(headless::LookAtMatrix(position, target));
    headless::StreamNumbers value;
    value.v[0] = zoom;
    camera.streams[AEGP_LayerStream_ZOOM].Set(value);
    return camera;
}

headless::HostLayer& FrameTest::AddLight(std::int32_t type, const double position[3],
                                        const double target[3], double intensity, double red,
                                        double green, double blue)
{
    headless::HostLayer& light = host->Comp().AddLayer(AEGP_ObjectType_LIGHT, "Light");
    light.lightType = type;
    light.toWorld.Set(headless::LookAtMatrix(position, target));
    headless::StreamNumbers amount;
    amount.v[0] = intensity;
    light.streams[AEGP_LayerStream_INTENSITY].Set(amount);
    headless::StreamNumbers color;
    // Colour streams run red, green, blue and then 1, whereas the image calls above take alpha
    // first.
    color.v[0] = red;
    color.v[1] = green;
    color.v[2] = blue;
    color.v[3] = 1;
    light.streams[AEGP_LayerStream_COLOR].Set(color);
    return light;
}

void FrameTest::SetParam(std::uint32_t id, double value)
{
    host->SetParam(id, headless::ParamValue::Number(value));
}

void FrameTest::SetLayerParam(std::uint32_t id, const headless::HostLayer* layer)
{
    // A null layer is handed over as id 0.
    host->SetParam(id, headless::ParamValue::Layer(layer ? layer->id : 0));
}

// A single opaque pixel at (3, 2) gives area 1, centre (3.5, 2.5), and, measured along row 2 and
// column 3, width 1 and height 1.
Silhouette Silhouette::Of(const headless::HostImage& image)
{
    Silhouette s;
    for (std::int32_t y = 0; y < image.height; ++y) {
        for (std::int32_t x = 0; x < image.width; ++x) {
            const float alpha = image.Pixel(x, y)[0];
            s.area += alpha;
            // The half moves from the pixel's corner to its centre; without it the centre would
            // sit half a pixel too far left and up.
            s.x += alpha * (x + 0.5);
            s.y += alpha * (y + 0.5);
        }
    }
    // An image with no alpha returns all zeros here, before the divisions below.
    if (s.area == 0)
        return s;
    s.x /= s.area;
    s.y /= s.area;
    const auto row = static_cast<std::int32_t>(s.y);
    const auto column = static_cast<std::int32_t>(s.x);
    for (std::int32_t x = 0; x < image.width; ++x)
        s.width += image.Pixel(x, row)[0];
    for (std::int32_t y = 0; y < image.height; ++y)
        s.height += image.Pixel(column, y)[0];
    return s;
}
