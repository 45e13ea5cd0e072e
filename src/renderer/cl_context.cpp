#include "src/renderer/cl_context.h"

#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

std::string DeviceText(cl_device_id device, cl_device_info what)
{
    char text[256] = {};
    if (clGetDeviceInfo(device, what, sizeof(text), text, nullptr) != CL_SUCCESS)
        return "Unknown";
    // A driver that fills the whole buffer leaves no room for the terminator.
    return std::string(text, strnlen(text, sizeof(text)));
}

}  // namespace

std::uint64_t MaxAllocationSize(const cl_device& device)
{
    cl_ulong size = 0;
    if (clGetDeviceInfo(device.deviceId, CL_DEVICE_MAX_MEM_ALLOC_SIZE, sizeof(size), &size, nullptr) !=
        CL_SUCCESS)
        return 0;
    return size;
}

ClContext::ClContext()
{
    cl_uint count = 0;
    if (clGetPlatformIDs(0, nullptr, &count) != CL_SUCCESS || count == 0)
        throw std::runtime_error("no OpenCL platforms available");
    std::vector<cl_platform_id> platforms(count);
    if (clGetPlatformIDs(count, platforms.data(), nullptr) != CL_SUCCESS)
        throw std::runtime_error("error getting OpenCL platform ids");

    try {
        const bool shared = InitGlDevice(platforms);
        InitClDevices(platforms);
        if (shared)
            glDevice = &devices.front();
    } catch (...) {
        ReleaseDevices();
        throw;
    }
}

ClContext::~ClContext()
{
    ReleaseDevices();
}

void ClContext::ReleaseDevices()
{
    glDevice = nullptr;
    while (!devices.empty())
        devices.pop_back();
}

void ClContext::InitClDevices(const std::vector<cl_platform_id>& platforms)
{
    cl_platform_id sharedPlatform = nullptr;
    cl_device_id sharedDevice = nullptr;
    if (!devices.empty()) {
        sharedPlatform = devices.front().platformId;
        sharedDevice = devices.front().deviceId;
    }

    for (cl_platform_id platform : platforms) {
        cl_uint count = 0;
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 0, nullptr, &count) != CL_SUCCESS ||
            count == 0)
            continue;
        std::vector<cl_device_id> ids(count);
        if (clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, count, ids.data(), nullptr) != CL_SUCCESS)
            continue;
        const cl_context_properties properties[] = {
            CL_CONTEXT_PLATFORM, reinterpret_cast<cl_context_properties>(platform), 0};
        for (cl_device_id id : ids) {
            if (platform == sharedPlatform && id == sharedDevice)
                continue;
            CreateDevice(platform, id, properties);
        }
    }
}

bool ClContext::CreateDevice(cl_platform_id platform, cl_device_id device,
                             const cl_context_properties* properties)
{
    cl_int status = CL_SUCCESS;
    ClContextHandle context(clCreateContext(properties, 1, &device, nullptr, nullptr, &status));
    if (status != CL_SUCCESS || !context)
        return false;
    ClQueueHandle queue(clCreateCommandQueue(context.get(), device, 0, &status));
    if (status != CL_SUCCESS || !queue)
        return false;

    cl_device record;
    record.name = DeviceText(device, CL_DEVICE_NAME);
    record.vendor = DeviceText(device, CL_DEVICE_VENDOR);
    record.deviceId = device;
    record.platformId = platform;
    cl_device_type type = 0;
    record.deviceType = clGetDeviceInfo(device, CL_DEVICE_TYPE, sizeof(type), &type, nullptr) ==
                                CL_SUCCESS
                            ? type
                            : CL_DEVICE_TYPE_DEFAULT;
    record.context = std::move(context);
    record.queue = std::move(queue);
    devices.push_back(std::move(record));
    return true;
}
