#include "cocoa_test_support.h"

#import <AppKit/AppKit.h>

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

#include "headless/png_decoder.h"
#include "qvsdk/ui/native_drawer.h"
#include "png_writer.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

extern char** environ;

namespace qvsdk::ui::cocoa_test {

bool start_application()
{
    static const bool started = [] {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            return false;
        autorelease_pool pool;
        // Title bars drawn by GNUstep itself: the test display has no
        // window manager.
        [[NSUserDefaults standardUserDefaults]
            registerDefaults:[NSDictionary dictionaryWithObject:@"NO" forKey:@"GSX11HandlesWindowDecorations"]];
        [NSApplication sharedApplication];
        [NSApp finishLaunching];
        return NSApp != nil;
    }();
    return started;
}

void pump(int milliseconds)
{
    pump_until([] { return false; }, milliseconds);
}

bool pump_until(const std::function<bool()>& done, int timeout_milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        if (NSApp == nil) {
            usleep(10000);
            continue;
        }
        autorelease_pool pool;
        NSEvent* event = [NSApp nextEventMatchingMask:NSAnyEventMask
                                            untilDate:[NSDate dateWithTimeIntervalSinceNow:0.01]
                                               inMode:NSDefaultRunLoopMode
                                              dequeue:YES];
        if (event != nil)
            [NSApp sendEvent:event];
    }
    return true;
}

namespace {

// Where a command leaves its exit code: GNUstep's child-process handling
// may reap our shell before waitpid sees its status.
std::string status_path()
{
    static int counter = 0;
    return std::string(QV_SCREENSHOT_DIR) + "/command-" + std::to_string(getpid()) + "-" +
           std::to_string(++counter) + ".status";
}

}  // namespace

background_command::background_command(const std::string& command, int limit_seconds)
    : limit(limit_seconds), status_file(status_path())
{
    std::remove(status_file.c_str());
    const std::string wrapped = "( " + command + "\n); code=$?; echo $code >'" + status_file + "'; exit $code";
    const char* argv[] = {"/bin/sh", "-c", wrapped.c_str(), nullptr};
    // A process group of its own, so that a command that hangs is ended with
    // everything it started.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child = -1;
    if (posix_spawn(&child, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ) == 0)
        pid = child;
    posix_spawnattr_destroy(&attributes);
}

background_command::~background_command()
{
    wait();
}

int background_command::wait()
{
    if (pid > 0) {
        int raw = 0;
        // Keep the run loop going while the command talks to our windows; a
        // command that hangs (a window nobody closes) is ended at its limit.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
        pid_t ended = 0;
        bool killed = false;
        while ((ended = waitpid(pid, &raw, WNOHANG)) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                kill(-pid, SIGKILL);
                waitpid(pid, &raw, 0);
                killed = true;
                break;
            }
            pump(10);
        }
        if (killed) {
            status = -1;
        } else if (ended == pid) {
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        } else {
            // Reaped elsewhere: the code the shell wrote before it ended.
            status = -1;
            std::ifstream(status_file) >> status;
        }
        pid = -1;
        std::remove(status_file.c_str());
    }
    return status;
}

bool check_until(const std::string& check, int timeout_milliseconds)
{
    return pump_until([&] { return background_command(check).wait() == 0; }, timeout_milliseconds);
}

namespace {

// How long the server and GNUstep may take to follow one step of a test.
constexpr int settle_limit_milliseconds = 20000;

std::string crop_of(const ivec4& area)
{
    return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" + std::to_string(area.x) + "+" +
           std::to_string(area.y);
}

}  // namespace

::testing::AssertionResult shows_on_screen(const std::string& title, const ivec4& frame)
{
    // Each window's lines X=, Y=, WIDTH= and HEIGHT= in turn, on one line.
    const std::string expected = " X=" + std::to_string(frame.x) + " Y=" + std::to_string(frame.y) +
                                 " WIDTH=" + std::to_string(frame.width) + " HEIGHT=" + std::to_string(frame.height) +
                                 " ";
    const std::string check = "echo \" $(xdotool search --onlyvisible --name '^" + title +
                              "$' getwindowgeometry --shell %@ | grep -E '^(X|Y|WIDTH|HEIGHT)=' | tr '\\n' ' ')\" | "
                              "grep -qF -- '" + expected + "'";
    if (check_until(check, settle_limit_milliseconds))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the X server did not show the window \"" << title << "\" at "
                                         << crop_of(frame) << " within " << settle_limit_milliseconds / 1000 << " s";
}

std::string pool_complaints_of(const std::function<void()>& call)
{
    ::testing::internal::CaptureStderr();
    call();
    const std::string said = ::testing::internal::GetCapturedStderr();
    return said.find("autorelease called without pool") == std::string::npos ? std::string() : said;
}

