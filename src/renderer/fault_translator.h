#pragma once

#include <cstdint>

// Hardware faults (access violations, division by zero and the like) on a
// thread where the translator is installed become exceptions instead of ending
// the host: on Windows a crash dump is written first and the exception's
// message names it; elsewhere installing does nothing and faults end the
// process as before. Installed per thread, by the plug-in on the host thread
// of global setup and by the render thread when it starts; other threads are
// unaffected.
void InstallFaultTranslator();
