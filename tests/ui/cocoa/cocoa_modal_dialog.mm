// The Cocoa test build's dialogs run their real modal loop and describe
// themselves, once shown, in the file named by QV_TEST_DIALOG_REPORT (the
// host captures the standard streams during a command):
//   "dialog title <title>", "dialog message <text>" (line ends as \n),
//   "dialog shown <the part of the text the popup draws>",
//   "dialog window <x> <y> <width> <height>" (the client area on the screen),
//   "dialog button <caption> <x> <y> <width> <height>", then after the loop
//   "dialog result <code>".

#import <AppKit/AppKit.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "modal_dialog.h"
#include "qvsdk/ui/cocoa/cocoa_platform.h"
#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/widgets/generic_button.h"
#include "qvsdk/ui/widgets/message_popup.h"

namespace {

using namespace qvsdk::ui;

void Report(const std::string& what, const std::string& text)
{
    const char* path = std::getenv("QV_TEST_DIALOG_REPORT");
    if (path == nullptr)
        return;
    std::string line = "dialog " + what + " ";
    for (const char c : text)
        line += c == '\n' ? std::string("\\n") : std::string(1, c);
    std::ofstream(path, std::ios::app) << line << "\n";
}

std::string Rect(const qvsdk::ivec4& r)
{
    return std::to_string(r.x) + " " + std::to_string(r.y) + " " + std::to_string(r.width) + " " +
           std::to_string(r.height);
}

void Describe(window& dialog)
{
    Report("title", [[dialog.get_native_window().get_platform().nsWindow title] UTF8String]);
    if (const auto* popup = dynamic_cast<const message_popup*>(&dialog)) {
        Report("message", popup->get_message());
        Report("shown", popup->get_shown_message());
    }
    const qvsdk::ivec4 client = dialog.get_client_rect();
    Report("window", Rect(client));
    for (widget* w : dialog.get_widgets()) {
        if (const auto* button = dynamic_cast<const generic_button*>(w)) {
            const qvsdk::_vec2<int> at = button->get_screen_pos();
            Report("button", button->get_text() + " " +
                                 Rect({at.x, at.y, button->get_rect().width, button->get_rect().height}));
        }
    }
}

}  // namespace

std::int32_t RunModalDialog(window& dialog)
{
    // Described on the loop's first timer tick, when the window is on screen.
    widget& root = dialog.get_root_widget();
    const std::uint32_t id = event_manager::instance().add_event(&root, &dialog, event_type::timer,
                                                                 [&dialog](const event_info& e) {
                                                                     if (e.value == 0x7E57)
                                                                         Describe(dialog);
                                                                 });
    root.add_timer(0x7E57, 300, true);
    const std::int32_t code = dialog.show_modal(false);
    event_manager::instance().remove_event(id);
    Report("result", std::to_string(code));
    return code;
}
