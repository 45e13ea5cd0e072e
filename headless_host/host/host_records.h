#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ae_custom_ui.h"
#include "ae_params.h"
#include "ae_smart_render.h"
#include "composition.h"

namespace headless {

// A value a test gives an effect parameter, for one time or for all times.
struct ParamValue {
    // Slider value, angle in degrees, popup choice, check box 0 or 1, path id;
    // point x, y; 3D point x, y, z; colour red, green, blue, alpha from 0 to 1.
    double number[4] = {0, 0, 0, 0};
    std::uint32_t layerId = 0;  // layer parameters: 0 is no layer

    static ParamValue Number(double value);
    static ParamValue Point(double x, double y);
    static ParamValue Point3D(double x, double y, double z);
    static ParamValue Color(double red, double green, double blue, double alpha = 1.0);
    static ParamValue Layer(std::uint32_t layerId);
};

// A value beyond what a parameter's storage holds: the range it must lie in
// and which of the parameter's values it was.
class ValueOutOfRange : public std::out_of_range {
public:
    ValueOutOfRange(const std::string& range, int index, double value);
    const std::string& Range() const { return range; }
    int Index() const { return index; }

private:
    std::string range;
    int index;
};

// A parameter as the plug-in registered it.
struct RegisteredParam {
    PF_ParamDef def{};
    std::string name;
    std::string choices;  // popups
    std::string label;    // check boxes and buttons
    bool customUI = false;
    PF_CustomUIInfo ui{};
};

// One command and what the plug-in wrote to the standard error stream while
// it ran.
struct CommandRecord {
    std::int32_t command = 0;
    PF_Err result = PF_Err_NONE;
    std::string log;
    // False when the host answered from what it knew: parameter setup of a
    // plug-in that registered its parameters earlier in this load.
    bool sent = true;
};

// One dynamic-stream flag the plug-in set on an effect parameter.
struct StreamFlagCall {
    std::int32_t paramIndex = 0;
    std::int32_t flag = 0;
    bool undoable = false;
    bool set = false;
};

struct DrawImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
    std::int32_t pixelLayout = 0;
    std::vector<std::uint8_t> pixels;
    bool released = false;
};

struct DrawCall {
    std::size_t image = 0;  // index into the images made so far
    float x = 0;
    float y = 0;
    float alpha = 0;
};

// One layer the plug-in asked for during pre-render.
struct LayerCheckout {
    std::int32_t checkoutId = 0;
    std::int32_t paramIndex = 0;
    std::uint32_t layerId = 0;  // 0: no layer chosen
    std::int32_t time = 0;
    std::int32_t timeStep = 0;
    std::uint32_t timeScale = 0;
    PF_RenderRequest request{};
};

// A side of `size` pixels at a downsample factor: every factor-th pixel,
// a last partial step included.
inline std::int32_t Downsampled(std::int32_t size, std::int32_t factor)
{
    return (size + factor - 1) / factor;
}

struct RenderRequest {
    double seconds = 0.0;  // the effect layer's own time
    std::int32_t downsampleX = 1;  // 2: half resolution
    std::int32_t downsampleY = 1;
    std::int16_t bitDepth = 8;  // bits per channel: 8, 16 or 32
    // The output's bytes go to RenderResult::pixels as the plug-in left them,
    // not read into floats in RenderResult::output.
    bool keepPixels = false;
    // The output the host asks for, in the downsampled layer's pixels; an
    // empty rectangle asks for the whole layer.
    PF_LRect region{0, 0, 0, 0};
};

// An output buffer as the plug-in left it: rows of alpha, red, green, blue in
// the render's bit depth (8 bits 0 to 255, 16 bits 0 to 32768, 32-bit floats).
struct RenderedPixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t rowBytes = 0;
    std::int16_t bitDepth = 8;
    std::vector<std::uint8_t> bytes;
};

// Where a render's wall-clock time went, in seconds.
struct RenderTimes {
    double conversion = 0.0;  // the host converting layers' pixels at checkouts
    double plugin = 0.0;      // pre-render and render, less those conversions
    double readBack = 0.0;    // the host reading the output buffer
};

// One stage of the plug-in's render, as the plug-in reported it.
struct RenderStage {
    std::string name;
    double milliseconds = 0.0;
};

struct RenderResult {
    RenderTimes times;
    // The plug-in's own split of its render, when the host asked for it
    // (HeadlessHost::SetStagesWanted), in the order the stages run.
    std::vector<RenderStage> stages;
    RenderedPixels pixels;  // with RenderRequest::keepPixels
    PF_Err preRenderError = PF_Err_NONE;
    PF_Err renderError = PF_Err_NONE;
    PF_LRect resultRect{};  // what the output buffer covers, in the downsampled layer's pixels
    PF_LRect maxResultRect{};
    std::vector<LayerCheckout> checkouts;
    std::vector<std::int32_t> pixelCheckouts;  // checkout ids, in the order asked
    HostImage output;  // what the plug-in left in the output buffer: resultRect's pixels
};

}  // namespace headless
