/*
 * Works a window under Wine from outside and reads back what it shows. Pointer and keyboard input
 * goes out as shell commands to the X display, and pictures come back as copies of the screen's
 * pixels. Waits built on PumpUntil keep dispatching this thread's messages, so its own windows can
 * paint and answer meanwhile. A test usually sends input, takes a picture once it meets a
 * condition, then hands it to a check for text position, ink colour, fill or underline. Those
 * checks return an empty string on a match and otherwise a sentence saying what differs.
 */
#include "win32_test_support.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <dwrite.h>

#include "png_writer.h"

namespace win32_test {

bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// The result falls back to 96, the unscaled Windows value, when the variable is unset or empty.
// Text that is not a number gives 0, from atoi.
int ExpectedDpi()
{
    const char* dpi = std::getenv("QV_EXPECTED_DPI");
    return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

// The null window takes in messages for any window of the calling thread, but not those of other
// threads or processes.
void PumpPending()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// The condition is tested after each round of messages, so at least once even with a timeout of 0,
// and once more at the deadline. It may therefore run many times and has to bear repeating.
bool PumpUntil(const std::function<bool()>& condition, unsigned timeoutMilliseconds)
{
    const ULONGLONG end = GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        PumpPending();
        if (condition())
            return true;
        const ULONGLONG now = GetTickCount64();
        if (now >= end)
            return condition();
        // Sleeps until a message arrives, but for 20 ms at most, because some conditions change
        // without one, such as a file appearing. With 5 ms left it sleeps only 5.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, 20)),
                                  QS_ALLINPUT);
    }
}

