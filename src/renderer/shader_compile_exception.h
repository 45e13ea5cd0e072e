#pragma once

#include "qvsdk/utils/qv_exception.h"

// A shading program, OpenCL program or kernel could not be built. The message is
// one of a few fixed texts; the compiler's log goes to the platform's diagnostic
// output, never into the exception.
class shader_compile_exception : public qv_exception {
public:
    using qv_exception::qv_exception;
};
