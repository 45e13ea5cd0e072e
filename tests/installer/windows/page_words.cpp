/*
 * Recognises text in a screenshot by drawing the same text itself and comparing bright pixels.
 * drawn_words paints the words in a window of its own with the installer's theme, waits for the
 * picture to settle and returns a mask of ink; shows then looks for that mask near an expected
 * place in another picture. Both sides decide with is_ink, so a change of its threshold affects
 * them alike. The mask is never scaled, so both pictures must have the same pixels per unit.
 */
#include "page_words.h"

#include <algorithm>

#include "installer/installed_checkbox.h"
#include "installer/installer_theme.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/widgets/text_label.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"

namespace installer::testing {

namespace {

using namespace qvsdk::ui;

// Text on the installer's dark pages: brighter than anything of the
// background pictures.
bool is_ink(std::uint32_t colour)
{
    // One channel above 0x70 (112) is enough. The green title colour needs this: its green is
    // about 185 while its red is only about 29.
    return ((colour >> 16) & 0xff) > 0x70 || ((colour >> 8) & 0xff) > 0x70 || (colour & 0xff) > 0x70;
}

// Links the label's keys to those of the wanted look; anything but title gets the intro look.
// Result lines do not come through here, as they are drawn by another widget.
void style(text_label& label, label_look look)
{
    theme& t = label.get_theme();
    if (look == label_look::title) {
        t.link("label_font_size", "title_font_size");
        t.link("label_font_weight", "title_font_weight");
        t.link("label_font_color", "title_font_color");
        t.link("label_font_name", "title_font_name");
    } else {
        t.link("label_text_valign", "label_intro_text_valign");
        t.link("label_font_size", "intro_font_size");
        t.link("label_font_name", "intro_font_name");
        t.link("label_font_color", "intro_font_color");
    }
}

}  // namespace

// Takes the width in toolkit units but returns width, height and ink in pixels, the ink row by
// row. It replaces the shared theme::plugin_map and leaves it filled.
words drawn_words(const std::string& text, label_look look, int width_units)
{
    theme::plugin_map = BuildInstallerTheme();
    window w;
    w.create("Words", {0, 0, width_units + 20, 120}, 0);
    generic_panel back;
    back.create(w.get_root_widget(), {0, 0, width_units + 20, 120});
    back.set_background({0.0f, 0.0f, 0.0f, 1.0f});
    text_label label;
    InstalledCheckbox line;
    if (look == label_look::result_line) {
        // As the installing page makes its lines.
        line.create(back, {10, 10, width_units, 20});
        line.set_background({0.0f, 0.0f, 0.0f, 0.0f});
        line.set_type(check_box_type::box_caption_left, 10);
        line.set_text(text);
        // The area measured below spans the whole line, so the unselected mark is part of the mask
        // along with the text.
        line.set_selected(false);
    } else {
        style(label, look);
        label.create(back, {10, 10, width_units, 60});
        label.set_background({0.0f, 0.0f, 0.0f, 1.0f});
        label.set_text(text, false, true);
    }
    w.show(true);

    // Relative to the panel, which sits at (0, 0) of the window, so these are window coordinates
    // as well.
    const qvsdk::ivec4 area = look == label_look::result_line ? line.get_rect() : label.get_rect();
    const HWND handle = w.get_native_window().get_platform().handle();
    RECT client{};
    GetClientRect(handle, &client);
    // Pixels per unit, as a double to keep fractions. With 300 units asked for and a client 480
    // wide, 480 / 320 = 1.5, so x0 is 15 and the mask is 450 wide.
    const double scale = client.right / static_cast<double>(width_units + 20);
    const int x0 = static_cast<int>(area.x * scale);
    const int y0 = static_cast<int>(area.y * scale);
    words drawn{text, static_cast<int>(area.width * scale), static_cast<int>(area.height * scale), {}};
    const auto count_ink = [&](const win32_test::Image& i) {
        int n = 0;
        for (int y = y0; y < y0 + drawn.height && y < i.height; ++y)
            for (int x = x0; x < x0 + drawn.width && x < i.width; ++x)
                n += is_ink(i.At(x, y)) ? 1 : 0;
        return n;
    };
    // Drawn once the text is there and the picture has stopped changing.
    int previous = -1;
    // Settled means two successive pictures with the same count of ink above zero: counts of 0, 0,
    // 812, 812 end at the fourth. The test for n > 0 keeps a still blank window from passing.
    const win32_test::Image shot = win32_test::CaptureWhen(handle, [&](const win32_test::Image& i) {
        const int n = count_ink(i);
        const bool settled = n > 0 && n == previous;
        previous = n;
        return settled;
    });
    // Starts out without ink, so pixels beyond the edge of the capture stay false.
    drawn.ink.assign(static_cast<std::size_t>(drawn.width * drawn.height), false);
    for (int y = 0; y < drawn.height && y0 + y < shot.height; ++y)
        for (int x = 0; x < drawn.width && x0 + x < shot.width; ++x)
            drawn.ink[static_cast<std::size_t>(y * drawn.width + x)] = is_ink(shot.At(x0 + x, y0 + y));
    return drawn;
}

// Tries the mask at columns left - 3 to left + 3 and at rows top to bottom, both ends included,
// and returns true at the first place that fits.
bool shows(const win32_test::Image& picture, const words& expected, int left, int top, int bottom)
{
    std::vector<std::pair<int, int>> ink;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (expected.ink[static_cast<std::size_t>(y * expected.width + x)])
                ink.emplace_back(x, y);
    // A mask without ink would fit any dark area, since zero hits would satisfy both limits below.
    if (ink.empty())
        return false;
    const int total = static_cast<int>(ink.size());
    for (int dy = top; dy <= bottom; ++dy) {
        for (int dx = left - 3; dx <= left + 3; ++dx) {
            // Skips places where the mask would stick out of the picture, which keeps the reads
            // below within it.
            if (dx < 0 || dy < 0 || dx + expected.width > picture.width || dy + expected.height > picture.height)
                continue;
            int hits = 0;
            for (const auto& [x, y] : ink)
                hits += is_ink(picture.At(dx + x, dy + y)) ? 1 : 0;
            // Nine tenths of the ink must be there, in whole numbers: 90 of 100, or 13 of 15.
            if (hits < total * 9 / 10)
                continue;
            // Counts ink where the mask has none. Without this a plain bright area would match any
            // text, as it covers all of the ink.
            int others = 0;
            for (int y = 0; y < expected.height; ++y)
                for (int x = 0; x < expected.width; ++x)
                    others += !expected.ink[static_cast<std::size_t>(y * expected.width + x)] &&
                                      is_ink(picture.At(dx + x, dy + y))
                                  ? 1
                                  : 0;
            // With 100 ink pixels up to 10 strays are allowed; with fewer than 10, none.
            if (others <= total / 10)
                return true;
        }
    }
    return false;
}

}  // namespace installer::testing
