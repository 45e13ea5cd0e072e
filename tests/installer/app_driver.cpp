#include "app_driver.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "headless/png_decoder.h"

extern char** environ;

namespace installer::testing {

namespace {

std::vector<char*> pointers(std::vector<std::string>& words)
{
    std::vector<char*> out;
    for (std::string& word : words)
        out.push_back(word.data());
    out.push_back(nullptr);
    return out;
}

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

}  // namespace

int run_program(const std::vector<std::string>& argv, std::string* output)
{
    std::vector<std::string> words = argv;
    std::vector<char*> args = pointers(words);
    int ends[2];
    if (pipe(ends) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    std::string text;
    char buffer[4096];
    ssize_t got;
    while (failed == 0 && (got = read(ends[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(ends[0]);
    if (failed != 0)
        return -1;
    int status = 0;
    waitpid(child, &status, 0);
    if (output != nullptr)
        *output = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

app_process::app_process(const std::string& executable, const std::vector<std::string>& environment)
{
    // The given settings replace the inherited ones of the same name.
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string inherited(*entry);
        const std::string name = inherited.substr(0, inherited.find('=') + 1);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& setting) {
            return setting.compare(0, name.size(), name) == 0;
        });
        if (!replaced)
            env.push_back(inherited);
    }
    env.insert(env.end(), environment.begin(), environment.end());
    // GNUstep draws the title bars itself: no window manager runs here.
    std::vector<std::string> argv{executable, "-GSX11HandlesWindowDecorations", "NO"};
    std::vector<char*> args = pointers(argv);
    std::vector<char*> envp = pointers(env);
    pid_t child = 0;
    if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), envp.data()) == 0)
        pid = child;
}

app_process::~app_process()
{
    if (pid > 0 && !ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
}

bool app_process::running()
{
    if (pid <= 0 || ended)
        return false;
    if (waitpid(pid, &status, WNOHANG) == pid)
        ended = true;
    return !ended;
}

int app_process::wait(int timeout_ms)
{
    eventually([this] { return !running(); }, timeout_ms);
    if (!ended)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool eventually(const std::function<bool()>& condition, int timeout_ms)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        pause(50);
    }
    return true;
}

std::uint64_t find_window(const std::string& title, int timeout_ms)
{
    std::uint64_t found = 0;
    eventually(
        [&] {
            std::string ids;
            if (run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &ids) != 0)
                return false;
            std::istringstream list(ids);
            list >> found;
            return found != 0;
        },
        timeout_ms);
    return found;
}

bool window_gone(const std::string& title, int timeout_ms)
{
    return eventually(
        [&] { return run_program({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}) != 0; },
        timeout_ms);
}

namespace {

// The values of an xdotool --shell answer ("X=12" lines) by name.
std::map<std::string, long long> shell_values(const std::vector<std::string>& argv)
{
    std::map<std::string, long long> values;
    std::string text;
    if (run_program(argv, &text) != 0)
        return values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            values[line.substr(0, equals)] = std::atoll(line.c_str() + equals + 1);
    }
    return values;
}

// How long the server and the application may take to follow one gesture.
constexpr int gesture_timeout_ms = 20000;

