#pragma once

#include <CL/cl.h>

#include "src/renderer/unique_handle.h"

// Owners of OpenCL objects: each releases its one reference.

struct cl_context_traits {
    static cl_context empty() { return nullptr; }
    static void release(cl_context object) { clReleaseContext(object); }
};
struct cl_queue_traits {
    static cl_command_queue empty() { return nullptr; }
    static void release(cl_command_queue object) { clReleaseCommandQueue(object); }
};
struct cl_program_traits {
    static cl_program empty() { return nullptr; }
    static void release(cl_program object) { clReleaseProgram(object); }
};
struct cl_kernel_traits {
    static cl_kernel empty() { return nullptr; }
    static void release(cl_kernel object) { clReleaseKernel(object); }
};
struct cl_mem_traits {
    static cl_mem empty() { return nullptr; }
    static void release(cl_mem object) { clReleaseMemObject(object); }
};

using ClContextHandle = unique_handle<cl_context, cl_context_traits>;
using ClQueueHandle = unique_handle<cl_command_queue, cl_queue_traits>;
using ClProgramHandle = unique_handle<cl_program, cl_program_traits>;
using ClKernelHandle = unique_handle<cl_kernel, cl_kernel_traits>;
using ClMemHandle = unique_handle<cl_mem, cl_mem_traits>;