std::string settled_screen_command(const ivec4& area, const std::string& unlike, const std::string& path,
                                   int limit_seconds)
{
    const std::string crop = crop_of(area);
    const std::string grab = "import -window root -crop " + crop + " +repage ";
    const std::string last = "'" + path + ".last.ppm'";
    const std::string next = "'" + path + ".next.ppm'";
    // compare answers 0 for the same pixels, 1 for others, 2 when it cannot tell.
    const std::string changed = unlike.empty() ? "true" : "[ \"$(compare -metric AE '" + unlike + "' " + next +
                                                              " null: >/dev/null 2>&1; echo $?)\" = 1 ]";
    return "(end=$(($(date +%s) + " + std::to_string(limit_seconds) + ")); " + grab + last + "; " +
           "until sleep 0.3; " + grab + next + "; cmp -s " + last + " " + next + " && " + changed + "; do " +
           "if [ $(date +%s) -ge $end ]; then echo 'no settled picture at " + crop +
           (unlike.empty() ? std::string() : " unlike " + unlike) + "' >&2; rm -f " + last + " " + next +
           "; exit 1; fi; mv " + next + " " + last + "; done; convert " + next + " '" + path +
           "'; status=$?; rm -f " + last + " " + next + "; exit $status)";
}

std::string screenshot_path(const std::string& name)
{
    return std::string(QV_SCREENSHOT_DIR) + "/" + name + ".png";
}

picture screenshot(const ivec4& area, const std::string& name)
{
    // Taken under a name of this process's own: another run over the same
    // build tree keeps its pictures under the same names. Then kept under the
    // plain name for a look.
    const std::string taken =
        std::string(QV_SCREENSHOT_DIR) + "/." + name + "." + std::to_string(getpid()) + ".png";
    const std::string grab = "import -window root -crop " + crop_of(area) + " +repage '" + taken + "'";
    picture last;
    bool grabbed = true;
    const bool settled = pump_until(
        [&] {
            grabbed = background_command(grab).wait() == 0;
            picture next = picture_file(taken);
            const bool same = grabbed && next.width == last.width && next.height == last.height &&
                              next.rgba == last.rgba;
            last = std::move(next);
            return !grabbed || same;
        },
        settle_limit_milliseconds);
    if (!grabbed) {
        std::remove(taken.c_str());
        ADD_FAILURE() << "import could not grab " << crop_of(area) << " of the screen for the picture " << name;
        return {};
    }
    if (std::rename(taken.c_str(), screenshot_path(name).c_str()) != 0)
        ADD_FAILURE() << "cannot keep the picture " << screenshot_path(name) << ": " << std::strerror(errno);
    if (!settled)
        ADD_FAILURE() << "the screen at " << crop_of(area) << " did not settle for the picture " << name << " within "
                      << settle_limit_milliseconds / 1000 << " s";
    return last;
}

picture picture_file(const std::string& path)
{
    picture result;
    std::ifstream file(path, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    headless::decoded_png png;
    if (headless::decode_png(bytes.data(), bytes.size(), png)) {
        result.width = png.width;
        result.height = png.height;
        result.rgba = std::move(png.rgba);
    }
    return result;
}

picture offscreen_picture(const std::vector<std::uint8_t>& argb, int width, int height, const std::string& name)
{
    picture result;
    result.width = width;
    result.height = height;
    result.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::size_t i = 0; i + 3 < argb.size() && i + 3 < result.rgba.size(); i += 4) {
        // Premultiplied: over white, each channel gains what alpha leaves.
        const int clear = 255 - argb[i];
        for (int c = 0; c < 3; ++c)
            result.rgba[i + c] = static_cast<std::uint8_t>(std::min(255, argb[i + 1 + c] + clear));
        result.rgba[i + 3] = 255;
    }
    const std::vector<std::uint8_t> png = encode_png(width, height, result.rgba);
    std::ofstream(screenshot_path(name), std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                  static_cast<std::streamsize>(png.size()));
    return result;
}

int pixels_unlike(const picture& p, const ivec4& area, const vec4& colour, int tolerance)
{
    const int want[3] = {static_cast<int>(colour.x * 255.0f + 0.5f), static_cast<int>(colour.y * 255.0f + 0.5f),
                         static_cast<int>(colour.z * 255.0f + 0.5f)};
    int count = 0;
    for (int y = area.y; y < area.y + area.height && y < p.height; ++y) {
        for (int x = area.x; x < area.x + area.width && x < p.width; ++x) {
            const std::uint8_t* px = p.at(x, y);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(px[c] - want[c]) > tolerance) {
                    ++count;
                    break;
                }
            }
        }
    }
    return count;
}

vec4 colour_at(const picture& p, int x, int y)
{
    const std::uint8_t* px = p.at(x, y);
    return {px[0] / 255.0f, px[1] / 255.0f, px[2] / 255.0f, 1.0f};
}

std::vector<ink_line> ink_lines(const picture& p, const ivec4& area, const vec4& background, int tolerance)
{
    return ::ink_lines::Find(std::max(area.x, 0), std::max(area.y, 0), std::min(area.x + area.width, p.width),
                             std::min(area.y + area.height, p.height), [&](int x, int y) {
                                 return pixels_unlike(p, {x, y, 1, 1}, background, tolerance) != 0;
                             });
}

