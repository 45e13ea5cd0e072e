// Smart pre-render and smart render of one frame, and the custom-UI context.

#include <algorithm>
#include <chrono>
#include <cstring>

#include "host_bridge.h"

namespace headless {

namespace {

// Static, because EffectControlsContext() hands out its address, the same one at each call.
PF_ContextRec effectControls{PF_Window_EFFECT_CONTROLS};

// Inverted rectangles count as empty too.
bool Empty(const PF_LRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// What a layer of that size gives of the rectangle asked for.
PF_LRect Clipped(const PF_LRect& rect, std::int32_t width, std::int32_t height)
{
    // {-10, 20, 60, 80} on a 100 by 50 layer gives {0, 20, 60, 50}. A rectangle wholly outside
    // comes out inverted or without area, and is turned into zeros below.
    const PF_LRect clipped{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, width),
                           std::min(rect.bottom, height)};
    return Empty(clipped) ? PF_LRect{0, 0, 0, 0} : clipped;
}

PF_Err CheckoutLayer(PF_EffectRef effect, std::int32_t index, std::int32_t checkoutId,
                     const PF_RenderRequest* request, std::int32_t time, std::int32_t timeStep,
                     std::uint32_t timeScale, PF_CheckoutResult* result)
{
    HostState& host = HostBridge::Active();
    EffectInstance* instance = HostBridge::InstanceOf(effect);
    if (!request || !result || !instance || timeScale == 0)
        return PF_Err_BAD_CALLBACK_PARAM;
    // When no layer is chosen nothing more is written, so the plug-in then sees empty rectangles.
    std::memset(result, 0, sizeof *result);
    return host.PreRenderCheckout(*instance, index, checkoutId, *request, time, timeStep, timeScale,
                                  *result);
}

PF_Err CheckoutLayerPixels(PF_EffectRef effect, std::int32_t checkoutId, PF_EffectWorld** pixels)
{
    // InstanceOf is called just for its check, which records a fault for a reference of another
    // host.
    if (!pixels || !HostBridge::InstanceOf(effect))
        return PF_Err_BAD_CALLBACK_PARAM;
    *pixels = nullptr;
    return HostBridge::Active().PixelCheckout(checkoutId, pixels);
}

PF_Err CheckoutOutput(PF_EffectRef effect, PF_EffectWorld** output)
{
    if (!output || !HostBridge::InstanceOf(effect))
        return PF_Err_BAD_CALLBACK_PARAM;
    *output = nullptr;
    return HostBridge::Active().OutputCheckout(output);
}

}  // namespace

PF_ContextH EffectControlsContext()
{
    return &effectControls;
}

const PF_PreRenderCallbacks HostBridge::preRenderCallbacks = {CheckoutLayer};
const PF_SmartRenderCallbacks HostBridge::smartRenderCallbacks = {CheckoutLayerPixels, CheckoutOutput};

PF_Err HostState::PreRenderCheckout(EffectInstance& instance, std::int32_t index,
                                       std::int32_t checkoutId, const PF_RenderRequest& request,
                                       std::int32_t time, std::int32_t timeStep,
                                       std::uint32_t timeScale, PF_CheckoutResult& result)
{
    // Render sets both members for one frame, so a checkout from another command or by another
    // instance is refused.
    if (!renderResult || &instance != renderInstance) {
        Fault("a layer checkout outside smart pre-render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const HostLayer* layer = nullptr;
    // Index 0 is the layer that carries the effect. Parameters count from 1, hence the - 1 when
    // indexing params.
    if (index == 0) {
        layer = &composition.layers.at(composition.effectLayer);
    } else if (index > 0 && index <= static_cast<std::int32_t>(params.size()) &&
               params[static_cast<std::size_t>(index) - 1].def.param_type == PF_Param_LAYER) {
        layer = ChosenLayer(instance, index, Seconds(time, timeScale));
    } else {
        Fault("a layer checkout of index " + std::to_string(index) +
                          ", which is no layer parameter");
        return PF_Err_BAD_CALLBACK_PARAM;
    }

    LayerCheckout checkout;
    checkout.checkoutId = checkoutId;
    checkout.paramIndex = index;
    checkout.layerId = layer ? layer->id : 0;
    checkout.time = time;
    checkout.timeStep = timeStep;
    checkout.timeScale = timeScale;
    checkout.request = request;
    // Recorded even when no layer is chosen, with layer id 0, so that PixelCheckout knows the id
    // later and answers with no pixels instead of a fault.
    renderResult->checkouts.push_back(checkout);

    if (layer) {
        const std::int32_t width = Downsampled(layer->image.width, renderRequest.downsampleX);
        const std::int32_t height = Downsampled(layer->image.height, renderRequest.downsampleY);
        result.result_rect = Clipped(request.rect, width, height);
        result.max_result_rect = {0, 0, width, height};
        // The reference size is in full pixels, the rectangles in downsampled ones: a 1920 by 1080
        // layer at half resolution reports 1920 by 1080 here and {0, 0, 960, 540} above.
        result.ref_width = layer->image.width;
        result.ref_height = layer->image.height;
    }
    return PF_Err_NONE;
}

PF_Err HostState::PixelCheckout(std::int32_t checkoutId, PF_EffectWorld** pixels)
{
    // lentWorlds is set after pre-render has succeeded, so pixels cannot be had during pre-render.
    if (!renderResult || !lentWorlds) {
        Fault("a pixel checkout outside smart render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    // Recorded before the checks, so the list shows what was asked for, including requests that
    // fail.
    renderResult->pixelCheckouts.push_back(checkoutId);
    if (failPixelCheckouts)
        return PF_Err_CANNOT_CHECK_OUT;

    const LayerCheckout* asked = nullptr;
    // The loop runs to the end, so if pre-render used an id twice, the later checkout counts.
    for (const LayerCheckout& checkout : renderResult->checkouts)
        if (checkout.checkoutId == checkoutId)
            asked = &checkout;
    if (!asked) {
        Fault("a pixel checkout of id " + std::to_string(checkoutId) +
                          " that pre-render did not ask for");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    const HostLayer* layer = asked->layerId ? composition.LayerById(asked->layerId) : nullptr;
    // A missing or empty layer is a success with *pixels left null by CheckoutLayerPixels, so the
    // plug-in must test the pointer.
    if (!layer || layer->image.width <= 0 || layer->image.height <= 0)
        return PF_Err_NONE;

    auto world = convertedLayers.Get(*layer, renderRequest.downsampleX, renderRequest.downsampleY,
                                     renderRequest.bitDepth, rowPadding);
    *pixels = &world->world;
    // Holds the world until Render ends. Only the owning pointer moves, so the address just given
    // to the plug-in stays valid.
    lentWorlds->worlds.push_back(std::move(world));
    return PF_Err_NONE;
}

PF_Err HostState::OutputCheckout(PF_EffectWorld** output)
{
    if (!renderResult || !lentWorlds) {
        Fault("an output checkout outside smart render");
        return PF_Err_BAD_CALLBACK_PARAM;
    }
    if (failPixelCheckouts)
        return PF_Err_CANNOT_CHECK_OUT;
    // Made once per render; a second checkout gets the same buffer with whatever was already
    // written to it.
    if (!lentWorlds->output) {
        // The output holds the result that pre-render settled on.
        const PF_LRect& rect = renderResult->resultRect;
        // A result of {10, 20, 110, 70} gives a 100 by 50 buffer with its origin at (10, 20). An
        // inverted rectangle gives a size of 0.
        auto world = MakeEmptyWorld(std::max(rect.right - rect.left, 0), std::max(rect.bottom - rect.top, 0),
                                    renderRequest.bitDepth, rowPadding);
        world->world.origin_x = rect.left;
        world->world.origin_y = rect.top;
        // Taken before the move below, which leaves world empty.
        lentWorlds->output = world.get();
        lentWorlds->worlds.push_back(std::move(world));
    }
    *output = &lentWorlds->output->world;
    return PF_Err_NONE;
}

// Renders a frame in two commands: in pre-render the plug-in asks for layers and settles its
// result rectangle, then smart render fetches pixels and fills the output. The checkout callbacks
// find this frame through renderInstance, renderResult, renderRequest and lentWorlds, so these
// must be set before the command that uses them.
RenderResult HostState::Render(const RenderRequest& request, EffectInstance& target)
{
    const HostLayer& layer = composition.layers.at(composition.effectLayer);
    const PF_LRect whole{0, 0, Downsampled(layer.image.width, request.downsampleX),
                         Downsampled(layer.image.height, request.downsampleY)};
    const PF_RenderRequest outputRequest{Empty(request.region) ? whole : request.region, 0, 15, 0};

    RenderResult result;
    LentWorlds worlds;
    renderInstance = &target;
    renderResult = &result;
    renderRequest = request;
    const std::int32_t time = Ticks(request.seconds);
    const auto start = std::chrono::steady_clock::now();
    // A running total, so the difference after the commands is what this render spent converting.
    const double convertedBefore = convertedLayers.Seconds();

    PF_PreRenderInput preInput{outputRequest, request.bitDepth};
    // The result starts as what the host asks for; the plug-in adds to it.
    PF_PreRenderOutput preOutput{outputRequest.rect, outputRequest.rect};
    PF_PreRenderExtra preExtra{&preInput, &preOutput, &HostBridge::preRenderCallbacks};
    result.preRenderError = Dispatch(PF_Cmd_SMART_PRE_RENDER, &target, &preExtra, time);
    // Must be stored before smart render, because OutputCheckout takes the buffer's size from it.
    result.resultRect = preOutput.result_rect;
    result.maxResultRect = preOutput.max_result_rect;

    if (result.preRenderError == PF_Err_NONE) {
        lentWorlds = &worlds;
        PF_SmartRenderInput input{outputRequest, request.bitDepth};
        PF_SmartRenderExtra extra{&input, &HostBridge::smartRenderCallbacks};
        result.renderError = Dispatch(PF_Cmd_SMART_RENDER, &target, &extra, time);
    }
    const auto rendered = std::chrono::steady_clock::now();
    // Depends on the output having been checked out, not on renderError, so a failed render still
    // returns what the plug-in wrote.
    if (worlds.output && request.keepPixels)
        result.pixels = TakePixels(*worlds.output, request.bitDepth);
    else if (worlds.output)
        result.output = ReadWorld(worlds.output->world, request.bitDepth);
    result.times.conversion = convertedLayers.Seconds() - convertedBefore;
    // Conversions happen inside the plug-in's commands and are taken off: 30 ms with 8 ms of
    // conversion leaves 22 ms.
    result.times.plugin = std::chrono::duration<double>(rendered - start).count() - result.times.conversion;
    result.times.readBack = std::chrono::duration<double>(std::chrono::steady_clock::now() - rendered).count();

    // These point at locals of this call, so they must be cleared before it returns; later
    // checkouts are then refused.
    lentWorlds = nullptr;
    renderResult = nullptr;
    renderInstance = nullptr;
    return result;
}

}  // namespace headless
