// The clipboard on AppKit: the general pasteboard, declared without owner
// (which empties it), holding the text as the legacy string type.

#include "qvsdk/ui/clipboard.h"

#include "cocoa_platform.h"
#include "qvsdk/utils/macos/autorelease_pool.h"

namespace qvsdk::ui::clipboard {

void set(std::string_view text)
{
    autorelease_pool pool;
    NSPasteboard* board = [NSPasteboard generalPasteboard];
    [board declareTypes:[NSArray arrayWithObject:NSStringPboardType] owner:nil];
    [board setString:cocoa::to_string(text) forType:NSStringPboardType];
}

}  // namespace qvsdk::ui::clipboard
