#pragma once

// A suite of our own, which only our hosts (the headless host) offer: the
// time of each stage of the renderer's work on a frame, for a host that shows
// where a render's time goes. A host without it is asked nothing and the
// plug-in measures nothing, as measuring costs each frame time of its own.

#include <cstdint>

#include "ae_effect.h"

struct QV_RenderStagesSuite1 {
    static constexpr const char* suite_name = "QV Render Stages Suite";
    static constexpr std::int32_t suite_version = 1;

    // Whether the host wants the stages of the frames it renders; asked at
    // global setup, for the life of the plug-in's renderer.
    PF_Err (*stages_wanted)(std::int32_t* wanted);
    // The stages of the frame being rendered, in the order they run: `count`
    // names, each with its milliseconds; during the render command.
    PF_Err (*report_stages)(std::int32_t count, const char* const* names, const double* milliseconds);
};
