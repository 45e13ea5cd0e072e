#pragma once

#include <CL/cl.h>

// Turns a failed OpenCL status into gpu_exception (a std::runtime_error):
// `message`, then the status code. Render thread only.
void ThrowOnClError(cl_int status, const char* message);
