#include "src/renderer/cl_errors.h"

#include <stdexcept>
#include <string>

void ThrowOnClError(cl_int status, const char* message)
{
    if (status != CL_SUCCESS)
        throw std::runtime_error(std::string(message) + " (" + std::to_string(status) + ")");
}
