/*
 * Checks the built-in shader and kernel texts, which can be reached by table index or by file
 * name, without needing a GL context. The tests tie the two routes together, pin the order that
 * index-based callers rely on, and look at the form of the texts themselves.
 */
#include "resources/shaders/shader_sources.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ShaderSources, TableHoldsEveryEntryZeroTerminated)
{
    const auto& table = ShaderSources::Table();
    for (std::size_t i = 0; i < table.size(); ++i) {
        ASSERT_FALSE(table[i].empty()) << "entry " << i;
        // Reads one past the view's end, which is valid only because the text is stored with its
        // terminator. Code that takes a plain char pointer depends on it, and a zero inside the
        // text would cut it short there.
        EXPECT_EQ(table[i].data()[table[i].size()], '\0') << "entry " << i;
        EXPECT_EQ(table[i].find('\0'), std::string_view::npos) << "entry " << i;
    }
}

TEST(ShaderSources, TableOrder)
{
    const auto& table = ShaderSources::Table();
    const std::string_view fullScreen = ShaderSources::Find("fullscreen.vert");
    // Comparing pointers shows that these entries share one stored text; equal copies would not
    // pass.
    for (std::size_t i : {0, 2, 4, 6, 8})
        EXPECT_EQ(table[i].data(), fullScreen.data()) << "entry " << i;
    EXPECT_EQ(table[1], ShaderSources::Find("copy.frag"));
    EXPECT_EQ(table[3], ShaderSources::Find("bump.frag"));
    EXPECT_EQ(table[5], ShaderSources::Find("cube.frag"));
    EXPECT_EQ(table[7], ShaderSources::Find("prefilter.frag"));
    EXPECT_EQ(table[9], ShaderSources::Find("cube_level.frag"));
    EXPECT_EQ(table[10], ShaderSources::Find("model.vert"));
    EXPECT_EQ(table[11], ShaderSources::Find("model.frag"));

    const std::string_view kernels = ShaderSources::Find("pixel_transfer.cl");
    // The same kernel text comes before each of the three output depth options.
    for (std::size_t i : {12, 14, 16})
        EXPECT_EQ(table[i].data(), kernels.data()) << "entry " << i;
    EXPECT_EQ(table[13], "OUTPUT_BPC 32");
    EXPECT_EQ(table[15], "OUTPUT_BPC 16");
    EXPECT_EQ(table[17], "OUTPUT_BPC 8");
    for (std::size_t i : {18, 19, 20})
        EXPECT_EQ(table[i], "input") << "entry " << i;
    for (std::size_t i : {21, 22, 23})
        EXPECT_EQ(table[i], "output") << "entry " << i;
}

TEST(ShaderSources, LanguageLevels)
{
    struct level {
        const char* file;
        const char* firstLine;
    };
    const level levels[] = {
        {"fullscreen.vert", "#version 330\n"}, {"copy.frag", "#version 330\n"},
        {"model.vert", "#version 330\n"},      {"model.frag", "#version 330\n"},
        {"bump.frag", "#version 410 core\n"},  {"cube.frag", "#version 410 core\n"},
        {"prefilter.frag", "#version 410 core\n"}, {"cube_level.frag", "#version 410 core\n"},
    };
    for (const level& l : levels) {
        const std::string_view text = ShaderSources::Find(l.file);
        // The newline is part of the match, so "#version 330 core" would not pass for "#version
        // 330".
        EXPECT_EQ(text.substr(0, std::string_view(l.firstLine).size()), l.firstLine) << l.file;
    }
}

TEST(ShaderSources, UnknownNameIsEmpty)
{
    EXPECT_TRUE(ShaderSources::Find("missing.frag").empty());
    EXPECT_TRUE(ShaderSources::Find("").empty());
}

} // namespace
