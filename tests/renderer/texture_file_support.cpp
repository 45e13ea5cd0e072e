/*
 * Carries bytes between test files and memory, and texture levels from OpenGL into memory, where
 * two images can be compared byte by byte. The texture readers need a current context on the
 * calling thread and leave GL_TEXTURE_2D unbound on the active unit, whatever was bound before.
 * Read, Write and Touch take UTF-8 paths.
 */
#include "tests/renderer/texture_file_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "png_writer.h"
#include "tests/support/test_folder.h"

namespace texture_files {

std::string Made(const std::string& name)
{
    return std::string(QV_DDS_FILES_DIR) + "/" + name;
}

std::string Scratch(const std::string& name)
{
    const std::string base = test_folder::Root() + "/texture_files";
    std::filesystem::create_directories(std::filesystem::u8path(base));
    const std::string path = base + "/" + name;
    // A file left by an earlier run could otherwise pass for this test's output.
    std::remove(path.c_str());
    return path;
}

bytes Read(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    // A file that cannot be opened gives empty bytes, just like an empty one.
    return bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void Write(const std::string& path, const bytes& content)
{
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
}

void WritePng(const std::string& path, int width, int height, const bytes& rgba)
{
    Write(path, encode_png(width, height, rgba));
}

void Touch(const std::string& path, int seconds)
{
    const auto file = std::filesystem::u8path(path);
    // Counts from the file's own time, not the clock; a missing file throws.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::seconds(seconds));
}

GLint TextureParameter(GLuint texture, GLenum name)
{
    // Stays 0 if OpenGL rejects the query.
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

GLint LevelParameter(GLuint texture, int level, GLenum name)
{
    GLint value = 0;
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, name, &value);
    glBindTexture(GL_TEXTURE_2D, 0);
    return value;
}

Level ReadLevel(GLuint texture, int level)
{
    Level read;
    read.width = LevelParameter(texture, level, GL_TEXTURE_WIDTH);
    read.height = LevelParameter(texture, level, GL_TEXTURE_HEIGHT);
    // glGetTexImage checks no buffer size, so the whole level must fit: 4x2 pixels take 32 bytes.
    read.rgba.assign(static_cast<std::size_t>(read.width) * static_cast<std::size_t>(read.height) * 4, 0);
    // This setting outlasts the call.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, read.rgba.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return read;
}

int LargestDifference(const bytes& a, const bytes& b)
{
    // A mismatch fails the test without stopping it, so the loop keeps to the shorter length.
    EXPECT_EQ(a.size(), b.size());
    int largest = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        largest = std::max(largest, std::abs(int{a[i]} - int{b[i]}));
    return largest;
}

}  // namespace texture_files
