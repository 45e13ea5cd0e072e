#include "src/renderer/cl_gl_acquire.h"

#include <CL/cl_gl.h>

#include "src/renderer/cl_errors.h"

ClGlAcquire::ClGlAcquire(cl_command_queue queue, cl_mem image) : queue(queue), image(image)
{
    ThrowOnClError(clEnqueueAcquireGLObjects(queue, 1, &image, 0, nullptr, nullptr),
                   "failed to acquire shared image");
    acquired = true;
}

ClGlAcquire::~ClGlAcquire()
{
    if (acquired) {
        clEnqueueReleaseGLObjects(queue, 1, &image, 0, nullptr, nullptr);
        clFinish(queue);
    }
}

void ClGlAcquire::Release()
{
    acquired = false;
    ThrowOnClError(clEnqueueReleaseGLObjects(queue, 1, &image, 0, nullptr, nullptr),
                   "failed to release shared image");
}
