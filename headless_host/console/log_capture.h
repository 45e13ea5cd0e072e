#pragma once

#include <memory>
#include <string>

namespace headless {

// Keeps a copy of what is written to the standard error stream (file
// descriptor 2) while it lives, by whatever runtime in the process writes it.
// What was written also goes on to the standard error stream the capture took
// over, in order with what the process writes there before and after, whatever
// becomes of the command: also should the process end before Finish, whatever
// ends it (an exit, an abort, a sanitizer's report, a kill inside a plug-in
// command, a signal to its process group), so that the user sees it. A capture
// begun within another catches until it ends; the two may end in either order.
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