// Wine starts a Unix program for a Unix path but gives no handle to wait on:
// the command leaves a mark file when done, and the messages keep flowing
// while it runs (the program may need the window to answer).
bool RunOnDisplay(const std::string& command)
{
    // With the process id this gives each call its own mark: the third call in process 40 waits
    // for a name ending in qv_display_40_3. A command that outlives its wait then cannot end the
    // wait of a later call.
    static int serial = 0;
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string mark = std::string(folder) + "qv_display_" + std::to_string(GetCurrentProcessId()) + "_" +
                             std::to_string(++serial);
    // A mark left by an earlier process with the same id would end the wait at once.
    DeleteFileA(mark.c_str());
    // The Unix side sees the mark through the drive mapping of the temporary folder.
    char unixMark[4096] = {};
    {
        using to_unix = char*(CDECL*)(const WCHAR*);
        // This export exists only in Wine's kernel32; without it the lookup gives null and the
        // command is never started.
        const auto convert = reinterpret_cast<to_unix>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
        std::wstring wide(mark.begin(), mark.end());
        if (convert == nullptr)
            return false;
        char* converted = convert(wide.c_str());
        if (converted == nullptr)
            return false;
        // Wine allocates the converted path on the process heap and leaves it to the caller to
        // free, so it is copied out first.
        lstrcpynA(unixMark, converted, sizeof unixMark);
        HeapFree(GetProcessHeap(), 0, converted);
    }
    // The semicolon makes the mark whatever the command's exit status, so true means finished, not
    // succeeded. A command that itself calls exit, as the text from WhenViewable can, ends the
    // shell before the touch, and the wait runs its full time and returns false. The path is in
    // single quotes because StartOnDisplay puts the whole line in double ones.
    if (!StartOnDisplay(command + "; touch '" + unixMark + "'"))
        return false;
    const bool done = PumpUntil([&] { return GetFileAttributesA(mark.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
    DeleteFileA(mark.c_str());
    return done;
}

// Returns as soon as the shell is started, without waiting for it. The command goes inside double
// quotes, so it must contain none of its own.
bool StartOnDisplay(const std::string& command)
{
    std::string line = "Z:\\bin\\sh -c \"" + command + "\"";
    // CreateProcessW may write into its command line, so it gets a buffer of its own that can be
    // changed.
    std::wstring wideLine(line.begin(), line.end());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, wideLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    if (process.hProcess)
        CloseHandle(process.hProcess);
    if (process.hThread)
        CloseHandle(process.hThread);
    return true;
}

// Only builds the text of a command; nothing runs until it is passed on. With a limit of 5 the
// shell asks xwininfo about every 0.05 seconds whether the window is viewable, runs the command
// once it is, and exits with 1 after five seconds.
std::string WhenViewable(HWND window, const std::string& command, int limitSeconds)
{
    // Wine keeps the X window of each of its windows as a property.
    const auto id = reinterpret_cast<std::uintptr_t>(GetPropW(window, L"__wine_x11_whole_window"));
    // Without an X window there is nothing to wait for, so the text fails at once and leaves the
    // command out.
    if (id == 0)
        return "exit 1";
    return "end=$(($(date +%s) + " + std::to_string(limitSeconds) + ")); until xwininfo -id " + std::to_string(id) +
           " 2>/dev/null | grep -q IsViewable; do [ $(date +%s) -lt $end ] || exit 1; sleep 0.05; done; " + command;
}

// Takes screen coordinates, so client positions need ClientToScreen first. It returns when xdotool
// has ended; the window's reaction has to be waited for separately, for example with CaptureWhen.
void MoveTo(int x, int y)
{
    RunOnDisplay("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
}

// The pause between move and press gives the window time to take in the pointer's arrival before
// the button goes down.
void ClickAt(int x, int y)
{
    RunOnDisplay("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
}

void PressKeys(const std::string& keys)
{
    RunOnDisplay("xdotool key " + keys);
}

// Single quotes keep the shell from changing spaces or dollar signs; the text itself must hold no
// quotes of either kind.
void TypeText(const std::string& text)
{
    RunOnDisplay("xdotool type '" + text + "'");
}

// Packs the pixel as 0xRRGGBB and drops alpha. The position is not checked, so callers keep it
// inside the picture. In a picture 160 wide, (2, 2) starts at byte (2 * 160 + 2) * 4 = 1288.
std::uint32_t Image::At(int x, int y) const
{
    const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4;
    return (std::uint32_t{rgba[i]} << 16) | (std::uint32_t{rgba[i + 1]} << 8) | rgba[i + 2];
}

// The pixels come from the screen and not from the window, so anything lying over the client area
// is in the picture too.
Image CaptureClient(HWND window)
{
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    return CaptureScreen(origin.x, origin.y, client.right - client.left, client.bottom - client.top);
}

Image CaptureScreen(int left, int top, int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    // An empty area returns with its size set but no pixels, so At must not be called on it.
    if (image.width <= 0 || image.height <= 0)
        return image;
    const POINT origin{left, top};

    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = image.width;
    // A negative height makes the rows run from the top down, the order in which At counts them.
    info.bmiHeader.biHeight = -image.height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows have no padding, so the copy below can run through the bitmap in
    // one loop.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, section);
    BitBlt(memory, 0, 0, image.width, image.height, screen, origin.x, origin.y, SRCCOPY);
    // GDI may batch its drawing; the copy must be finished before the bits are read directly.
    GdiFlush();
    image.rgba.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4);
    const auto* bgra = static_cast<const std::uint8_t*>(bits);
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        // The bitmap holds blue, green, red, so the outer two change places. The fourth byte
        // carries no alpha from the screen and is set opaque.
        image.rgba[i] = bgra[i + 2];
        image.rgba[i + 1] = bgra[i + 1];
        image.rgba[i + 2] = bgra[i];
        image.rgba[i + 3] = 255;
    }
    // The bitmap has to leave the device context before it can be deleted, and its bits go with
    // it, which is why the pixels were copied out first.
    SelectObject(memory, previous);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

// On a timeout the last picture is returned all the same, so the caller's checks report on what
// was really there. The width test keeps the condition from reading pixels of a window with no
// client width.
Image CaptureWhen(HWND window, const std::function<bool(const Image&)>& ready, unsigned timeoutMilliseconds)
{
    Image image;
    PumpUntil(
        [&] {
            image = CaptureClient(window);
            return image.width > 0 && ready(image);
        },
        timeoutMilliseconds);
    return image;
}

std::string Keep(const Image& image, const std::string& name)
{
    const std::string folder = QV_SCREENSHOT_DIR;
    CreateDirectoryA(folder.c_str(), nullptr);
    const std::string path = folder + "/" + name + ".png";
    const std::vector<std::uint8_t> png = encode_png(image.width, image.height, image.rgba);
    // The stream is a temporary, so the file is closed when this statement ends. A picture kept
    // earlier under the same name is replaced.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    return path;
}

// Right and bottom are exclusive and the box is cut to the picture, so one lying wholly outside
// counts 0.
int PixelsUnlike(const Image& image, int left, int top, int right, int bottom, std::uint32_t background,
                 int tolerance)
{
    int count = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, image.width); ++x) {
            if (!Near(image.At(x, y), background, tolerance))
                ++count;
        }
    }
    return count;
}

RECT AreaOf(const Image& image, std::uint32_t colour, int tolerance)
{
    // Starts inside out so that the first matching pixel sets all four sides. Right and bottom are
    // exclusive: matches at (10, 5) and (14, 7) alone give 10, 5, 15, 8. Without a match right
    // stays 0 and the result is the empty rectangle.
    RECT area{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            if (!Near(image.At(x, y), colour, tolerance))
                continue;
            area.left = std::min<LONG>(area.left, x);
            area.top = std::min<LONG>(area.top, y);
            area.right = std::max<LONG>(area.right, x + 1);
            area.bottom = std::max<LONG>(area.bottom, y + 1);
        }
    }
    return area.right > area.left ? area : RECT{0, 0, 0, 0};
}

