#include <windows.h>

#include "src/renderer/shader_log.h"

void ReportShaderCompileLog(const std::string& log)
{
    OutputDebugStringA(log.c_str());
    // Blocks the render thread until closed; the failure is raised after it.
    MessageBoxA(nullptr, log.c_str(), "Shader Log", MB_OK);
}

void ReportShaderLinkLog(const std::string& log)
{
    OutputDebugStringA(log.c_str());
}

void ReportKernelBuildLog(const std::string& log)
{
    OutputDebugStringA(log.c_str());
}
