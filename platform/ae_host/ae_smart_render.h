#pragma once

// The extra records of smart pre-render and smart render.

#include <cstdint>

#include "ae_effect.h"

struct PF_RenderRequest {
    PF_LRect rect;
    std::int32_t field;  // 0: the whole frame
    std::uint32_t channel_mask;  // 15: all four channels
    std::uint8_t preserve_rgb_of_zero_alpha;
};

struct PF_CheckoutResult {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
    std::int32_t ref_width;
    std::int32_t ref_height;
};

struct PF_PreRenderInput {
    PF_RenderRequest output_request;
    std::int16_t bitdepth;
};

struct PF_PreRenderOutput {
    PF_LRect result_rect;
    PF_LRect max_result_rect;
};

struct PF_PreRenderCallbacks {
    // Asks for the layer of a layer parameter (its host index) under a
    // checkout id that smart render uses to fetch the pixels.
    PF_Err (*checkout_layer)(PF_EffectRef effect, std::int32_t index, std::int32_t checkout_id,
                             const PF_RenderRequest* request, std::int32_t time,
                             std::int32_t time_step, std::uint32_t time_scale,
                             PF_CheckoutResult* result);
};

struct PF_PreRenderExtra {
    PF_PreRenderInput* input;
    PF_PreRenderOutput* output;
    const PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
    PF_RenderRequest output_request;
    std::int16_t bitdepth;  // bits per channel: 8, 16 or 32
};

struct PF_SmartRenderCallbacks {
    // The pixels of a layer checked out during pre-render; none when that
    // layer is empty. Lent until the command returns.
    PF_Err (*checkout_layer_pixels)(PF_EffectRef effect, std::int32_t checkout_id,
                                    PF_EffectWorld** pixels);
    PF_Err (*checkout_output)(PF_EffectRef effect, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
    PF_SmartRenderInput* input;
    const PF_SmartRenderCallbacks* cb;
};
