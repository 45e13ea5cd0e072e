#include "src/renderer/render_stage_times.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

std::string RenderStageTimes::Text() const
{
    static constexpr const char* names[RenderStageCount] = {
        "buffers", "upload", "conversion", "mip generation", "environment prefilter",
        "draw",   "resolve",    "transfer",       "read-back"};
    std::string text;
    for (std::size_t i = 0; i < RenderStageCount; ++i) {
        char part[64];
        std::snprintf(part, sizeof part, "%s%s %.1f ms", i == 0 ? "" : ", ", names[i], milliseconds[i]);
        text += part;
    }
    return text;
}

bool RenderStageTimesAsked()
{
    const char* value = std::getenv("QV_RENDER_STAGES");
    return value && *value && std::strcmp(value, "0") != 0;
}