namespace {

ink_colour::Rgb rgb_of(const vec4& c)
{
    return ink_colour::FromUnit(c.x, c.y, c.z);
}

ink_colour::Rgb rgb_at(const picture& p, int x, int y)
{
    const std::uint8_t* px = p.at(x, y);
    return {px[0], px[1], px[2]};
}

}  // namespace

std::string ink_mismatch(const picture& p, const ivec4& area, const vec4& background, const std::string& what,
                         const vec4& ink)
{
    const ink_colour::Ink seen = ink_colour::Of(std::max(area.x, 0), std::max(area.y, 0),
                                                std::min(area.x + area.width, p.width),
                                                std::min(area.y + area.height, p.height), rgb_of(background),
                                                [&](int x, int y) { return rgb_at(p, x, y); });
    return ink_colour::Mismatch(what, seen, rgb_of(ink), ink_colour::ink_tolerance);
}

std::string fill_mismatch(const picture& p, const ivec4& area, const std::string& what, const vec4& fill)
{
    const ink_colour::Rgb seen = ink_colour::Fill(std::max(area.x, 0), std::max(area.y, 0),
                                                  std::min(area.x + area.width, p.width),
                                                  std::min(area.y + area.height, p.height),
                                                  [&](int x, int y) { return rgb_at(p, x, y); });
    return ink_colour::Mismatch(what + "'s fill", seen, rgb_of(fill), ink_colour::fill_tolerance);
}

std::string underline_mismatch(const picture& before, const picture& after, const ivec4& area,
                               const vec4& background, const vec4& ink)
{
    if (before.width != after.width || before.height != after.height)
        return "the pictures differ in size";
    return ink_colour::UnderlineMismatch(
        std::max(area.x, 0), std::max(area.y, 0), std::min(area.x + area.width, before.width),
        std::min(area.y + area.height, before.height), rgb_of(background), rgb_of(ink),
        [&](int x, int y) { return rgb_at(before, x, y); }, [&](int x, int y) { return rgb_at(after, x, y); });
}

_vec2<int> measured_line(const std::string& text, const text_style& style)
{
    autorelease_pool pool;
    native_drawer measure({1, 1});
    measure.set_text_font(style.family, style.size, static_cast<font_weight>(style.weight), font_style::normal, false,
                          draw_aliasing::antialiased);
    const _vec2<int> size = measure.calc_text_size(text, {0, 0}, {});
    return {size.x - 1, size.y};
}

::testing::AssertionResult shows_text(const picture& p, const ivec4& area, const vec4& background,
                                      const std::vector<std::string>& lines, const text_style& style)
{
    // The lines with ink, and their places among all lines.
    std::vector<std::size_t> inked;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].empty())
            inked.push_back(i);
    const std::vector<ink_line> seen = ink_lines(p, area, background);
    if (seen.size() != inked.size())
        return ::testing::AssertionFailure() << seen.size() << " lines of ink where " << inked.size()
                                             << " lines of text should be";
    for (std::size_t i = 0; i < inked.size(); ++i) {
        const std::string& text = lines[inked[i]];
        const _vec2<int> size = measured_line(text, style);
        const ink_line& ink = seen[i];
        if (std::abs(ink.Width() - size.x) > 3)
            return ::testing::AssertionFailure() << "\"" << text << "\" is " << ink.Width()
                                                 << " pixels wide on the screen, measured " << size.x;
        // Where the line's advance box starts, and its ink with it: the
        // drawer sets text 1 right of its box. The ink of every caption
        // tested starts there, or a pixel right where centring leaves half
        // a pixel: text set 2 pixels off fails.
        const int start = 1 + (style.align == 1   ? area.x + (area.width - size.x) / 2
                               : style.align == 2 ? area.x + area.width - size.x
                                                  : area.x);
        if (ink.left < start || ink.left > start + 1)
            return ::testing::AssertionFailure() << "\"" << text << "\" starts at " << ink.left << ", not " << start;
        // Lines of one text a line height apart, an empty line included.
        if (i > 0) {
            const int apart = static_cast<int>(inked[i] - inked[0]) * size.y;
            if (std::abs(ink.top - seen[0].top - apart) > 2)
                return ::testing::AssertionFailure() << "\"" << text << "\" is " << ink.top - seen[0].top
                                                     << " pixels below the first line, not " << apart;
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult shows_centred_caption(const picture& p, const ivec4& rect, const vec4& background,
                                                 const std::string& caption, const text_style& style)
{
    text_style centred = style;
    centred.align = 1;
    ::testing::AssertionResult whole = shows_text(p, rect, background, {caption}, centred);
    if (!whole)
        return whole;
    const int line_top = rect.y + (rect.height - measured_line(caption, style).y) / 2;
    const int top = ink_lines(p, rect, background).front().top;
    if (std::abs(top - line_top) > 1)
        return ::testing::AssertionFailure() << "\"" << caption << "\" starts " << top - rect.y
                                             << " pixels below the top of its box, its line box "
                                             << line_top - rect.y;
    return ::testing::AssertionSuccess();
}

}  // namespace qvsdk::ui::cocoa_test
