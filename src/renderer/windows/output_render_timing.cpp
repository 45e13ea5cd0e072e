/*
 * Sends the output-render time, in milliseconds with two decimals, to the debugger's output.
 */
#include <windows.h>

#include <cstdio>

#include "src/renderer/output_render_timing.h"

void ReportOutputRenderTime(double milliseconds)
{
    char text[64];
    std::snprintf(text, sizeof(text), "Output Render: %.2f ms\n", milliseconds);
    OutputDebugStringA(text);
}
