/*
 * Checks the text operations of file_path with tables of inputs and expected results. Expectations
 * are written with forward slashes and pass through sys, which turns them into the platform's
 * separator, so the same rows serve Windows and other systems. Results are compared as UTF-8
 * through to_string, except where the native form is the subject. The operations work on text
 * alone, and none of the paths has to exist.
 */
#include "qvsdk/utils/file_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using qvsdk::file_path;

namespace {

// Expectations are written with "/"; on Windows the path's separator is "\".
std::string sys(std::string text)
{
#ifdef _WIN32
    std::replace(text.begin(), text.end(), '/', '\\');
#endif
    return text;
}

TEST(FilePath, ConstructorsTurnTheForeignSeparator)
{
    // Text with both separators shows the conversion on either platform, through the string_view,
    // string and C string constructors.
    const std::string text = "a\\b/c";
    EXPECT_EQ(file_path(std::string_view(text)).to_string(), sys("a/b/c"));
    EXPECT_EQ(file_path(text).to_string(), sys("a/b/c"));
    EXPECT_EQ(file_path(text.c_str()).to_string(), sys("a/b/c"));
    // Nothing else is normalised.
    EXPECT_EQ(file_path("a//./../b/").to_string(), sys("a//./../b/"));
    EXPECT_EQ(file_path().to_string(), "");
}

TEST(FilePath, HoldsTheSystemsOwnText)
{
    // The letter t ends the hex escape before it, since it is no hex digit. The name is five bytes
    // of UTF-8 but three characters, which is what the wide form on Windows must show.
    const file_path path("dir/\xC3\xA9t\xC3\xA9");  // UTF-8 for "été"
#ifdef _WIN32
    EXPECT_EQ(path.native(), std::wstring(L"dir\\\u00e9t\u00e9"));
    EXPECT_EQ(file_path(std::wstring_view(L"C:/ProgramData\\x")).native(), L"C:\\ProgramData\\x");
#else
    EXPECT_EQ(path.native(), "dir/\xC3\xA9t\xC3\xA9");
#endif
    EXPECT_EQ(path.to_string(), sys("dir/\xC3\xA9t\xC3\xA9"));
}

TEST(FilePath, Append)
{
    struct row {
        const char* base;
        const char* other;
        const char* expected;
    };
    // Exactly one separator stands at the join, whether neither, one or both sides bring one. An
    // empty side adds none, and a separator at the far end of the right side is kept.
    const row rows[] = {
        {"a/b", "/c", "a/b/c"},
        {"a/", "c", "a/c"},
        {"a", "b", "a/b"},
        {"", "c", "c"},
        {"a", "", "a"},
        {"", "", ""},
        {"/", "c", "/c"},
        {"a/", "/c/", "a/c/"},
        {"a\\", "b\\c", "a/b/c"},
    };
    for (const row& r : rows)
        EXPECT_EQ(file_path(r.base).append(file_path(r.other)).to_string(), sys(r.expected))
            << r.base << " + " << r.other;
}

TEST(FilePath, AppendLeavesTheOriginal)
{
    const file_path base("a");
    (void)base.append(file_path("b"));
    EXPECT_EQ(base.to_string(), "a");
}

TEST(FilePath, Stem)
{
    struct row {
        const char* path;
        const char* expected;
    };
    // One trailing separator is ignored, then the last component and the separator before it are
    // dropped. "/a" therefore gives an empty text and not "/", and "a//b" keeps one of its two
    // separators.
    const row rows[] = {
        {"/usr/lib/", "/usr"}, {"/usr/lib", "/usr"}, {"a/b/", "a"}, {"a/b/c.txt", "a/b"},
        {"name", ""},          {"/a", ""},           {"/", ""},     {"", ""},
        {"a//b", "a/"},
    };
    for (const row& r : rows)
        EXPECT_EQ(file_path(r.path).stem().to_string(), sys(r.expected)) << r.path;
}

TEST(FilePath, Leaf)
{
    struct row {
        const char* path;
        bool with_extension;
        const char* expected;
    };
    // Without the extension, the text from the last dot of the last component on is removed:
    // "name.tar.gz" becomes "name.tar", and ".hidden" becomes empty. A dot in a folder name does
    // not count, and a trailing separator is ignored.
    const row rows[] = {
        {"dir/name.tar.gz", false, "name.tar"},
        {"dir/name.tar.gz", true, "name.tar.gz"},
        {".hidden", false, ""},
        {".hidden", true, ".hidden"},
        {"a/b/", true, "b"},
        {"a/b.x/", false, "b"},
        {"plain", false, "plain"},
        {"dir.d/file", false, "file"},
        {"", true, ""},
        {"", false, ""},
        {"/", true, ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(file_path(r.path).leaf(r.with_extension).to_string(), sys(r.expected))
            << r.path << " with extension " << r.with_extension;
}

TEST(FilePath, Extension)
{
    struct row {
        const char* path;
        const char* expected;
    };
    // A trailing separator is not ignored here: "a.b/c.d/" has no extension, although leaf would
    // still see "c.d" as the last component.
    const row rows[] = {
        {"dir.d/file", ""}, {"a/b.txt", "txt"},   {"a/b.", ""},        {"name.tar.gz", "gz"},
        {"", ""},           {".hidden", "hidden"}, {"a.b/c.d/", ""},    {"noext", ""},
    };
    for (const row& r : rows)
        EXPECT_EQ(file_path(r.path).extension(), r.expected) << r.path;
}

TEST(FilePath, AppendExtension)
{
    EXPECT_EQ(file_path("a/b").append_extension("txt").to_string(), sys("a/b.txt"));
    // The dot is added even when the extension is empty.
    EXPECT_EQ(file_path("a").append_extension("").to_string(), "a.");
    EXPECT_EQ(file_path("").append_extension("x").to_string(), ".x");
    // The path keeps its one separator whatever the extension holds.
    EXPECT_EQ(file_path("a").append_extension("b\\c/d").to_string(), sys("a.b/c/d"));
}

TEST(FilePath, ConvertPathToStringKeepsTheOrder)
{
    // The empty path keeps its place, so results can be matched to inputs by index.
    const std::vector<file_path> paths = {file_path("b/1"), file_path("a"), file_path("")};
    EXPECT_EQ(qvsdk::convert_path_to_string(paths), (std::vector<std::string>{sys("b/1"), "a", ""}));
    EXPECT_TRUE(qvsdk::convert_path_to_string({}).empty());
}

}  // namespace
