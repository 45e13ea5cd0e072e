#pragma once

#include <CL/cl.h>

#include <string>
#include <string_view>

#include "src/renderer/cl_handles.h"

// The first OpenCL device of the machine with a context and an in-order queue.
class ClTestContext {
public:
    ClTestContext();

    cl_device_id device() const { return deviceId; }
    cl_context context() const { return clContext.get(); }
    cl_command_queue queue() const { return clQueue.get(); }

    // Builds the source as the renderer does: "#define <define>\n" before it,
    // fast relaxed maths. Empty on failure, with the build log in *log.
    ClProgramHandle Build(std::string_view source, std::string_view define, std::string* log) const;

private:
    cl_device_id deviceId = nullptr;
    ClContextHandle clContext;
    ClQueueHandle clQueue;
};
