#include "render_report.h"

// macOS measures the same points as Windows and writes them nowhere.

void ReportRenderTime(const char*, double) {}

void ReportLayerLoad(std::uint32_t, double) {}

void ReportFrameStart(unsigned, unsigned) {}

void ReportSample(std::int32_t, float, const render_properties&, const sphere_properties&) {}

void ReportTexturesHeld(RendererThread&) {}
