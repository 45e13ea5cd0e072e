// The folder dialog on AppKit: an application-modal open panel choosing
// directories; the owner and the initial folder are not used.

#include "qvsdk/ui/file_browser.h"

#include "cocoa_platform.h"

namespace qvsdk::file_browser {

file_path folder_select_dialog(ui::window*, std::string_view title, const file_path&)
{
    NSOpenPanel* panel = [NSOpenPanel openPanel];
    [panel setCanChooseDirectories:YES];
    [panel setCanCreateDirectories:YES];
    [panel setCanChooseFiles:NO];
    [panel setPrompt:ui::cocoa::to_string(title)];
    if ([panel runModal] != NSOKButton)
        return {};
    NSString* chosen = [[[panel URLs] objectAtIndex:0] path];
    return file_path([chosen UTF8String]);
}

}  // namespace qvsdk::file_browser
