// The test build's report of the output conversion, on the render thread:
// nothing, unless QV_TEST_FAULT is "render", which makes it read from an
// address that is not there, as a fault in the renderer would, or
// "raise:<text>", which raises std::runtime_error <text>, as a GPU call that
// fails would: either ends the render thread. "exit:<text>" writes the text
// to the standard error stream and ends the process with code 70, as a
// compiler that gives up does.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "src/renderer/output_render_timing.h"

void ReportOutputRenderTime(double)
{
    const char* fault = std::getenv("QV_TEST_FAULT");
    if (fault != nullptr && std::strcmp(fault, "render") == 0) {
        volatile int* volatile nowhere = nullptr;
        static_cast<void>(*nowhere);
    }
    if (fault != nullptr && std::strncmp(fault, "raise:", 6) == 0)
        throw std::runtime_error(fault + 6);
    if (fault != nullptr && std::strncmp(fault, "exit:", 5) == 0) {
        std::fprintf(stderr, "%s\n", fault + 5);
        std::exit(70);
    }
}
