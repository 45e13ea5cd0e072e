#include <GL/glew.h>

#include <dlfcn.h>

// This system's GLEW is built for GLX. Under EGL its glewInit loads every OpenGL
// entry point and extension flag and then fails only on the missing GLX display,
// which no EGL context needs. The renderer reaches GLEW through this definition,
// which the link puts ahead of the library's own.
extern "C" GLenum GLEWAPIENTRY glewInit(void)
{
    using init_function = GLenum(GLEWAPIENTRY*)(void);
    static const auto libraryInit = reinterpret_cast<init_function>(dlsym(RTLD_NEXT, "glewInit"));
    if (!libraryInit)
        return GLEW_ERROR_NO_GL_VERSION;
    const GLenum result = libraryInit();
    return result == GLEW_ERROR_NO_GLX_DISPLAY ? GLEW_OK : result;
}
