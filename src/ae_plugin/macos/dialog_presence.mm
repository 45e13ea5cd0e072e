// A macOS host makes its application object before it loads plug-ins; a
// process without one (no display) shows no windows.

#import <AppKit/AppKit.h>

#include "modal_dialog.h"

bool CanShowDialogs()
{
    return NSApp != nil;
}
