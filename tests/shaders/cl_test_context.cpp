/*
 * Picks an OpenCL device, gives it a context and a command queue, and compiles kernel source for
 * it. The constructor throws as soon as it finds no device or cannot create the context or queue,
 * so a constructed object has all three. Build reports failure by an empty handle and *log
 * instead.
 */
#include "tests/shaders/cl_test_context.h"

#include <stdexcept>
#include <vector>

ClTestContext::ClTestContext()
{
    cl_uint platformCount = 0;
    if (clGetPlatformIDs(0, nullptr, &platformCount) != CL_SUCCESS || platformCount == 0)
        throw std::runtime_error("no OpenCL platform");
    std::vector<cl_platform_id> platforms(platformCount);
    clGetPlatformIDs(platformCount, platforms.data(), nullptr);
    for (cl_platform_id platform : platforms) {
        cl_uint deviceCount = 0;
        // One entry is asked for, so deviceId receives one device even when deviceCount reports
        // more.
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &deviceId, &deviceCount) == CL_SUCCESS
            && deviceCount > 0)
            break;
        // Without this reset a failed query could leave a value that the check after the loop
        // takes for a device.
        deviceId = nullptr;
    }
    if (!deviceId)
        throw std::runtime_error("no OpenCL device");

    cl_int error = CL_SUCCESS;
    clContext = ClContextHandle(clCreateContext(nullptr, 1, &deviceId, nullptr, nullptr, &error));
    if (error != CL_SUCCESS)
        throw std::runtime_error("clCreateContext failed: " + std::to_string(error));
    clQueue = ClQueueHandle(clCreateCommandQueue(clContext.get(), deviceId, 0, &error));
    if (error != CL_SUCCESS)
        throw std::runtime_error("clCreateCommandQueue failed: " + std::to_string(error));
}

ClProgramHandle ClTestContext::Build(std::string_view source, std::string_view define, std::string* log) const
{
    std::string text = "#define ";
    // The newline ends the directive; without it the first source line would become part of the
    // macro.
    text.append(define).append("\n").append(source);
    const char* sources[] = {text.c_str()};
    cl_int error = CL_SUCCESS;
    ClProgramHandle program(clCreateProgramWithSource(clContext.get(), 1, sources, nullptr, &error));
    if (error != CL_SUCCESS) {
        *log = "clCreateProgramWithSource failed: " + std::to_string(error);
        return {};
    }
    if (clBuildProgram(program.get(), 1, &deviceId, "-cl-fast-relaxed-math", nullptr, nullptr) != CL_SUCCESS) {
        std::size_t size = 0;
        // The first call only asks for the size, which counts the terminating zero.
        clGetProgramBuildInfo(program.get(), deviceId, CL_PROGRAM_BUILD_LOG, 0, nullptr, &size);
        std::string buildLog(size, '\0');
        clGetProgramBuildInfo(program.get(), deviceId, CL_PROGRAM_BUILD_LOG, size, buildLog.data(), nullptr);
        *log = buildLog;
        return {};
    }
    return program;
}
