/*
 * Discards the reported time, so callers need no platform check.
 */
#include "src/renderer/output_render_timing.h"

void ReportOutputRenderTime(double) {}
