#pragma once

#include <stdexcept>

// A map the renderer could not take: a layer over the device's limits, or an
// upload or conversion that failed on the GPU. What the operation made is
// released before it is raised and the renderer is otherwise unharmed, so the
// render thread hands it to the caller and carries on (RendererThread).
class map_exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
