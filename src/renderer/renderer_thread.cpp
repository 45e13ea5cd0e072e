#include "src/renderer/renderer_thread.h"

#include "src/renderer/fault_translator.h"
#include "src/renderer/renderer.h"

template class BasicRendererThread<Renderer>;

RendererThread::RendererThread()
    : BasicRendererThread<Renderer>([] {
          // First thing on the new thread: its faults are translated from here on.
          InstallFaultTranslator();
          return std::make_unique<Renderer>();
      })
{
}
