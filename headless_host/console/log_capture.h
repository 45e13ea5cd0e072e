#pragma once

#include <memory>
#include <string>

namespace headless {

// Catches what is written to the standard error stream (file descriptor 2)
// while it lives, by whatever runtime in the process writes it. Should the
// process end before Finish, whatever ends it (an exit, an abort, a
// sanitizer's report or a kill inside a plug-in command), what was caught is
// written to the standard error stream the capture took over, so that the
// user still sees it. A capture begun within another catches until it ends;
// the two may end in either order.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();

    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Stops catching and returns what was caught.
    std::string Finish();

    struct Catching;

private:
    std::unique_ptr<Catching> catching;
    std::string caught;
};

}  // namespace headless
