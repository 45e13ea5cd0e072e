#pragma once

#include <CL/cl.h>

#include <string>
#include <string_view>
#include <utility>

// Move-only owner of one OpenCL object.
template <typename T, cl_int (*Release)(T)>
class ClHandle {
public:
    ClHandle() = default;
    explicit ClHandle(T object) : object(object) {}
    ~ClHandle() { reset(); }
    ClHandle(ClHandle&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    ClHandle& operator=(ClHandle&& other) noexcept
    {
        if (this != &other) {
            reset();
            object = std::exchange(other.object, nullptr);
        }
        return *this;
    }
    ClHandle(const ClHandle&) = delete;
    ClHandle& operator=(const ClHandle&) = delete;

    T get() const { return object; }
    explicit operator bool() const { return object != nullptr; }

private:
    void reset()
    {
        if (object)
            Release(object);
        object = nullptr;
    }

    T object = nullptr;
};

using ClContextHandle = ClHandle<cl_context, clReleaseContext>;
using ClQueueHandle = ClHandle<cl_command_queue, clReleaseCommandQueue>;
using ClProgramHandle = ClHandle<cl_program, clReleaseProgram>;
using ClKernelHandle = ClHandle<cl_kernel, clReleaseKernel>;
using ClMemHandle = ClHandle<cl_mem, clReleaseMemObject>;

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
