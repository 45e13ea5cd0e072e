#pragma once

#include <CL/cl.h>

// The device type that the shared-device search accepts. A build setting: GPU
// on the real systems, the CPU device where the sharing stand-in serves PoCL.
constexpr cl_device_type SharedDeviceType = QV_CL_SHARED_DEVICE_TYPE;
