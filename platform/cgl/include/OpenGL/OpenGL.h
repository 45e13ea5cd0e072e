#pragma once

// Stand-in for the part of the macOS CGL interface that the renderer's context
// uses: pixel formats, contexts, the current context and its share group. It is
// implemented over EGL on Mesa's surfaceless platform; a macOS build uses the
// system's own interface instead and drops this folder.

#ifdef __cplusplus
extern "C" {
#endif

typedef struct CglStandInPixelFormat* CGLPixelFormatObj;
typedef struct CglStandInContext* CGLContextObj;
typedef struct CglStandInShareGroup* CGLShareGroupObj;

// Attribute lists carry values such as the profile number in the attribute
// type, so it must hold any int.
#ifdef __cplusplus
#define CGL_STAND_IN_INT_ENUM(name) enum name : int
#else
#define CGL_STAND_IN_INT_ENUM(name) enum name
#endif

typedef enum CGLError {
    kCGLNoError = 0,
    kCGLBadAttribute = 10000,
    kCGLBadPixelFormat = 10002,
    kCGLBadContext = 10004,
    kCGLBadDisplay = 10006,
    kCGLBadMatch = 10009,
    kCGLBadAlloc = 10016
} CGLError;

typedef CGL_STAND_IN_INT_ENUM(CGLPixelFormatAttribute) {
    kCGLPFADoubleBuffer = 5,
    kCGLPFADepthSize = 12,
    kCGLPFAAccelerated = 73,
    kCGLPFAOpenGLProfile = 99
} CGLPixelFormatAttribute;

// Values of kCGLPFAOpenGLProfile. The 3.2 core profile yields the newest core
// profile the system offers.
typedef enum CGLOpenGLProfile {
    kCGLOGLPVersion_Legacy = 0x1000,
    kCGLOGLPVersion_3_2_Core = 0x3200,
    kCGLOGLPVersion_GL4_Core = 0x4100
} CGLOpenGLProfile;

// The list ends with 0. Double buffer and accelerated take no value; depth size
// and profile take one.
CGLError CGLChoosePixelFormat(const CGLPixelFormatAttribute* attributes, CGLPixelFormatObj* format,
                              int* formatCount);
CGLError CGLDestroyPixelFormat(CGLPixelFormatObj format);

// A context created with `share` joins its share group; otherwise it starts one.
CGLError CGLCreateContext(CGLPixelFormatObj format, CGLContextObj share, CGLContextObj* context);
// A context that is current on the calling thread is made not current first.
CGLError CGLDestroyContext(CGLContextObj context);

// Null makes no context current on the calling thread.
CGLError CGLSetCurrentContext(CGLContextObj context);
CGLContextObj CGLGetCurrentContext(void);
CGLShareGroupObj CGLGetShareGroup(CGLContextObj context);

#ifdef __cplusplus
}
#endif
