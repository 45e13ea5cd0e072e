#include "src/renderer/renderer_thread.h"

#include "src/renderer/renderer.h"

template class BasicRendererThread<Renderer>;

RendererThread::RendererThread(unsigned warmUpSampleCount)
    : BasicRendererThread<Renderer>([] { return std::make_unique<Renderer>(); },
                                    [warmUpSampleCount](Renderer& renderer) { renderer.WarmUp(warmUpSampleCount); })
{
}
