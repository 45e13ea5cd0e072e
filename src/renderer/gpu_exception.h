#pragma once

#include <stdexcept>

// A GPU call that reported failure: an OpenGL error flag, an OpenCL status or
// a framebuffer that is not complete. Raised by the checks that follow such
// calls, so that a failure of the device can be told from a hardware fault
// translated on the same thread (a plain std::runtime_error).
class gpu_exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
