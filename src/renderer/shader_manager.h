#pragma once

#include <CL/cl.h>
#include <GL/glew.h>

#include <mutex>
#include <string_view>
#include <vector>

#include "src/renderer/cl_handles.h"
#include "src/renderer/gl_handles.h"

struct cl_device;

// Builds the renderer's OpenGL programs and OpenCL programs and kernels and keeps
// every object it made until it is destroyed; callers use the returned objects
// but never release them. Failures are shader_compile_exception. Every call needs
// the render thread's OpenGL context current.
class ShaderManager {
public:
    ShaderManager() = default;
    // Deletes the OpenGL programs, then releases the kernels, then the OpenCL
    // programs, each in order of creation.
    ~ShaderManager();

    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // The geometry text may be empty. Fragment output 0 is bound to "outColor".
    GLuint CreateProgram(std::string_view vertex, std::string_view fragment,
                         std::string_view geometry);
    // Each define becomes a "#define" line ahead of the source.
    cl_program CreateProgram(const cl_device& device, std::string_view source,
                             const std::vector<std::string_view>& defines);
    cl_kernel CreateKernel(cl_program program, const char* name);

private:
    std::mutex mutex;  // guards the two OpenCL lists
    std::vector<GlProgramHandle> programs;
    std::vector<ClProgramHandle> clPrograms;
    std::vector<ClKernelHandle> kernels;
};