// Empty when the window lies within the primary monitor's work area, touching edges included;
// otherwise both rectangles in words for the failure message.
std::string OutsideWorkArea(HWND window)
{
    RECT work{};
    RECT outer{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0) || !GetWindowRect(window, &outer))
        return "no work area or no window";
    if (outer.left >= work.left && outer.top >= work.top && outer.right <= work.right && outer.bottom <= work.bottom)
        return "";
    const auto text = [](const RECT& r) {
        return std::to_string(r.left) + ", " + std::to_string(r.top) + " to " + std::to_string(r.right) + ", " +
               std::to_string(r.bottom);
    };
    return "the window from " + text(outer) + ", the work area from " + text(work);
}

POINT ClientInset()
{
    // Growing an empty client area at the origin puts the frame's corner at negative coordinates;
    // turned round, they are the distance from the window's corner to its client area. A frame
    // from -3, -22 gives 3, 22. It holds for windows of this style without a menu.
    RECT frame{0, 0, 0, 0};
    AdjustWindowRectEx(&frame, WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, FALSE, 0);
    return {-frame.left, -frame.top};
}

std::vector<InkLine> InkLines(const Image& image, int left, int top, int right, int bottom,
                              std::uint32_t background, int tolerance)
{
    // The box is cut to the picture here because the callback reads through At, which checks
    // nothing.
    return ink_lines::Find(std::max(left, 0), std::max(top, 0), std::min(right, image.width),
                           std::min(bottom, image.height),
                           [&](int x, int y) { return !Near(image.At(x, y), background, tolerance); });
}

