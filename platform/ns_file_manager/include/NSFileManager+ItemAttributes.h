#pragma once

// GNUstep 1.28's NSFileManager lacks -setAttributes:ofItemAtPath:error:. This
// declaration is force-included into the Objective-C++ sources of the targets
// that link qv_ns_file_manager, so their code reads as on macOS.

#import <Foundation/NSFileManager.h>

@interface NSFileManager (QvItemAttributes)
- (BOOL)setAttributes:(NSDictionary*)attributes ofItemAtPath:(NSString*)path error:(NSError**)error;
@end
