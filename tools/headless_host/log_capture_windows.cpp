// The Windows build catches into a temporary file of each capture.

#include "log_capture.h"

#include <io.h>

#include <cstdio>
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

}  // namespace

LogCapture::LogCapture() : catching(std::make_unique<Catching>())
{
    std::FILE*& file = catching->file;
    int& saved = catching->saved;
    std::lock_guard<std::mutex> lock(CapturesMutex());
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
