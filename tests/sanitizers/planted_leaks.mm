// Leaks on purpose, for test_leak_reports: planted_leaks <case> [release].
// Each case makes objects through a library whose own leaks the leak checker
// is told to pass over, and keeps no pointer to them; with "release" it gives
// them back first. Several objects each: a stale copy of one pointer left on
// the stack must not hide the leak. Handles are bare here, not held, since
// dropping them is the point.
//   opencl        an OpenCL context and buffers in it (PoCL)
//   objc          Objective-C objects (GNUstep), and an array that is always
//                 released, which has GNUstep make its array placeholders
//   kept-to-exit  objects held until exit by a static map of bare pointers,
//                 whose destructor frees its nodes and not them, as PoCL
//                 keeps its kernel compilers

#import <Foundation/Foundation.h>

#include <CL/cl.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int Count = 8;

__attribute__((noinline)) int OpenCl(bool release)
{
    cl_platform_id platform = nullptr;
    cl_device_id device = nullptr;
    if (clGetPlatformIDs(1, &platform, nullptr) != CL_SUCCESS ||
        clGetDeviceIDs(platform, CL_DEVICE_TYPE_ALL, 1, &device, nullptr) != CL_SUCCESS) {
        std::fprintf(stderr, "planted_leaks: no OpenCL device\n");
        return 2;
    }
    cl_int error = CL_SUCCESS;
    cl_context context = clCreateContext(nullptr, 1, &device, nullptr, nullptr, &error);
    if (error != CL_SUCCESS) {
        std::fprintf(stderr, "planted_leaks: clCreateContext failed: %d\n", error);
        return 2;
    }
    cl_mem buffers[Count] = {};
    for (cl_mem& buffer : buffers) {
        buffer = clCreateBuffer(context, CL_MEM_READ_WRITE, 256, nullptr, &error);
        if (error != CL_SUCCESS) {
            std::fprintf(stderr, "planted_leaks: clCreateBuffer failed: %d\n", error);
            return 2;
        }
    }
    if (release) {
        for (cl_mem buffer : buffers)
            clReleaseMemObject(buffer);
        clReleaseContext(context);
    }
    return 0;
}

__attribute__((noinline)) int ObjectiveC(bool release)
{
    NSAutoreleasePool* pool = [NSAutoreleasePool new];
    NSMutableArray* array = [NSMutableArray new];
    [array addObject:@"kept by the array"];
    [array release];
    NSObject* objects[Count] = {};
    for (NSObject*& object : objects)
        object = [NSObject new];
    if (release) {
        for (NSObject* object : objects)
            [object release];
    }
    [pool release];
    return 0;
}

struct Compiler {
    std::string name;
};

__attribute__((noinline)) int KeptToExit()
{
    static std::map<int, Compiler*> compilers;
    for (int i = 0; i < Count; ++i)
        compilers[i] = new Compiler{"compiler " + std::to_string(i)};
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "";
    const bool release = argc > 2 && std::string(argv[2]) == "release";
    if (which == "opencl")
        return OpenCl(release);
    if (which == "objc")
        return ObjectiveC(release);
    if (which == "kept-to-exit")
        return KeptToExit();
    std::fprintf(stderr, "usage: planted_leaks opencl|objc|kept-to-exit [release]\n");
    return 2;
}
