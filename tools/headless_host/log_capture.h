#pragma once

#include <cstdio>
#include <string>

namespace headless {

// Catches what is written to the standard error stream (file descriptor 2)
// while it lives, by whatever runtime in the process writes it.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Stops catching and returns what was caught.
    std::string Finish();

private:
    std::FILE* file = nullptr;
    int saved = -1;
    std::string caught;
};

}  // namespace headless
