#include <CoreFoundation/CoreFoundation.h>

#import <Foundation/Foundation.h>

#include <cstring>

extern "C" {

void CFRelease(CFTypeRef object)
{
    [(id)object release];
}

Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen)
{
    NSAutoreleasePool* pool = [[NSAutoreleasePool alloc] init];
    Boolean written = false;
    @try {
        NSURL* file = (NSURL*)url;
        if (resolveAgainstBase)
            file = [file absoluteURL];
        if ([file isFileURL] && maxBufLen > 0) {
            const char* path = [[file path] fileSystemRepresentation];
            const std::size_t length = std::strlen(path);
            if (length < static_cast<std::size_t>(maxBufLen)) {
                std::memcpy(buffer, path, length + 1);
                written = true;
            }
        }
    } @catch (id) {
        written = false;
    }
    [pool release];
    return written;
}

}
