/*
 * Prints shader compile and kernel build logs to standard output; link logs are dropped.
 */
#include "src/renderer/shader_log.h"

#include <iostream>

void ReportShaderCompileLog(const std::string& log)
{
    std::cout << log << std::endl;
}

void ReportShaderLinkLog(const std::string&) {}

void ReportKernelBuildLog(const std::string& log)
{
    std::cout << log << std::endl;
}
