// The test build's report of the output conversion, on the render thread:
// nothing, unless QV_TEST_FAULT is "render", which makes it read from an
// address that is not there, as a fault in the renderer would, or
// "raise:<text>", which raises std::runtime_error <text>, as a GPU call that
// fails would: either ends the render thread. "exit:<text>" writes the text
// to the standard error stream and ends the process with code 70, as a
// compiler that gives up does; "abort:<text>" writes it and aborts, as a
// failed assertion in a driver does; "foreign-abort:<text>" does the same
// under a SIGABRT handler of its own that, as a driver's compiler runtime
// does, puts back the handler it found and returns, so that the host's never
// runs. "last-words:<text>" puts in handlers for SIGTERM and SIGINT that, as a
// driver's runtime cleaning up does, write the text and end the process by the
// signal; it then writes "waiting for a signal" and waits for one.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "src/renderer/output_render_timing.h"

#ifndef _WIN32
#include <unistd.h>

namespace {

struct sigaction found;

void PutBackFoundAbortHandler(int)
{
    sigaction(SIGABRT, &found, nullptr);
}

const char* lastWords = "";

void SayLastWords(int signal)
{
    static_cast<void>(write(2, lastWords, std::strlen(lastWords)));
    static_cast<void>(write(2, "\n", 1));
    std::signal(signal, SIG_DFL);
    raise(signal);
}

}  // namespace
#endif

void ReportOutputRenderTime(double)
{
    const char* fault = std::getenv("QV_TEST_FAULT");
    if (fault != nullptr && std::strcmp(fault, "render") == 0) {
        volatile int* volatile nowhere = nullptr;
        static_cast<void>(*nowhere);
    }
    if (fault != nullptr && std::strncmp(fault, "raise:", 6) == 0)
        throw std::runtime_error(fault + 6);
    if (fault != nullptr && std::strncmp(fault, "exit:", 5) == 0) {
        std::fprintf(stderr, "%s\n", fault + 5);
        std::exit(70);
    }
    if (fault != nullptr && std::strncmp(fault, "abort:", 6) == 0) {
        std::fprintf(stderr, "%s\n", fault + 6);
        std::abort();
    }
#ifndef _WIN32
    if (fault != nullptr && std::strncmp(fault, "foreign-abort:", 14) == 0) {
        struct sigaction foreign = {};
        foreign.sa_handler = PutBackFoundAbortHandler;
        sigemptyset(&foreign.sa_mask);
        sigaction(SIGABRT, &foreign, &found);
        std::fprintf(stderr, "%s\n", fault + 14);
        std::abort();
    }
    if (fault != nullptr && std::strncmp(fault, "last-words:", 11) == 0) {
        lastWords = fault + 11;
        struct sigaction saying = {};
        saying.sa_handler = SayLastWords;
        sigemptyset(&saying.sa_mask);
        for (int signal : {SIGTERM, SIGINT})
            sigaction(signal, &saying, nullptr);
        std::fputs("waiting for a signal\n", stderr);
        for (;;)
            pause();
    }
#endif
}
