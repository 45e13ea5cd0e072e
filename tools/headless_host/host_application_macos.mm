#include "host_application.h"

#import <AppKit/AppKit.h>

#include <cstdlib>

#include "qvsdk/utils/macos/autorelease_pool.h"

namespace headless {

void StartHostApplication()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return;
    qvsdk::autorelease_pool pool;
    // GNUstep draws the title bars itself unless told otherwise (-Key value
    // on the command line): the test displays have no window manager.
    [[NSUserDefaults standardUserDefaults]
        registerDefaults:[NSDictionary dictionaryWithObject:@"NO" forKey:@"GSX11HandlesWindowDecorations"]];
    [NSApplication sharedApplication];
}

}  // namespace headless
