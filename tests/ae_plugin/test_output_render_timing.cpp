// The test build's report of the output conversion, on the render thread:
// nothing, unless QV_TEST_FAULT is "render", which makes it read from an
// address that is not there, as a fault in the renderer would.

#include <cstdlib>
#include <cstring>

#include "src/renderer/output_render_timing.h"

void ReportOutputRenderTime(double)
{
    const char* fault = std::getenv("QV_TEST_FAULT");
    if (fault != nullptr && std::strcmp(fault, "render") == 0) {
        volatile int* volatile nowhere = nullptr;
        static_cast<void>(*nowhere);
    }
}
