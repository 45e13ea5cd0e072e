// The Windows build catches into a temporary file of each capture. What a
// capture caught goes on to the standard error stream the first capture under
// way took over, in order: when it ends, and before a capture within it takes
// over. Should the process end inside a capture (an exit, an abort), what
// every capture under way caught and has not shown yet is copied there before
// the files vanish with the process.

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
    long long shown = 0;  // how much of the file has gone on to the console
    Catching* outer = nullptr;  // the capture this one interrupted
    Catching* inner = nullptr;  // the capture that interrupted this one
};

namespace {

// Standard error is the process's: so are the captures under way. Recursive,
// as the process may end on a thread that holds it.
std::recursive_mutex& CapturesMutex()
{
    static std::recursive_mutex mutex;
    return mutex;
}

LogCapture::Catching* innermost = nullptr;

// The stream the outermost capture under way took over; -1 with none.
int Console()
{
    LogCapture::Catching* outermost = innermost;
    while (outermost && outermost->outer)
        outermost = outermost->outer;
    return outermost ? outermost->saved : -1;
}

// Copies what a capture caught and has not shown to `console`; low-level
// calls only, as an abort's handler runs them. The file is left at its end,
// where writes to it go on.
void ShowCaught(LogCapture::Catching& capture, int console)
{
    if (!capture.file || console < 0)
        return;
    const int from = fileno(capture.file);
    if (_lseeki64(from, capture.shown, SEEK_SET) < 0)
        return;
    char buffer[4096];
    int read;
    while ((read = _read(from, buffer, sizeof buffer)) > 0) {
        for (int done = 0; done < read;) {
            const int written = _write(console, buffer + done, static_cast<unsigned>(read - done));
            if (written <= 0) {
                _lseeki64(from, 0, SEEK_END);
                return;
            }
            done += written;
            capture.shown += written;
        }
    }
    _lseeki64(from, 0, SEEK_END);
}

// The process ends: what the captures under way have not shown, outermost
// first, goes to the console, which standard error is again from then on.
// Once, whether an abort, an exit or both come; after a capture that begins or
// ends on another thread, or on this one, which may hold the lock.
void OnProcessEnd()
{
    static std::atomic<bool> ended{false};
    if (ended.exchange(true))
        return;
    std::lock_guard<std::recursive_mutex> lock(CapturesMutex());
    const int console = Console();
    if (console < 0)
        return;
    std::fflush(stderr);
    LogCapture::Catching* outermost = innermost;
    while (outermost->outer)
        outermost = outermost->outer;
    for (LogCapture::Catching* capture = outermost; capture; capture = capture->inner)
        ShowCaught(*capture, console);
    dup2(console, 2);
}

// The SIGABRT handlers found in our place as captures began, oldest first: the
// one there before the first capture, and those a runtime loaded during a
// command (a driver's compiler) put in. They run after ours, newest first.
constexpr int mostFoundAbortHandlers = 8;
void (*foundAbortHandlers[mostFoundAbortHandlers])(int);
std::atomic<int> foundAbortHandlerCount{0};
std::atomic<bool> aborting{false};

void OnAbort(int signal)
{
    // A handler found in our place may call the one it replaced, which is
    // ours: the second time in, ours returns at once, so each runs once.
    if (aborting.exchange(true))
        return;
    OnProcessEnd();
    for (int i = foundAbortHandlerCount.load(); i-- > 0;)
        foundAbortHandlers[i](signal);
    // Returning, abort() ends the process.
}

// Ours again, in front of what replaced it, which then runs after it.
void InstallAbortHandler()
{
    void (*found)(int) = std::signal(SIGABRT, OnAbort);
    if (found == OnAbort || found == SIG_DFL || found == SIG_IGN || found == SIG_ERR)
        return;
    const int count = foundAbortHandlerCount.load();
    for (int i = 0; i < count; ++i) {
        if (foundAbortHandlers[i] == found)
            return;
    }
    if (count == mostFoundAbortHandlers)
        return;
    foundAbortHandlers[count] = found;
    foundAbortHandlerCount.store(count + 1);
}

}  // namespace

LogCapture::LogCapture() : catching(std::make_unique<Catching>())
{
    std::FILE*& file = catching->file;
    int& saved = catching->saved;
    std::lock_guard<std::recursive_mutex> lock(CapturesMutex());
    static const bool exitHandlerInstalled = [] {
        std::atexit(OnProcessEnd);
        return true;
    }();
    static_cast<void>(exitHandlerInstalled);
    InstallAbortHandler();
    std::fflush(stderr);
    // What the capture under way caught so far comes before what this one
    // catches.
    if (innermost)
        ShowCaught(*innermost, Console());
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
        std::lock_guard<std::recursive_mutex> lock(CapturesMutex());
        std::fflush(stderr);
        ShowCaught(*catching, Console());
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
