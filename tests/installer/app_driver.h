#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "qvsdk/utils/vector_math.h"

// Drives the installer application as a person would: a process on the
// test's X display, found by its window titles, clicked and typed at with
// xdotool, photographed with ImageMagick's import.
namespace installer::testing {

// Runs a program to its end; its exit code, with its standard output.
int run_program(const std::vector<std::string>& argv, std::string* output = nullptr);

// The application, started with extra environment settings; killed (by its
// process id) if still running when destroyed.
class app_process {
public:
    app_process(const std::string& executable, const std::vector<std::string>& environment);
    ~app_process();
    app_process(const app_process&) = delete;
    app_process& operator=(const app_process&) = delete;

    bool running();
    // The exit code, or -1 when it did not end in time (or not normally).
    int wait(int timeout_ms);

private:
    int pid = -1;
    int status = -1;
    bool ended = false;
};

// A top-level window by its exact title; 0 when none shows in time.
std::uint64_t find_window(const std::string& title, int timeout_ms);
bool window_gone(const std::string& title, int timeout_ms);
// (x, y, width, height) of the window on the screen.
qvsdk::ivec4 window_geometry(std::uint64_t window);

// A left click at a point of the window.
void click_at(std::uint64_t window, int x, int y);
// Points at the window and presses a key once the window has the keyboard.
void press_key(std::uint64_t window, const std::string& key);

struct picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* at(int x, int y) const
    {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    }
};

// The window's picture, kept as <screenshot folder>/<name>.png.
picture screenshot(std::uint64_t window, const std::string& name);
// The whole screen's picture, kept the same way.
picture screen_screenshot(const std::string& name);
// The window's picture once it is ready and has stayed the same for half a
// second (parts of a page or dialog are drawn after others); the last one
// taken when that does not happen in time.
picture settled_screenshot(std::uint64_t window, const std::string& name,
                           const std::function<bool(const picture&)>& ready, int timeout_ms);
// Pixels in the area whose colour differs from (r, g, b) by more than the
// tolerance in any channel.
int pixels_unlike(const picture& p, const qvsdk::ivec4& area, int r, int g, int b, int tolerance);
// Pixels in the area close to (r, g, b).
int pixels_like(const picture& p, const qvsdk::ivec4& area, int r, int g, int b, int tolerance);

// Polls a condition (for things another process does) until it holds.
bool eventually(const std::function<bool()>& condition, int timeout_ms);

}  // namespace installer::testing
