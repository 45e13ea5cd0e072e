#pragma once

#include <string>

// Where the compilers' logs go: each platform's own diagnostic output. Called on
// the render thread just before the failure is raised.
void ReportShaderCompileLog(const std::string& log);
void ReportShaderLinkLog(const std::string& log);
void ReportKernelBuildLog(const std::string& log);
