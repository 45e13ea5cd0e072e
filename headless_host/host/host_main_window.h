#pragma once

namespace headless {

// The host's main window, which the plug-in asks for (platform data of kind
// 0) to own its dialogs. On Windows it is a real, visible window, made on the
// first ask on the asking thread and destroyed with the host; elsewhere it is
// a value of its own that only tells where it came from.
class HostMainWindow {
public:
    HostMainWindow() = default;
    ~HostMainWindow();
    HostMainWindow(const HostMainWindow&) = delete;
    HostMainWindow& operator=(const HostMainWindow&) = delete;

    // None when the window cannot be made.
    void* Handle();

private:
    void* window = nullptr;
};

}  // namespace headless
