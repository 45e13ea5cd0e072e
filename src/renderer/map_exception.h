#pragma once

#include "src/renderer/request_exception.h"

// A map the renderer could not take: a layer over the device's limits, or an
// upload or conversion that failed on the GPU. What the operation made is
// released before it is raised.
class map_exception : public request_exception {
public:
    using request_exception::request_exception;
};
