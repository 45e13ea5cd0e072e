#include "NSFileManager+ItemAttributes.h"

#import <Foundation/Foundation.h>

// Referenced by the link option of the library, so that the linker takes this
// object, and with it the category, from the archive.
extern "C" void qv_ns_file_manager_anchor() {}

@implementation NSFileManager (QvItemAttributes)

- (BOOL)setAttributes:(NSDictionary*)attributes ofItemAtPath:(NSString*)path error:(NSError**)error
{
    if ([self changeFileAttributes:attributes atPath:path])
        return YES;
    if (error)
        *error = [NSError errorWithDomain:NSCocoaErrorDomain code:NSFileWriteUnknownError userInfo:nil];
    return NO;
}

@end
