#include "src/renderer/renderer_thread.h"

#include "src/renderer/renderer.h"

template class BasicRendererThread<Renderer>;

RendererThread::RendererThread()
    : BasicRendererThread<Renderer>([] { return std::make_unique<Renderer>(); },
                                    [](Renderer& renderer) { renderer.WarmUp(); })
{
}
