#pragma once

#include <memory>

// Hardware faults (access violations, division by zero and the like) raised
// by this module's own code, on a thread while a FaultTranslation stands there,
// become exceptions instead of ending the host: on Windows a crash dump is
// written first and the exception's message names it. Faults of other
// modules, and faults on threads or at times when the module's code is not
// running, go on to whatever else handles them (the host, the system). Holders
// stand on entry to the plug-in's entry point and for the render thread's
// life; they nest. Elsewhere than Windows holders do nothing and faults end
// the process as before.
class FaultTranslation {
public:
    FaultTranslation();
    ~FaultTranslation();
    FaultTranslation(const FaultTranslation&) = delete;
    FaultTranslation& operator=(const FaultTranslation&) = delete;

    // What the outermost holder of a thread keeps for the fault being translated.
    struct Fault;

private:
    // Only the thread's outermost holder has one.
    std::unique_ptr<Fault> fault;
};
