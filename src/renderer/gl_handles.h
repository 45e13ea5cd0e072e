/*
 * Gives each kind of OpenGL object a traits type with the value that means "nothing owned" and the
 * call that deletes a name, and binds each to unique_handle so the aliases below can own such
 * names.
 */
#pragma once

#include <GL/glew.h>

#include "src/renderer/unique_handle.h"

// Owners of OpenGL object names; each deletes its name in the context current on
// the calling thread, which for every renderer object is the render thread's.

struct gl_program_traits {
    static GLuint empty() { return 0; }
    // A program still in use by a context is only marked here and goes once it is no longer
    // current.
    static void release(GLuint name) { glDeleteProgram(name); }
};
struct gl_shader_traits {
    static GLuint empty() { return 0; }
    // OpenGL defers the deletion of a shader still attached to a program until it is detached.
    static void release(GLuint name) { glDeleteShader(name); }
};
struct gl_buffer_traits {
    static GLuint empty() { return 0; }
    // The call takes an array, so the name is passed as an array of one.
    static void release(GLuint name) { glDeleteBuffers(1, &name); }
};
struct gl_texture_traits {
    static GLuint empty() { return 0; }
    static void release(GLuint name) { glDeleteTextures(1, &name); }
};
struct gl_framebuffer_traits {
    static GLuint empty() { return 0; }
    static void release(GLuint name) { glDeleteFramebuffers(1, &name); }
};
struct gl_vertex_array_traits {
    static GLuint empty() { return 0; }
    static void release(GLuint name) { glDeleteVertexArrays(1, &name); }
};

using GlProgramHandle = unique_handle<GLuint, gl_program_traits>;
using GlShaderHandle = unique_handle<GLuint, gl_shader_traits>;
using GlBufferHandle = unique_handle<GLuint, gl_buffer_traits>;
using GlTextureHandle = unique_handle<GLuint, gl_texture_traits>;
using GlFramebufferHandle = unique_handle<GLuint, gl_framebuffer_traits>;
using GlVertexArrayHandle = unique_handle<GLuint, gl_vertex_array_traits>;
