#include "installer_app_delegate.h"

#include <exception>
#include <string>

#include "installer_ui.h"

namespace {

// The installer runs to its end here; what it could not survive is shown
// before the application quits.
void run_installer()
{
    std::string failure;
    try {
        InstallerUI installer;
        installer.Run();
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (!failure.empty()) {
        NSRunAlertPanel(@"QV Pelorin Installer", @"The installer could not continue:\n\n%@", @"Quit", nil, nil,
                        [NSString stringWithUTF8String:failure.c_str()]);
    }
}

}  // namespace

@implementation InstallerAppDelegate

- (void)applicationDidFinishLaunching:(NSNotification*)notification
{
    (void)notification;
    run_installer();
    // The installer's window is gone: the application ends with it.
    [NSApp terminate:self];
}

- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)application
{
    (void)application;
    return YES;
}

- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)application
{
    (void)application;
    return NSTerminateNow;
}

@end
