// Smart pre-render and smart render: which layers the frame needs, and the
// host buffers the frame is drawn with.

#include <algorithm>
#include <cmath>

#include "ae_params.h"
#include "ae_plugin.h"
#include "ae_smart_render.h"

namespace {

constexpr std::int32_t inputLayerIndex = 0;
// Any negative index makes CheckoutLayer ask for the output buffer instead of a layer.
constexpr std::int32_t outputIndex = -1;
// The four low bits set, one for each channel.
constexpr std::uint32_t allChannels = 15;

// Right and bottom are exclusive, so equal edges already mean no area; inverted edges count as
// empty too.
bool Empty(const PF_LRect& rect)
{
    return rect.left >= rect.right || rect.top >= rect.bottom;
}

// A downsample factor as the scale back to full resolution.
float Scale(const PF_RationalScale& factor)
{
    // The factor is inverted: a downsample of 1/2 gives 2.
    return static_cast<float>(factor.den) / static_cast<float>(factor.num);
}

}  // namespace

void AePlugin::UnionRect(const PF_LRect& source, PF_LRect& destination)
{
    // An empty destination is replaced, not merged, or its corner would stretch the result:
    // 0,0,0,0 joined with 10,10,20,20 must give 10,10,20,20, not 0,0,20,20. An empty source
    // changes nothing.
    if (Empty(destination)) {
        destination = source;
    } else if (!Empty(source)) {
        destination.left = std::min(destination.left, source.left);
        destination.top = std::min(destination.top, source.top);
        destination.right = std::max(destination.right, source.right);
        destination.bottom = std::max(destination.bottom, source.bottom);
    }
}

void AePlugin::SmartPreRender(AeData* data)
{
    const PF_InData* in = data->inData;
    auto* extra = static_cast<PF_PreRenderExtra*>(data->extra);

    // A copy of the host's request, so the input layer is asked for the same area as the output.
    PF_RenderRequest request = extra->input->output_request;
    PF_CheckoutResult input{};
    data->error = extra->cb->checkout_layer(in->effect_ref, inputLayerIndex, inputLayerIndex, &request,
                                            in->current_time, in->time_step, in->time_scale, &input);
    // A refused checkout has no rectangles to merge.
    if (data->error != PF_Err_NONE)
        return;
    UnionRect(input.result_rect, extra->output->result_rect);
    UnionRect(input.max_result_rect, extra->output->max_result_rect);

    // Comes after the merge because the override sizes its render targets from the output's result
    // rectangle.
    PreRender(data);
}

void AePlugin::PreCheckoutLayer(AeData* data, std::uint32_t id, std::int32_t offset)
{
    const PF_InData* in = data->inData;
    auto* extra = static_cast<PF_PreRenderExtra*>(data->extra);
    // The parameter's id and its host index are separate numbers: the index addresses the host,
    // while the id names the checkout.
    const std::int32_t index = AeParams::HostIndex(id);

    // The chosen layer's size, from its parameter; 0 by 0 when none is chosen.
    PF_ParamDef param{};
    in->inter.checkout_param(in->effect_ref, index, in->current_time, in->time_step, in->time_scale,
                             &param);
    // The world is copied out before the parameter is checked in; after that only this copy is
    // used.
    const PF_EffectWorld chosen = param.u.layer.world;
    in->inter.checkin_param(in->effect_ref, &param);

    PF_RenderRequest request{};
    // Asks for the whole layer, whatever part of the output is being rendered.
    request.rect = {0, 0, chosen.width, chosen.height};
    request.field = 0;
    request.channel_mask = allChannels;
    request.preserve_rgb_of_zero_alpha = 1;
    PF_CheckoutResult result{};
    extra->cb->checkout_layer(in->effect_ref, index, static_cast<std::int32_t>(id) + offset, &request,
                              in->current_time, in->time_step, in->time_scale, &result);
}

void AePlugin::SmartRender(AeData* data)
{
    const PF_InData* in = data->inData;
    const auto* extra = static_cast<const PF_SmartRenderExtra*>(data->extra);

    // Starts from a cleared record so that nothing carries over from the previous frame.
    frameData = render_data{};
    // Bits to bytes: 8, 16 and 32 give 1, 2 and 4. Must be set before the checkouts below, which
    // copy it into each layer.
    frameData.bytesPerChannel = static_cast<std::uint8_t>(extra->input->bitdepth / 8);
    frameData.scaleX = Scale(in->downsample_x);
    frameData.scaleY = Scale(in->downsample_y);
    frameData.pixelAspect = static_cast<float>(in->pixel_aspect_ratio.den) /
                            static_cast<float>(in->pixel_aspect_ratio.num);

    // Without input pixels nothing is drawn; an error from the host is already in data->error.
    if (!CheckoutLayer(data, inputLayerIndex, frameData.input))
        return;
    const PF_EffectWorld* output = CheckoutLayer(data, outputIndex, frameData.output);
    if (!output)
        return;

    // The full frame at the current resolution, rounded up: a width of 1921 at scale 2 gives 961.
    // A wider output buffer wins, so the frame is never narrower than what it is written to.
    frameData.width = std::max(frameData.output.width,
                               static_cast<std::int32_t>(std::ceil(in->width / frameData.scaleX)));
    frameData.height = std::max(frameData.output.height,
                                static_cast<std::int32_t>(std::ceil(in->height / frameData.scaleY)));
    // Where the output buffer sits, as reported by the host's world.
    frameData.originX = output->origin_x;
    frameData.originY = output->origin_y;

    Render(data);
}

PF_EffectWorld* AePlugin::CheckoutLayer(AeData* data, std::int32_t index, layer& target)
{
    const PF_InData* in = data->inData;
    const auto* extra = static_cast<const PF_SmartRenderExtra*>(data->extra);

    PF_EffectWorld* world = nullptr;
    data->error = index >= 0 ? extra->cb->checkout_layer_pixels(in->effect_ref, index, &world)
                             : extra->cb->checkout_output(in->effect_ref, &world);

    // Leaves the target without pixels first, so a failed checkout cannot expose an old pointer.
    target.rowBytes = 0;
    target.bytesPerChannel = 1;
    target.pixels = nullptr;
    if (data->error != PF_Err_NONE || !world)
        return nullptr;

    target.bytesPerChannel = frameData.bytesPerChannel;
    // Borrowed from the host's world, not copied.
    target.pixels = static_cast<std::uint8_t*>(world->data);
    target.width = world->width;
    target.height = world->height;
    // Rows must be stepped by this value, since the host may pad them beyond the pixel width.
    target.rowBytes = world->rowbytes;
    return world;
}
