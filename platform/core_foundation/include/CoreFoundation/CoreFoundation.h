#pragma once

// Our stand-in for the part of CoreFoundation that the installer uses. Each
// reference is the Foundation object it bridges to: CFURLRef an NSURL,
// CFArrayRef an NSArray.

#include <cstdint>

extern "C" {

typedef const void* CFTypeRef;
typedef const struct __CFURL* CFURLRef;
typedef const struct __CFArray* CFArrayRef;
typedef long CFIndex;
typedef unsigned char Boolean;
typedef std::uint8_t UInt8;

// Releases one reference; a null reference is a programming error, as on macOS.
void CFRelease(CFTypeRef object);

// Writes the URL's file-system path, zero-terminated, into the buffer. False
// when the URL has no file path or the path with its terminator does not fit
// in maxBufLen bytes; the buffer's content is then undefined.
Boolean CFURLGetFileSystemRepresentation(CFURLRef url, Boolean resolveAgainstBase, UInt8* buffer,
                                         CFIndex maxBufLen);

}
