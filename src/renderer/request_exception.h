#pragma once

#include <stdexcept>

// A request the renderer could not take: a map or an output over the device's
// limits, or a map upload or conversion that failed on the GPU. Nothing of the
// request is kept and the renderer is otherwise unharmed, so the render thread
// hands it to the caller and carries on (RendererThread).
class request_exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
