#include <windows.h>

#include <cstdio>

#include "render_report.h"

void ReportRenderTime(const char* step, double milliseconds)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%s: %.2f ms\n", step, milliseconds);
    OutputDebugStringA(text);
}

void ReportLayerLoad(std::uint32_t layerParam, double milliseconds)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Load Layer %d: %.2f ms\n", static_cast<int>(layerParam),
                  milliseconds);
    OutputDebugStringA(text);
}

void ReportFrameStart(unsigned, unsigned) {}

void ReportSample(std::int32_t, float, const render_properties&, const sphere_properties&) {}

void ReportTexturesHeld(RendererThread&) {}
