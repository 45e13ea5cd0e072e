#pragma once

#import <AppKit/AppKit.h>

// The application's delegate: builds the installer window once launching has
// finished and runs it modally, the loop of the whole installer.
@interface InstallerAppDelegate : NSObject
- (void)applicationDidFinishLaunching:(NSNotification*)notification;
- (BOOL)applicationShouldTerminateAfterLastWindowClosed:(NSApplication*)application;
- (NSApplicationTerminateReply)applicationShouldTerminate:(NSApplication*)application;
@end
