#import <AppKit/AppKit.h>

#include "installer_app_delegate.h"

int main(int argc, char** argv)
{
    // The bundle has no main interface file: the delegate is installed here,
    // before launching finishes, and lives as long as the process.
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    [NSApplication sharedApplication];
    [NSApp setDelegate:[[InstallerAppDelegate alloc] init]];
    [pool release];
    return NSApplicationMain(argc, const_cast<const char**>(argv));
}
