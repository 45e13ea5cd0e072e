#include "host_application.h"

#import <AppKit/AppKit.h>

#include <csignal>
#include <cstdlib>

#include "qvsdk/utils/macos/autorelease_pool.h"

// The host's command line names a plug-in and a script, not documents:
// GNUstep would otherwise try to open them as the application starts and
// wait on its alert that it cannot.
@interface HostApplicationDelegate : NSObject
- (BOOL)application:(NSApplication*)application openFile:(NSString*)file;
- (void)application:(NSApplication*)application openFiles:(NSArray*)files;
- (BOOL)applicationShouldOpenUntitledFile:(NSApplication*)application;
@end

@implementation HostApplicationDelegate
- (BOOL)application:(NSApplication*)application openFile:(NSString*)file
{
    (void)application;
    (void)file;
    return YES;
}
- (void)application:(NSApplication*)application openFiles:(NSArray*)files
{
    (void)files;
    [application replyToOpenOrPrint:NSApplicationDelegateReplySuccess];
}
- (BOOL)applicationShouldOpenUntitledFile:(NSApplication*)application
{
    (void)application;
    return NO;
}
@end

namespace headless {

void StartHostApplication()
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return;
    qvsdk::autorelease_pool pool;
    // GNUstep's display server turns an interrupt or a termination into a
    // request that the application quit, which a host that never runs the
    // application's event loop never acts on: Ctrl-C or a kill would leave
    // the render running. The host keeps what it had for them.
    struct sigaction interrupt = {};
    struct sigaction termination = {};
    sigaction(SIGINT, nullptr, &interrupt);
    sigaction(SIGTERM, nullptr, &termination);
    // GNUstep draws the title bars itself unless told otherwise (-Key value
    // on the command line): the test displays have no window manager.
    [[NSUserDefaults standardUserDefaults]
        registerDefaults:[NSDictionary dictionaryWithObject:@"NO" forKey:@"GSX11HandlesWindowDecorations"]];
    [NSApplication sharedApplication];
    // Kept for the process's life, as the application keeps its delegate.
    static HostApplicationDelegate* delegate = [[HostApplicationDelegate alloc] init];
    [NSApp setDelegate:delegate];
    // As a host's own start does: until then GNUstep hands no key to a
    // plug-in's windows, so Return and Escape would not answer a popup.
    [NSApp finishLaunching];
    sigaction(SIGINT, &interrupt, nullptr);
    sigaction(SIGTERM, &termination, nullptr);
}

}  // namespace headless
