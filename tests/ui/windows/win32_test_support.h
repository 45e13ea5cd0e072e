#pragma once

// Support for tests of the Win32 layer under Wine on the test run's X display:
// message pumping until a condition holds, input through xdotool, and
// screenshots read back from the screen and kept as PNG files under the build
// tree.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/ink_colour.h"
#include "tests/support/ink_lines.h"

namespace win32_test {

// Window tests need the X display the test run started; without it they skip.
bool HasDisplay();
// The resolution the run's prefix was set to (run_at_dpi.sh), 96 unless told.
int ExpectedDpi();

// Dispatches the thread's messages until the condition holds or the time runs
// out; returns the condition's last answer.
bool PumpUntil(const std::function<bool()>& condition, unsigned timeoutMilliseconds = 5000);
// Dispatches whatever is pending now.
void PumpPending();

// Runs a shell command line on the X side (xdotool, import) and waits for it.
bool RunOnDisplay(const std::string& command);
// Starts a shell command line on the X side and returns at once, dispatching
// nothing: inside a modal system loop (a menu, a dialog) the input it makes
// is for that loop to read.
bool StartOnDisplay(const std::string& command);
// A shell command line that runs the given one once the window is viewable
// on the X display, and fails without running it when that does not happen
// within the limit.
std::string WhenViewable(HWND window, const std::string& command, int limitSeconds = 20);
// Input at a point of the screen, in pixels, or as key names of xdotool.
void ClickAt(int x, int y);
void MoveTo(int x, int y);
void PressKeys(const std::string& keys);
void TypeText(const std::string& text);

struct Image {
    int width = 0;
    int height = 0;
    // RGBA, rows from the top.
    std::vector<std::uint8_t> rgba;

    std::uint32_t At(int x, int y) const;  // 0xRRGGBB
};

// The client area of a window as the screen shows it.
Image CaptureClient(HWND window);
// An area of the screen, in pixels.
Image CaptureScreen(int left, int top, int width, int height);
// Captures until the picture shows what is awaited (drawing reaches the
// screen a little after the paint) or the time runs out.
Image CaptureWhen(HWND window, const std::function<bool(const Image&)>& ready, unsigned timeoutMilliseconds = 5000);
// Keeps the picture as <build tree>/screenshots/<name>.png; returns the path.
std::string Keep(const Image& image, const std::string& name);

// Pixels within a rectangle whose colour differs from `background` by more
// than `tolerance` in some channel.
int PixelsUnlike(const Image& image, int left, int top, int right, int bottom, std::uint32_t background,
                 int tolerance = 24);
bool Near(std::uint32_t a, std::uint32_t b, int tolerance = 6);
// The smallest rectangle holding every pixel near the colour; empty when
// there is none.
RECT AreaOf(const Image& image, std::uint32_t colour, int tolerance = 6);

// What of the window's outer rectangle lies outside the primary monitor's
// work area, or nothing.
std::string OutsideWorkArea(HWND window);

// Where the client area of a toolkit window lies from the window's outer
// top-left corner, in pixels: inside the frame of a captioned window with a
// system menu.
POINT ClientInset();

// A line of text as the picture shows it, in the picture's pixels.
using InkLine = ::ink_lines::Line;

// The lines of ink within a rectangle, top to bottom; a row without ink ends
// one.
std::vector<InkLine> InkLines(const Image& image, int left, int top, int right, int bottom,
                              std::uint32_t background, int tolerance = 60);

// One line of text expected in a picture, with the width the layer measures
// for it (in pixels, without the unit the drawer adds).
struct ExpectedLine {
    std::string text;
    int width;
};

// How the layer was asked to set a line: its place in the box and its font.
struct TextSetting {
    int align = 0;     // 0 left, 1 centred, 2 right
    int valign = 1;    // 0 top, 1 centred, 2 bottom
    int weight = 400;  // 700 bold
    int inset = 0;     // ink is looked for this far inside the box (a border)
    const wchar_t* family = L"Tahoma";
    float size = 11.0f;
};

// What is wrong with the text a box shows, or nothing: one line of ink, as
// wide as the layer measures it (within a few pixels: the first and last
// glyphs' ink is narrower than their advances), and its ink where
// DirectWrite puts the ink of that line set alone in a box of that size,
// within a pixel on each side. A caption left blank, cut short or moved
// does not pass.
std::string TextMismatch(const Image& image, const RECT& box, std::uint32_t background, const ExpectedLine& line,
                         const TextSetting& setting);

// What is wrong with the colour of the text within a rectangle over its
// background, or nothing: its ink judged as tests/support/ink_colour.h
// judges it.
std::string InkMismatch(const Image& image, const RECT& box, std::uint32_t background, const std::string& what,
                        std::uint32_t ink);
// What is wrong with the colour most of a rectangle shows (a button's fill),
// or nothing.
std::string FillMismatch(const Image& image, const RECT& box, const std::string& what, std::uint32_t fill);
// What is wrong with the underline the pointer adds to the line of text
// within a rectangle, from the pictures before and after, or nothing.
std::string UnderlineMismatch(const Image& before, const Image& after, const RECT& box, std::uint32_t background,
                              std::uint32_t ink);

// The toolkit's colours as the screen shows them.
std::uint32_t Rgb(float r, float g, float b);

}  // namespace win32_test
