// The Windows build catches into a temporary file.

#include "log_capture.h"

#include <io.h>

#include <cstdio>

#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno

namespace headless {

struct LogCapture::Catching {
    std::FILE* file = nullptr;
    int saved = -1;
};

LogCapture::LogCapture() : catching(std::make_unique<Catching>())
{
    std::FILE*& file = catching->file;
    int& saved = catching->saved;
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
    }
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
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    saved = -1;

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