namespace {

// Lets the COM objects below be released on each early return as well, in the reverse order of
// their making.
struct ReleaseCom {
    void operator()(IUnknown* object) const
    {
        if (object != nullptr)
            object->Release();
    }
};
template <typename T>
using ComHolder = std::unique_ptr<T, ReleaseCom>;

std::wstring Wide(const std::string& utf8)
{
    // The first call only asks for the length. As the size is passed, no terminator is counted;
    // the two bytes C2 A9 become one unit, and an empty text stays empty.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

// Where DirectWrite puts the ink of a line set alone in a box of that size,
// from the box's top left corner; false when it cannot tell.
bool InkOfLine(const std::string& text, const TextSetting& setting, float width, float height, float& left,
               float& top, float& right, float& bottom)
{
    IDWriteFactory* raw = nullptr;
    if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                   reinterpret_cast<IUnknown**>(&raw))))
        return false;
    const ComHolder<IDWriteFactory> factory(raw);
    IDWriteTextFormat* rawFormat = nullptr;
    if (FAILED(factory->CreateTextFormat(setting.family, nullptr, static_cast<DWRITE_FONT_WEIGHT>(setting.weight),
                                         DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, setting.size, L"",
                                         &rawFormat)))
        return false;
    const ComHolder<IDWriteTextFormat> format(rawFormat);
    // 1 centres, 2 sets against the far side and any other value against the near side; the
    // vertical setting below is coded the same way.
    format->SetTextAlignment(setting.align == 1   ? DWRITE_TEXT_ALIGNMENT_CENTER
                             : setting.align == 2 ? DWRITE_TEXT_ALIGNMENT_TRAILING
                                                  : DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(setting.valign == 1   ? DWRITE_PARAGRAPH_ALIGNMENT_CENTER
                                  : setting.valign == 2 ? DWRITE_PARAGRAPH_ALIGNMENT_FAR
                                                        : DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    const std::wstring wide = Wide(text);
    IDWriteTextLayout* rawLayout = nullptr;
    if (FAILED(factory->CreateTextLayout(wide.c_str(), static_cast<UINT32>(wide.size()), format.get(), width, height,
                                         &rawLayout)))
        return false;
    const ComHolder<IDWriteTextLayout> layout(rawLayout);
    DWRITE_OVERHANG_METRICS overhang{};
    if (FAILED(layout->GetOverhangMetrics(&overhang)))
        return false;
    // Overhangs tell how far ink reaches past each side of the box, negative when it stays inside.
    // In a box 160 wide, -20 on the left and -22 on the right put the ink from 20 to 138.
    left = -overhang.left;
    top = -overhang.top;
    right = width + overhang.right;
    bottom = height + overhang.bottom;
    return true;
}

}  // namespace

// Three checks in turn, the first failure being reported: exactly one line of ink, a width within
// 3 pixels of the measured one, and each edge within 1 pixel of where DirectWrite puts it. The
// inset narrows only the search, which keeps a button's border from counting as ink; the expected
// place is still worked out from the whole box.
std::string TextMismatch(const Image& image, const RECT& box, std::uint32_t background, const ExpectedLine& line,
                         const TextSetting& setting)
{
    const int inset = setting.inset;
    const std::vector<InkLine> seen =
        InkLines(image, box.left + inset, box.top + inset, box.right - inset, box.bottom - inset, background);
    if (seen.size() != 1)
        return std::to_string(seen.size()) + " lines of ink where \"" + line.text + "\" should be";
    const InkLine& ink = seen.front();
    if (std::abs(ink.Width() - line.width) > 3)
        return "\"" + line.text + "\" is " + std::to_string(ink.Width()) + " pixels wide, measured " +
               std::to_string(line.width);
    float left = 0, top = 0, right = 0, bottom = 0;
    if (!InkOfLine(line.text, setting, static_cast<float>(box.right - box.left),
                   static_cast<float>(box.bottom - box.top), left, top, right, bottom))
        return "DirectWrite cannot set \"" + line.text + "\"";
    // Ink covering part of a pixel shows in it.
    const int expected[4] = {box.left + static_cast<int>(std::floor(left)), box.top + static_cast<int>(std::floor(top)),
                             box.left + static_cast<int>(std::ceil(right)) - 1,
                             box.top + static_cast<int>(std::ceil(bottom)) - 1};
    // Right and bottom are compared as the last inked pixel, not the one after it: ink expected
    // from 20.3 to 138.6 fills columns 20 to 138.
    const int found[4] = {ink.left, ink.top, ink.right, ink.bottom};
    static const char* const sides[4] = {"left", "top", "right", "bottom"};
    std::string wrong;
    // Goes through all four sides before answering, so a shifted line reads like "left 24 not 20,
    // right 142 not 138".
    for (int i = 0; i < 4; ++i) {
        if (std::abs(found[i] - expected[i]) > 1)
            wrong += std::string(wrong.empty() ? "" : ", ") + sides[i] + " " + std::to_string(found[i]) + " not " +
                     std::to_string(expected[i]);
    }
    return wrong.empty() ? "" : "\"" + line.text + "\": ink " + wrong;
}

