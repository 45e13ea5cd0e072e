/*
 * Looks for an OpenCL device that can share objects with the current OpenGL context, trying the
 * devices of each platform in turn until CreateDevice accepts one.
 */
#include <OpenGL/OpenGL.h>

#include "src/renderer/cl_context.h"
#include "src/renderer/shared_device_type.h"

namespace {

// The share-group property of Apple's OpenCL-OpenGL sharing.
constexpr cl_context_properties UseCglShareGroup = 0x10000000;

}  // namespace

bool ClContext::InitGlDevice(const std::vector<cl_platform_id>& platforms)
{
    // The share group comes from the context current on this thread, so that context must be set
    // before the call; without a group the search ends at once.
    CGLShareGroupObj shareGroup = CGLGetShareGroup(CGLGetCurrentContext());
    if (!shareGroup)
        return false;

    for (cl_platform_id platform : platforms) {
        const cl_context_properties properties[] = {
            UseCglShareGroup, reinterpret_cast<cl_context_properties>(shareGroup),
            CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platform), 0};
        // The first query only counts, to size the list; a platform that fails or has no such
        // device is passed over.
        cl_uint count = 0;
        if (clGetDeviceIDs(platform, SharedDeviceType, 0, nullptr, &count) != CL_SUCCESS || count == 0)
            continue;
        std::vector<cl_device_id> ids(count);
        if (clGetDeviceIDs(platform, SharedDeviceType, count, ids.data(), nullptr) != CL_SUCCESS)
            continue;
        for (cl_device_id id : ids) {
            if (CreateDevice(platform, id, properties))
                return true;
        }
    }
    return false;
}
