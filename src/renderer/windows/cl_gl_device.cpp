/*
 * Finds the OpenCL device that drives the calling thread's current OpenGL context and passes it to
 * CreateDevice with the properties that tie the two together. Platforms are tried in the order
 * given; one that fails any step is passed over, and the first whose device CreateDevice accepts
 * ends the search.
 */
#include <windows.h>

#include <CL/cl.h>
#include <CL/cl_gl.h>

#include "src/renderer/cl_context.h"
#include "src/renderer/shared_device_type.h"

bool ClContext::InitGlDevice(const std::vector<cl_platform_id>& platforms)
{
    for (cl_platform_id platform : platforms) {
        auto getGlContextInfo = reinterpret_cast<clGetGLContextInfoKHR_fn>(
            clGetExtensionFunctionAddressForPlatform(platform, "clGetGLContextInfoKHR"));
        if (!getGlContextInfo)
            continue;

        // Both WGL calls answer for the calling thread only, so the OpenGL context must be current
        // here.
        const cl_context_properties properties[] = {
            CL_GL_CONTEXT_KHR, reinterpret_cast<cl_context_properties>(wglGetCurrentContext()),
            CL_WGL_HDC_KHR, reinterpret_cast<cl_context_properties>(wglGetCurrentDC()),
            CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platform), 0};
        cl_device_id device = nullptr;
        if (getGlContextInfo(properties, CL_CURRENT_DEVICE_FOR_GL_CONTEXT_KHR, sizeof(device),
                             &device, nullptr) != CL_SUCCESS)
            continue;
        // Some drivers answer success without a device.
        if (!device)
            continue;
        cl_device_type type = 0;
        // An exact match: a type with a further bit set beside SharedDeviceType's is passed over.
        if (clGetDeviceInfo(device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) != CL_SUCCESS ||
            type != SharedDeviceType)
            continue;
        if (CreateDevice(platform, device, properties))
            return true;
    }
    return false;
}