namespace {

// The rectangle cut to the picture.
RECT Within(const Image& image, const RECT& box)
{
    // A box wholly outside comes out with its sides crossed, such as left 170 and right 160, and
    // so covers no pixel.
    return {std::max<LONG>(box.left, 0), std::max<LONG>(box.top, 0), std::min<LONG>(box.right, image.width),
            std::min<LONG>(box.bottom, image.height)};
}

ink_colour::Rgb RgbAt(const Image& image, int x, int y)
{
    return ink_colour::FromPacked(image.At(x, y));
}

}  // namespace

// Judges only the colour of the ink against the background, not its place, which is why tests pair
// it with TextMismatch.
std::string InkMismatch(const Image& image, const RECT& box, std::uint32_t background, const std::string& what,
                        std::uint32_t ink)
{
    const RECT r = Within(image, box);
    const ink_colour::Ink seen = ink_colour::Of(r.left, r.top, r.right, r.bottom, ink_colour::FromPacked(background),
                                                [&](int x, int y) { return RgbAt(image, x, y); });
    return ink_colour::Mismatch(what, seen, ink_colour::FromPacked(ink), ink_colour::ink_tolerance);
}

std::string FillMismatch(const Image& image, const RECT& box, const std::string& what, std::uint32_t fill)
{
    const RECT r = Within(image, box);
    const ink_colour::Rgb seen =
        ink_colour::Fill(r.left, r.top, r.right, r.bottom, [&](int x, int y) { return RgbAt(image, x, y); });
    // The suffix tells this message from that of InkMismatch when both are given the same name,
    // such as "OK".
    return ink_colour::Mismatch(what + "'s fill", seen, ink_colour::FromPacked(fill), ink_colour::fill_tolerance);
}

std::string UnderlineMismatch(const Image& before, const Image& after, const RECT& box, std::uint32_t background,
                              std::uint32_t ink)
{
    // The box is cut to the first picture only and then used to read both, so their sizes must
    // agree.
    if (before.width != after.width || before.height != after.height)
        return "the pictures differ in size";
    const RECT r = Within(before, box);
    return ink_colour::UnderlineMismatch(
        r.left, r.top, r.right, r.bottom, ink_colour::FromPacked(background), ink_colour::FromPacked(ink),
        [&](int x, int y) { return RgbAt(before, x, y); }, [&](int x, int y) { return RgbAt(after, x, y); });
}

// Compares blue, green and red separately and ignores the bits above them. A difference equal to
// the tolerance still passes: with 12, greens of 140 and 128 are near, 140 and 127 are not.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
            return false;
    }
    return true;
}

// Takes channels from 0 to 1 and rounds to the nearest step: 0.137 * 255 is 34.9, so three of them
// give 0x232323. A value outside that range would spill into the neighbouring channels.
std::uint32_t Rgb(float r, float g, float b)
{
    const auto channel = [](float v) { return static_cast<std::uint32_t>(std::lround(v * 255.0f)); };
    return (channel(r) << 16) | (channel(g) << 8) | channel(b);
}

}  // namespace win32_test
