#pragma once

#include <CL/cl.h>

// Holds one OpenGL-backed OpenCL image acquired for OpenCL on a queue. OpenGL
// must have finished with the texture before; OpenCL may use the image until
// Release. A holder left without Release (a failure in between) releases the
// image on destruction and finishes the queue without raising, so that neither
// side keeps using it. Render thread only.
class ClGlAcquire {
public:
    // Raises std::runtime_error "failed to acquire shared image" with the code.
    ClGlAcquire(cl_command_queue queue, cl_mem image);
    ~ClGlAcquire();

    ClGlAcquire(const ClGlAcquire&) = delete;
    ClGlAcquire& operator=(const ClGlAcquire&) = delete;

    // Hands the image back to OpenGL; raises "failed to release shared image".
    void Release();

private:
    cl_command_queue queue;
    cl_mem image;
    bool acquired = false;
};
