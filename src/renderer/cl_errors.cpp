#include "src/renderer/cl_errors.h"

#include <string>

#include "src/renderer/gpu_exception.h"

void ThrowOnClError(cl_int status, const char* message)
{
    if (status != CL_SUCCESS)
        throw gpu_exception(std::string(message) + " (" + std::to_string(status) + ")");
}
