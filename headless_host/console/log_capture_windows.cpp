// The Windows build catches into a temporary file of each capture. Should the
// process end inside a capture (an exit, an abort), what every capture under
// way caught is copied to the standard error stream the first of them took
// over before the files vanish with the process.

#include "log_capture.h"

#include <io.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno

namespace headless {

struct LogCapture::Catching {
    std::FILE* file = nullptr;
    int saved = -1;  // the standard error stream to put back when this capture ends
    Catching* outer = nullptr;  // the capture this one interrupted
    Catching* inner = nullptr;  // the capture that interrupted this one
};

namespace {

// Standard error is the process's: so are the captures under way.
std::mutex& CapturesMutex()
{
    static std::mutex mutex;
    return mutex;
}

LogCapture::Catching* innermost = nullptr;

// Copies a capture's file from its start to `console`; low-level calls only,
// as an abort's handler runs them.
void CopyCaught(std::FILE* file, int console)
{
    const int from = fileno(file);
    if (_lseeki64(from, 0, SEEK_SET) < 0)
        return;
    char buffer[4096];
    int read;
    while ((read = _read(from, buffer, sizeof buffer)) > 0) {
        for (int done = 0; done < read;) {
            const int written = _write(console, buffer + done, static_cast<unsigned>(read - done));
            if (written <= 0)
                return;
            done += written;
        }
    }
}

// The process ends: the captures under way, outermost first, go to the
// console, which standard error is again from then on. Once, whether an
// abort, an exit or both come. No lock: the process may end while another
// thread holds it, and nothing else runs once it ends.
void OnProcessEnd()
{
    static std::atomic<bool> ended{false};
    if (ended.exchange(true))
        return;
    LogCapture::Catching* outermost = innermost;
    while (outermost && outermost->outer)
        outermost = outermost->outer;
    if (!outermost || outermost->saved < 0)
        return;
    std::fflush(stderr);
    const int console = outermost->saved;
    for (LogCapture::Catching* capture = outermost; capture; capture = capture->inner)
        if (capture->file)
            CopyCaught(capture->file, console);
    dup2(console, 2);
}

void (*previousAbort)(int) = SIG_DFL;

void OnAbort(int signal)
{
    OnProcessEnd();
    if (previousAbort != SIG_DFL && previousAbort != SIG_IGN && previousAbort != SIG_ERR)
        previousAbort(signal);
    // Returning, abort() ends the process.
}

}  // namespace

LogCapture::LogCapture() : catching(std::make_unique<Catching>())
{
    std::FILE*& file = catching->file;
    int& saved = catching->saved;
    std::lock_guard<std::mutex> lock(CapturesMutex());
    static const bool handlersInstalled = [] {
        std::atexit(OnProcessEnd);
        previousAbort = std::signal(SIGABRT, OnAbort);
        return true;
    }();
    static_cast<void>(handlersInstalled);
    std::fflush(stderr);
    file = std::tmpfile();
    if (!file)
        return;
    saved = dup(2);
    if (saved < 0 || dup2(fileno(file), 2) < 0) {
        if (saved >= 0)
            close(saved);
        saved = -1;
        std::fclose(file);
        file = nullptr;
        return;
    }
    catching->outer = innermost;
    if (innermost)
        innermost->inner = catching.get();
    innermost = catching.get();
}

LogCapture::~LogCapture()
{
    Finish();
}

std::string LogCapture::Finish()
{
    std::FILE*& file = catching->file;
    int& saved = catching->saved;
    if (!file)
        return caught;
    {
        std::lock_guard<std::mutex> lock(CapturesMutex());
        std::fflush(stderr);
        if (Catching* inner = catching->inner) {
            // Ended before a capture that began within it: that one goes on
            // catching and, when it ends, puts back what this one found.
            close(inner->saved);
            inner->saved = saved;
            inner->outer = catching->outer;
        } else {
            dup2(saved, 2);
            close(saved);
            innermost = catching->outer;
        }
        if (catching->outer)
            catching->outer->inner = catching->inner;
        catching->outer = nullptr;
        catching->inner = nullptr;
        saved = -1;
    }

    std::rewind(file);
    char buffer[4096];
    std::size_t read;
    while ((read = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        caught.append(buffer, read);
    std::fclose(file);
    file = nullptr;
    return caught;
}

}  // namespace headless
