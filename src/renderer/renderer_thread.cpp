/*
 * Binds the generic worker to the real renderer through a factory and a warm-up step, both run on
 * the worker.
 */
#include "src/renderer/renderer_thread.h"

#include "src/renderer/renderer.h"

template class BasicRendererThread<Renderer>;

// The lambdas capture by value because the warm-up may run after this constructor has returned.
RendererThread::RendererThread(unsigned warmUpSampleCount, bool measureStages)
    : BasicRendererThread<Renderer>(
          [measureStages] {
              auto renderer = std::make_unique<Renderer>();
              renderer->MeasureStages(measureStages);
              return renderer;
          },
          [warmUpSampleCount](Renderer& renderer) { renderer.WarmUp(warmUpSampleCount); })
{
}
