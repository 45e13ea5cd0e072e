// The test build's dialogs meet a scripted user: the steps named by
// QV_TEST_DIALOG (comma-separated) are played as input in the modal loop, and
// what the dialog showed and how it ended go to the standard error stream,
// where the headless host finds them:
//   "dialog title <title>", "dialog owner <system window the owner wraps>"
//   (where it wraps one), "dialog message <text>", "dialog label <text>",
//   "dialog button <caption>", then "dialog result <code>" (with " by itself"
//   when the steps ran out and the loop ended without the dialog).
// Steps: "ok" clicks the button captioned OK, "escape" and "return" press
// those keys, "labels" clicks each label in turn. Line ends in texts are
// written as \n; the report starts on a line of its own.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "headless/headless.h"
#include "modal_dialog.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/message_popup.h"
#include "qvsdk/ui/widgets/text_label.h"

namespace {

using namespace qvsdk::ui;

void Report(const std::string& what, const std::string& text)
{
    std::string line = "dialog " + what + " ";
    for (const char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

void Describe(window& dialog)
{
    // What the plug-in wrote before may not end its line (the start-up banner).
    std::fputc('\n', stderr);
    Report("title", headless::platform_of(dialog).title);
    // The system window the dialog's owner stands for, where it stands for one.
    if (window* owner = dialog.get_parent_window()) {
        if (void* wrapped = headless::platform_of(*owner).wrapped) {
            char text[32];
            std::snprintf(text, sizeof text, "%p", wrapped);
            Report("owner", text);
        }
    }
    if (const auto* popup = dynamic_cast<const message_popup*>(&dialog))
        Report("message", popup->get_message());
    for (widget* w : dialog.get_widgets()) {
        if (const auto* label = dynamic_cast<const text_label*>(w))
            Report("label", label->get_text());
        else if (const auto* button = dynamic_cast<const generic_button*>(w))
            Report("button", button->get_text());
    }
}

void Click(window& dialog, const widget& target)
{
    const qvsdk::_vec2<int> corner = target.calc_absolute_pos();
    const qvsdk::ivec4& r = target.get_rect();
    headless::set_pointer(dialog, {corner.x + r.width / 2, corner.y + r.height / 2});
    dialog.process_event(event_type::mouse_move, 0);
    dialog.process_event(event_type::mouse_down, 0);
    dialog.process_event(event_type::mouse_up, 0);
}

void Play(window& dialog, const std::string& step)
{
    if (step == "escape" || step == "return") {
        dialog.process_event(event_type::key_down, step == "escape" ? 27 : 13);
        return;
    }
    for (widget* w : std::vector<widget*>(dialog.get_widgets())) {
        const auto* button = dynamic_cast<const generic_button*>(w);
        if (step == "ok" && button != nullptr && button->get_text() == "OK") {
            Click(dialog, *w);
            return;
        }
        if (step == "labels" && dynamic_cast<const text_label*>(w) != nullptr)
            Click(dialog, *w);
    }
}

}  // namespace

std::int32_t RunModalDialog(window& dialog)
{
    Describe(dialog);
    auto& platform = headless::platform_of(dialog);
    const char* steps = std::getenv("QV_TEST_DIALOG");
    std::istringstream list(steps != nullptr ? steps : "");
    for (std::string step; std::getline(list, step, ',');)
        platform.modal_script.push_back([&dialog, step] { Play(dialog, step); });

    const std::int32_t code = dialog.show_modal(false);
    Report("result", std::to_string(code) + (platform.script_ran_out ? " by itself" : ""));
    return code;
}

bool CanShowDialogs()
{
    return true;
}
