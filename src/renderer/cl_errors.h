#pragma once

#include <CL/cl.h>

// Turns a failed OpenCL status into std::runtime_error: `message`, then the
// status code. Render thread only.
void ThrowOnClError(cl_int status, const char* message);