// Moves the pointer and waits until the server has it there: what is sent
// next comes after the move.
void move_pointer(int x, int y)
{
    run_program({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
    const bool there = eventually(
        [&] {
            const auto at = shell_values({"xdotool", "getmouselocation", "--shell"});
            return at.count("X") != 0 && at.count("Y") != 0 && at.at("X") == x && at.at("Y") == y;
        },
        gesture_timeout_ms);
    if (!there)
        ADD_FAILURE() << "the pointer did not reach " << x << ", " << y;
}

// Whether the keyboard's input goes to the window or a window inside it.
bool has_keyboard(std::uint64_t window)
{
    std::string text;
    if (run_program({"xdotool", "getwindowfocus", "-f"}, &text) != 0)
        return false;
    const unsigned long long focus = std::strtoull(text.c_str(), nullptr, 10);
    if (focus == window)
        return true;
    std::string tree;
    if (focus == 0 || run_program({"xwininfo", "-tree", "-id", std::to_string(window)}, &tree) != 0)
        return false;
    std::ostringstream id;
    id << "0x" << std::hex << focus << ' ';
    return tree.find(id.str()) != std::string::npos;
}

}  // namespace

qvsdk::ivec4 window_geometry(std::uint64_t window)
{
    const auto values = shell_values({"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
    const auto value = [&](const char* key) {
        const auto found = values.find(key);
        return found != values.end() ? static_cast<int>(found->second) : 0;
    };
    return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
}

// What these send is read in the order sent; the callers wait for what a
// step produces (a window, a page's picture, a file) before they look.
void click_at(std::uint64_t window, int x, int y)
{
    const qvsdk::ivec4 area = window_geometry(window);
    // Two moves: the second is a motion inside the window even when the
    // pointer was already there, which GNUstep's button tracking needs to see
    // before the press. The application reads the motion before the press
    // that the server sends after it, so it needs no time of its own.
    move_pointer(area.x + x, area.y + y);
    move_pointer(area.x + x + 1, area.y + y);
    // A press and a release apart, as a hand makes them: GNUstep may deliver
    // a release that shares its press's time stamp first.
    run_program({"xdotool", "mousedown", "1", "sleep", "0.1", "mouseup", "1"});
    // The server has stamped the press by now (xdotool waits for it to take
    // its requests before it ends). A press less than GNUstep's double-click
    // time (its default, 300 ms) after this one would be this click's second,
    // which the window takes as a double click and not as a click; the
    // interval is the condition itself, there is nothing else to observe.
    pause(300);
}

void press_key(std::uint64_t window, const std::string& key)
{
    const qvsdk::ivec4 area = window_geometry(window);
    // GNUstep gives a window the X input focus as it makes it key and takes
    // the focus change as the sign that it is key: a key the server sends
    // after the focus is there reaches the key window.
    move_pointer(area.x + area.width / 2, area.y + area.height / 2);
    if (!eventually([&] { return has_keyboard(window); }, gesture_timeout_ms))
        ADD_FAILURE() << "window " << window << " did not get the keyboard for " << key;
    run_program({"xdotool", "key", key});
}

namespace {

// The picture of an import target: a window's id, or "root" for the screen.
picture screenshot_of(const std::string& target, const std::string& name)
{
    // Taken under a name of this process's own and read from there: another
    // run over the same build tree keeps its pictures under the same names.
    // Then kept under the plain name for a look.
    const std::string kept = std::string(QV_SCREENSHOT_DIR) + "/" + name + ".png";
    const std::string taken =
        std::string(QV_SCREENSHOT_DIR) + "/." + name + "." + std::to_string(getpid()) + ".png";
    picture shot;
    if (run_program({"import", "-window", target, taken}) != 0) {
        std::remove(taken.c_str());
        return shot;
    }
    std::vector<std::uint8_t> bytes;
    {
        std::ifstream file(taken, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    if (std::rename(taken.c_str(), kept.c_str()) != 0) {
        std::fprintf(stderr, "cannot keep the picture %s: %s\n", kept.c_str(), std::strerror(errno));
        std::remove(taken.c_str());
    }
    qvsdk::ui::headless::decoded_png image;
    if (qvsdk::ui::headless::decode_png(bytes.data(), bytes.size(), image)) {
        shot.width = image.width;
        shot.height = image.height;
        shot.rgba = std::move(image.rgba);
    }
    return shot;
}

}  // namespace

picture screenshot(std::uint64_t window, const std::string& name)
{
    return screenshot_of(std::to_string(window), name);
}

picture screen_screenshot(const std::string& name)
{
    return screenshot_of("root", name);
}

picture settled_screenshot(std::uint64_t window, const std::string& name,
                           const std::function<bool(const picture&)>& ready, int timeout_ms)
{
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::chrono::milliseconds(timeout_ms);
    picture last;
    auto same_since = clock::now();
    while (true) {
        picture shot = screenshot(window, name);
        if (shot.width != last.width || shot.rgba != last.rgba)
            same_since = clock::now();
        last = std::move(shot);
        if (last.width > 0 && ready(last) && clock::now() - same_since >= std::chrono::milliseconds(500))
            return last;
        if (clock::now() > deadline)
            return last;
        pause(100);
    }
}

namespace {

int count_pixels(const picture& p, const qvsdk::ivec4& area, int r, int g, int b, int tolerance, bool like)
{
    int counted = 0;
    for (int y = std::max(0, area.y); y < std::min(p.height, area.y + area.height); ++y) {
        for (int x = std::max(0, area.x); x < std::min(p.width, area.x + area.width); ++x) {
            const std::uint8_t* c = p.at(x, y);
            const bool close = std::abs(c[0] - r) <= tolerance && std::abs(c[1] - g) <= tolerance &&
                               std::abs(c[2] - b) <= tolerance;
            counted += close == like;
        }
    }
    return counted;
}

}  // namespace

int pixels_unlike(const picture& p, const qvsdk::ivec4& area, int r, int g, int b, int tolerance)
{
    return count_pixels(p, area, r, g, b, tolerance, false);
}

int pixels_like(const picture& p, const qvsdk::ivec4& area, int r, int g, int b, int tolerance)
{
    return count_pixels(p, area, r, g, b, tolerance, true);
}

}  // namespace installer::testing
