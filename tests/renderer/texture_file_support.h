#pragma once

// What the texture-file tests share: the files the test run made with
// ImageMagick, scratch files of their own, and reading textures back.

#include <GL/glew.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "qvsdk/utils/vector_math.h"

namespace texture_files {

using bytes = std::vector<std::uint8_t>;
using size = std::pair<int, int>;

inline size SizeOf(const qvsdk::_vec2<int>& v)
{
    return {v.x, v.y};
}

// A file of the folder make_dds_files.sh filled for this test run.
std::string Made(const std::string& name);
// A path in this program's scratch folder, with no file there yet.
std::string Scratch(const std::string& name);

bytes Read(const std::string& path);
void Write(const std::string& path, const bytes& content);
// A PNG of 8-bit RGBA pixels, rows packed.
void WritePng(const std::string& path, int width, int height, const bytes& rgba);
// Moves the file's modification time by the seconds given.
void Touch(const std::string& path, int seconds);

struct Level {
    int width = 0;
    int height = 0;
    bytes rgba;  // 8-bit RGBA, rows packed
};

// A level of a two-dimensional texture as OpenGL decodes it.
Level ReadLevel(GLuint texture, int level);
GLint TextureParameter(GLuint texture, GLenum name);
GLint LevelParameter(GLuint texture, int level, GLenum name);

// The largest difference of any byte; the sizes must agree.
int LargestDifference(const bytes& a, const bytes& b);

}  // namespace texture_files
