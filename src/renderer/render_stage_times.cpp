/*
 * The labels stand in enumerator order, so a stage added or moved in the enum needs it here too.
 */
#include "src/renderer/render_stage_times.h"

const char* RenderStageTimes::Name(render_stage stage)
{
    static constexpr const char* names[RenderStageCount] = {
        "buffers", "upload", "conversion", "mip generation", "environment prefilter",
        "draw",   "resolve",    "transfer",       "read-back"};
    return names[static_cast<std::size_t>(stage)];
}
