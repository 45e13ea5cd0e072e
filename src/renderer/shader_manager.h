#pragma once

#include <CL/cl.h>
#include <GL/glew.h>

#include <mutex>
#include <string_view>
#include <vector>

#include "src/renderer/cl_handles.h"
#include "src/renderer/gl_handles.h"
#include "src/renderer/program_binary_cache.h"

struct cl_device;

// Builds the renderer's OpenGL programs and OpenCL programs and kernels and keeps
// every object it made until it is destroyed; callers use the returned objects
// but never release them. Failures are shader_compile_exception. Every call needs
// the render thread's OpenGL context current.
class ShaderManager {
public:
    ShaderManager() = default;
    // OpenCL programs are taken from, and stored in, the cache.
    explicit ShaderManager(ProgramBinaryCache programCache);
    // Deletes the OpenGL programs, then releases the kernels, then the OpenCL
    // programs, each in order of creation.
    ~ShaderManager();

    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // The geometry text may be empty. Fragment output 0 is bound to "outColor".
    GLuint CreateProgram(std::string_view vertex, std::string_view fragment,
                         std::string_view geometry);
    // Each define becomes a "#define" line ahead of the source. A program the
    // cache holds for this device, driver and text is built from its binary.
    cl_program CreateProgram(const cl_device& device, std::string_view source,
                             const std::vector<std::string_view>& defines);
    cl_kernel CreateKernel(cl_program program, const char* name);

private:
    // The cached binary built for the device, recorded; none when there is no
    // entry, the driver refuses it or its kernels are not those of the text.
    cl_program ProgramFromCache(const cl_device& device, const std::string& key, std::string_view text);
    void StoreInCache(cl_program program, const cl_device& device, const std::string& key);

    ProgramBinaryCache programCache;
    std::mutex mutex;  // guards the two OpenCL lists
    std::vector<GlProgramHandle> programs;
    std::vector<ClProgramHandle> clPrograms;
    std::vector<ClKernelHandle> kernels;
};
