/*
 * Exercises the CGL calls for choosing a pixel format and for creating, sharing, switching and
 * destroying contexts. One test feeds attribute lists that must be refused; the other takes three
 * contexts through their whole life and uses a texture to show that sharing really joins their
 * objects.
 */
#include <GL/glew.h>
#include <OpenGL/OpenGL.h>
#include <gtest/gtest.h>

namespace {

TEST(CglStandIn, RefusesUnknownAttributesAndProfiles)
{
    // Attribute lists end with a 0 entry. The first list holds an unknown attribute, the second a
    // known one with a value that is not accepted.
    const CGLPixelFormatAttribute unknown[] = {static_cast<CGLPixelFormatAttribute>(4242),
                                               static_cast<CGLPixelFormatAttribute>(0)};
    const CGLPixelFormatAttribute badProfile[] = {kCGLPFAOpenGLProfile,
                                                  static_cast<CGLPixelFormatAttribute>(0x2100),
                                                  static_cast<CGLPixelFormatAttribute>(0)};
    for (const CGLPixelFormatAttribute* attributes : {unknown, badProfile}) {
        CGLPixelFormatObj format = nullptr;
        // Starts at 7 so that the 0 expected below can only come from the call, which must reset
        // the count even when it fails.
        int count = 7;
        EXPECT_EQ(CGLChoosePixelFormat(attributes, &format, &count), kCGLBadAttribute);
        EXPECT_EQ(format, nullptr);
        EXPECT_EQ(count, 0);
    }
}

TEST(CglStandIn, SharingContextsJoinOneShareGroup)
{
    const CGLPixelFormatAttribute attributes[] = {kCGLPFAOpenGLProfile,
                                                  static_cast<CGLPixelFormatAttribute>(0x3200),
                                                  static_cast<CGLPixelFormatAttribute>(0)};
    CGLPixelFormatObj format = nullptr;
    int count = 0;
    ASSERT_EQ(CGLChoosePixelFormat(attributes, &format, &count), kCGLNoError);
    CGLContextObj first = nullptr, second = nullptr, alone = nullptr;
    ASSERT_EQ(CGLCreateContext(format, nullptr, &first), kCGLNoError);
    // The second argument names the context to share with: second joins first's group, while
    // alone, made with null, gets a group of its own.
    ASSERT_EQ(CGLCreateContext(format, first, &second), kCGLNoError);
    ASSERT_EQ(CGLCreateContext(format, nullptr, &alone), kCGLNoError);
    EXPECT_NE(CGLGetShareGroup(first), nullptr);
    EXPECT_EQ(CGLGetShareGroup(first), CGLGetShareGroup(second));
    EXPECT_NE(CGLGetShareGroup(first), CGLGetShareGroup(alone));

    // An object made in one context is seen by its sharer.
    ASSERT_EQ(CGLSetCurrentContext(first), kCGLNoError);
    EXPECT_EQ(CGLGetCurrentContext(), first);
    // GLEW loads its function pointers through the current context, so this has to follow
    // CGLSetCurrentContext and precede the glGenTextures call.
    ASSERT_EQ(glewInit(), static_cast<GLenum>(GLEW_OK));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name; the texture object exists from its first bind, and
    // glIsTexture would deny it before that.
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_EQ(CGLSetCurrentContext(second), kCGLNoError);
    EXPECT_TRUE(glIsTexture(texture));

    // Destroying the current context leaves none current.
    EXPECT_EQ(CGLDestroyContext(second), kCGLNoError);
    EXPECT_EQ(CGLGetCurrentContext(), nullptr);
    // Neither of these two is current any more, so they are destroyed without being switched to
    // first.
    EXPECT_EQ(CGLDestroyContext(first), kCGLNoError);
    EXPECT_EQ(CGLDestroyContext(alone), kCGLNoError);
    EXPECT_EQ(CGLDestroyPixelFormat(format), kCGLNoError);
}

}  // namespace
