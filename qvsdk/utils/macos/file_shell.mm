#include "../file_system.h"
#include "autorelease_pool.h"

#import <AppKit/AppKit.h>

#include <string>

namespace qvsdk::file_shell {

bool open_link(std::string_view url)
{
    // The text ends at its first NUL; the copy also gives the view its end.
    const std::string text(url);
    autorelease_pool pool;
    @try {
        NSString* link_text = [NSString stringWithUTF8String:text.c_str()];
        NSURL* link = link_text ? [NSURL URLWithString:link_text] : nil;
        return link != nil && [[NSWorkspace sharedWorkspace] openURL:link];
    } @catch (id) {
        // The system raised instead of answering: nothing was opened.
        return false;
    }
}

bool show_in_explorer(const file_path& path, bool)
{
    autorelease_pool pool;
    @try {
        const std::string& text = path.native();
        NSString* entry = [[NSFileManager defaultManager] stringWithFileSystemRepresentation:text.c_str()
                                                                                     length:text.size()];
        return entry != nil && [[NSWorkspace sharedWorkspace] selectFile:entry inFileViewerRootedAtPath:@""];
    } @catch (id) {
        // The system raised instead of answering: nothing was shown.
        return false;
    }
}

}  // namespace qvsdk::file_shell
