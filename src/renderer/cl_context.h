#pragma once

#include <CL/cl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "src/renderer/cl_handles.h"

// One OpenCL device with a context and an in-order queue of its own.
struct cl_device {
    std::string name = "Unknown";
    std::string vendor = "Unknown";
    cl_device_id deviceId = nullptr;      // not owned
    cl_platform_id platformId = nullptr;  // not owned
    ClContextHandle context;
    ClQueueHandle queue;  // declared after the context: released before it
    cl_ulong deviceType = CL_DEVICE_TYPE_DEFAULT;
};

// The largest buffer or image the device can allocate, in bytes; 0 when the
// device cannot tell, so that every size checked against it is refused.
std::uint64_t MaxAllocationSize(const cl_device& device);

// Every OpenCL device for which a context and a queue could be made, with the
// one that shares the render thread's OpenGL context first. Created and used on
// the render thread, with the OpenGL context current there.
class ClContext {
public:
    // Raises std::runtime_error when there is no platform.
    ClContext();
    // Releases each device's queue, then its context, from the last device to the first.
    ~ClContext();

    ClContext(const ClContext&) = delete;
    ClContext& operator=(const ClContext&) = delete;

    // Finds the device that shares the current OpenGL context and creates it as
    // the first device; true when found. The body is the platform's.
    bool InitGlDevice(const std::vector<cl_platform_id>& platforms);
    // Creates every other device of every platform; devices that fail are left out.
    void InitClDevices(const std::vector<cl_platform_id>& platforms);
    // Appends the device when a context and a queue can be made for it.
    bool CreateDevice(cl_platform_id platform, cl_device_id device,
                      const cl_context_properties* properties);

    std::vector<cl_device> devices;
    // Points into `devices`; set only once the list is complete. Null when no
    // device shares the OpenGL context.
    cl_device* glDevice = nullptr;

private:
    void ReleaseDevices();
};
