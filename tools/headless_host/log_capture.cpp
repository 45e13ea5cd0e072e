/*
 * Redirects file descriptor 2 to a temporary file for the object's lifetime, then restores it and
 * returns the text. If the setup fails, file stays null and nothing is captured.
 */
#include "log_capture.h"

#ifdef _WIN32
#include <io.h>
#define dup _dup
#define dup2 _dup2
#define close _close
#define fileno _fileno
#else
#include <unistd.h>
#endif

namespace headless {

LogCapture::LogCapture()
{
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
    // Makes a second call harmless, such as the destructor's after an explicit Finish.
    if (!file)
        return caught;
    // Buffered text must reach the temporary file before descriptor 2 is switched back.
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
