/*
 * Runs the folder and file operations on real entries below a temporary folder that a fixture
 * creates and removes. A second fixture adds a tree with symbolic links leading to files outside
 * it, and its tests check both the result of an operation and that the outside files are
 * unchanged. The standard filesystem library prepares the entries and verifies them, so the
 * functions under test are not used to judge themselves. Statistics and the folder walk are
 * checked on the same kind of tree, on systems other than Windows.
 */
#include "qvsdk/utils/file_system.h"

#ifndef _WIN32
#include "qvsdk/utils/file_stats.h"
#include "qvsdk/utils/folder_iterator.h"

#include <sys/stat.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using qvsdk::file_path;

namespace {

// Goes through UTF-8, the encoding file_path takes its narrow text in.
file_path to_file_path(const fs::path& path) { return file_path(path.u8string()); }

void write_file(const fs::path& path, const std::string& content)
{
    // The stream closes on return, so the content is in the file before the next step of a test
    // looks at it.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::string read_file(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every test works in a folder of its own, removed afterwards.
class FileSystem : public ::testing::Test {
protected:
    FileSystem()
    {
        // create_directory returns false when the folder already exists, so the loop draws new
        // numbers until it has made one itself. A folder left by another run is thus not shared.
        std::random_device random;
        do
            root = fs::temp_directory_path() / ("qv_fs_" + std::to_string(random()));
        while (!fs::create_directory(root));
    }
    ~FileSystem() override
    {
        // With an error_code the removal reports instead of throwing, which matters in a
        // destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);  // removes links, never what they lead to
    }

    fs::path root;
};

TEST_F(FileSystem, MakeDirMakesEveryMissingLevel)
{
    const fs::path deep = root / "one" / "two" / "three";
    // The call needs no namespace: the argument's type brings qvsdk into the lookup. The same
    // holds for the remove, copy and date functions below.
    EXPECT_TRUE(make_dir(to_file_path(deep)));
    EXPECT_TRUE(fs::is_directory(deep));
    // Existing folders, with and without a trailing separator.
    EXPECT_TRUE(make_dir(to_file_path(deep)));
    EXPECT_TRUE(make_dir(file_path(root.u8string() + "/one/")));
}

TEST_F(FileSystem, MakeDirFailures)
{
    write_file(root / "file", "x");
    EXPECT_FALSE(make_dir(file_path("")));
    // An ordinary file stands where a parent folder is needed, so no level below it can be made.
    EXPECT_FALSE(make_dir(to_file_path(root / "file" / "sub" / "deeper")));
    // A file in the folder's place is no folder made.
    EXPECT_FALSE(make_dir(to_file_path(root / "file")));
    EXPECT_EQ(read_file(root / "file"), "x");
}

// What the system does not open is said: text that is no link, a link of a
// kind nothing handles, an entry the file browser cannot show.
TEST_F(FileSystem, TheShellAnswersFalseForWhatItDoesNotOpen)
{
    EXPECT_FALSE(qvsdk::file_shell::open_link("qv-nothing-handles-this:page"));
    // A plain path is handed over as link text here, and the entry it names does not exist.
    EXPECT_FALSE(qvsdk::file_shell::open_link(to_file_path(root / "missing").to_string()));
#ifndef _WIN32
    EXPECT_FALSE(qvsdk::file_shell::open_link(""));
    EXPECT_FALSE(qvsdk::file_shell::show_in_explorer(to_file_path(root / "missing"), false));
#endif
}

TEST_F(FileSystem, CommonDataPathIsNamed)
{
    const file_path common = qvsdk::get_common_data_path();
    const std::string text = common.to_string();
#ifdef _WIN32
    // A drive-absolute folder, with the system's separator only.
    ASSERT_GT(text.size(), 3u) << text;
    // Skips the drive letter and compares the colon and the backslash after it.
    EXPECT_EQ(text.substr(1, 2), ":\\") << text;
    EXPECT_EQ(text.find('/'), std::string::npos) << text;
#else
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.front(), '/') << text;
#endif
}

#ifndef _WIN32

// A tree with a file, a nested folder, and links that lead out of it: to a
// folder (with a file) and to a file, both outside the tree.
class FileTree : public FileSystem {
protected:
    // Folders come before the files in them, since write_file creates no folders. The contents
    // have different lengths and letters, so a size or a text tells which file was reached.
    FileTree()
    {
        fs::create_directories(tree / "sub" / "deep");
        write_file(tree / "a.txt", std::string(10, 'a'));
        write_file(tree / "sub" / "b.bin", std::string(20, 'b'));
        write_file(tree / "sub" / "deep" / "c", std::string(5, 'c'));
        fs::create_directories(outside / "kept");
        write_file(outside / "kept" / "precious", std::string(1000, 'p'));
        write_file(outside / "lone", std::string(7, 'l'));
        fs::create_directory_symlink(outside / "kept", tree / "sub" / "to_folder");
        fs::create_symlink(outside / "lone", tree / "to_file");
    }

    void expect_outside_intact() const
    {
        EXPECT_EQ(read_file(outside / "kept" / "precious"), std::string(1000, 'p'));
        EXPECT_EQ(read_file(outside / "lone"), std::string(7, 'l'));
    }

    // Member initialisers run after the base constructor, so root already names the new folder,
    // and before the constructor body that fills both trees.
    const fs::path tree = root / "tree";
    const fs::path outside = root / "outside";
};

TEST_F(FileTree, RemoveDirRemovesEveryLevelButNothingOutside)
{
    EXPECT_TRUE(remove_dir(to_file_path(tree)));
    // symlink_status looks at the entry itself, so even a link left in the folder's place would be
    // noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    expect_outside_intact();
}

TEST_F(FileTree, RemoveDirRefusesALinkInPlaceOfTheFolder)
{
    const fs::path link = root / "link_to_tree";
    fs::create_directory_symlink(tree, link);
    EXPECT_FALSE(remove_dir(to_file_path(link)));
    // With a trailing separator the system would resolve the link.
    EXPECT_FALSE(remove_dir(file_path(link.u8string() + "/")));
    // Both refusals must leave the link as well as the folder behind it.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(tree / "a.txt"), std::string(10, 'a'));
}

TEST_F(FileSystem, RemoveDirOfMissingOrFile)
{
    write_file(root / "file", "x");
    EXPECT_FALSE(remove_dir(to_file_path(root / "missing")));
    EXPECT_FALSE(remove_dir(to_file_path(root / "file")));
    EXPECT_FALSE(remove_dir(file_path("")));
    EXPECT_TRUE(fs::exists(root / "file"));
}

TEST_F(FileSystem, RemoveFile)
{
    write_file(root / "file", "x");
    EXPECT_TRUE(remove_file(to_file_path(root / "file")));
    EXPECT_FALSE(fs::exists(root / "file"));
    // The file is gone after the first call, so a second removal reports failure.
    EXPECT_FALSE(remove_file(to_file_path(root / "file")));
}

TEST_F(FileSystem, CopyFileCopiesBytesAndEmptiesTheTarget)
{
    std::string content;
    // The step of 7 is odd, so the low byte runs through all 256 values, including zero and
    // line-end bytes that a text-mode copy could alter.
    for (int i = 0; i < 200000; ++i)
        content.push_back(static_cast<char>(i * 7));
    write_file(root / "source", content);
    // The target starts 100000 bytes longer than the source; without truncation the old tail would
    // remain.
    write_file(root / "target", std::string(300000, 'z'));
    EXPECT_TRUE(copy_file(to_file_path(root / "source"), to_file_path(root / "target")));
    EXPECT_EQ(read_file(root / "target"), content);
}

TEST_F(FileSystem, CopyFileFailures)
{
    write_file(root / "source", "data");
    // The source has to be opened before the target is created, or a failed copy would leave an
    // empty file behind.
    EXPECT_FALSE(copy_file(to_file_path(root / "missing"), to_file_path(root / "target")));
    EXPECT_FALSE(fs::exists(root / "target"));
    EXPECT_FALSE(copy_file(to_file_path(root / "source"), to_file_path(root / "no" / "target")));
    // A folder is not accepted as the source of a file copy.
    EXPECT_FALSE(copy_file(to_file_path(root), to_file_path(root / "target")));
    // A write that fails (the device that is always full) is no copy.
    if (fs::exists("/dev/full")) {
        // Four bytes may sit in a buffer until it is flushed or closed, so a failure at that late
        // point has to count too.
        EXPECT_FALSE(copy_file(to_file_path(root / "source"), file_path("/dev/full")));
    }
    // Onto itself, directly or through a link: the source must survive.
    fs::create_symlink(root / "source", root / "alias");
    EXPECT_FALSE(copy_file(to_file_path(root / "source"), to_file_path(root / "source")));
    // The two paths differ in text but lead to the same file, so comparing names is not enough.
    // Truncating the target would empty the source before it is read.
    EXPECT_FALSE(copy_file(to_file_path(root / "source"), to_file_path(root / "alias")));
    EXPECT_EQ(read_file(root / "source"), "data");
}

TEST_F(FileTree, CopyDirCopiesTheTreeAndLinksAsLinks)
{
    const fs::path into = root / "into";
    fs::create_directory(into);
    // The second argument is the folder that receives the copy: the result appears below it under
    // the source's own name, as into/tree.
    EXPECT_TRUE(copy_dir(to_file_path(tree), to_file_path(into)));

    const fs::path copy = into / "tree";
    EXPECT_EQ(read_file(copy / "a.txt"), std::string(10, 'a'));
    EXPECT_EQ(read_file(copy / "sub" / "b.bin"), std::string(20, 'b'));
    EXPECT_EQ(read_file(copy / "sub" / "deep" / "c"), std::string(5, 'c'));
    ASSERT_TRUE(fs::is_symlink(copy / "sub" / "to_folder"));
    // The stored target is compared, which shows the link was recreated and not replaced by what
    // it leads to.
    EXPECT_EQ(fs::read_symlink(copy / "sub" / "to_folder"), outside / "kept");
    ASSERT_TRUE(fs::is_symlink(copy / "to_file"));
    EXPECT_EQ(fs::read_symlink(copy / "to_file"), outside / "lone");
    expect_outside_intact();

    // A second copy over the first replaces files and links alike.
    EXPECT_TRUE(copy_dir(to_file_path(tree), to_file_path(into)));
}

TEST_F(FileTree, CopyDirNeverWritesThroughALinkInTheDestination)
{
    const fs::path into = root / "into";
    fs::create_directories(into / "tree");
    // Two traps are laid at the destination: a link where a file will be written, and a link where
    // a subfolder is expected. Following the first would overwrite lone, and following the second
    // would put b.bin into kept.
    fs::create_symlink(outside / "lone", into / "tree" / "a.txt");
    fs::create_directory_symlink(outside / "kept", into / "tree" / "sub");
    EXPECT_FALSE(copy_dir(to_file_path(tree), to_file_path(into)));
    expect_outside_intact();
    EXPECT_FALSE(fs::exists(outside / "kept" / "b.bin"));
}

TEST_F(FileTree, CopyDirRefusesALinkInPlaceOfTheTargetFolder)
{
    const fs::path into = root / "into";
    fs::create_directory(into);
    // Here the top folder of the copy is itself a link, so following it would send the whole tree
    // outside.
    fs::create_directory_symlink(outside / "kept", into / "tree");
    EXPECT_FALSE(copy_dir(to_file_path(tree), to_file_path(into)));
    EXPECT_FALSE(fs::exists(outside / "kept" / "a.txt"));
    expect_outside_intact();
}

TEST_F(FileTree, PipesAreNotCopiedAndDoNotStallTheCopy)
{
    // Opening a pipe for reading normally waits for a writer, and none exists here, so a copy that
    // opened it that way would hang the test.
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0666), 0);
    EXPECT_FALSE(copy_file(to_file_path(tree / "pipe"), to_file_path(root / "pipe_copy")));
    const fs::path into = root / "into";
    fs::create_directory(into);
    EXPECT_FALSE(copy_dir(to_file_path(tree), to_file_path(into)));
    // The pipe makes the result false, but the ordinary files are still copied.
    EXPECT_EQ(read_file(into / "tree" / "sub" / "b.bin"), std::string(20, 'b'));
    EXPECT_FALSE(fs::exists(into / "tree" / "pipe"));
}

TEST_F(FileTree, CopyDirFailures)
{
    // Missing destination: nothing is made.
    EXPECT_FALSE(copy_dir(to_file_path(tree), to_file_path(root / "missing")));
    EXPECT_FALSE(fs::exists(root / "missing"));
    // A missing source and, below, a source that is a file are both refused.
    EXPECT_FALSE(copy_dir(to_file_path(root / "missing"), to_file_path(root)));
    EXPECT_FALSE(copy_dir(to_file_path(tree / "a.txt"), to_file_path(root)));
    // Into its own tree it would never end; onto itself it would empty its files.
    EXPECT_FALSE(copy_dir(to_file_path(tree), to_file_path(tree / "sub")));
    EXPECT_FALSE(fs::exists(tree / "sub" / "tree"));
    EXPECT_FALSE(copy_dir(to_file_path(tree), to_file_path(tree)));
    // The receiving folder is the source's parent, so the target root/tree is the source itself.
    EXPECT_FALSE(copy_dir(to_file_path(tree), to_file_path(root)));
    EXPECT_EQ(read_file(tree / "a.txt"), std::string(10, 'a'));
}

TEST_F(FileTree, FolderSizeCountsFilesBelowButNoLinkedFolder)
{
    // 10 + 20 + 5 bytes, plus the 7 of the file the link leads to.
    EXPECT_EQ(qvsdk::file_stats(to_file_path(tree)).size(), 42u);
    // Removing the link to the file takes its 7 bytes away: 42 - 7 = 35. The 1000 bytes behind the
    // folder link were not part of either sum.
    fs::remove(tree / "to_file");
    EXPECT_EQ(qvsdk::file_stats(to_file_path(tree)).size(), 35u);
    // A link back up the tree does not make the walk go round.
    fs::create_directory_symlink(tree, tree / "sub" / "deep" / "loop");
    EXPECT_EQ(qvsdk::file_stats(to_file_path(tree)).size(), 35u);

    // The function adds to the value it is given: 100 + 20 + 5 = 125. The folder link inside sub
    // contributes nothing here either.
    std::uint64_t total = 100;
    qvsdk::file_stats(to_file_path(tree)).calc_folder_size(to_file_path(tree / "sub"), total);
    EXPECT_EQ(total, 125u);
}

TEST_F(FileTree, FileStatsOfEntries)
{
    const qvsdk::file_stats file(to_file_path(tree / "a.txt"));
    EXPECT_EQ(file.exists, 1);
    EXPECT_EQ(file.kind, qvsdk::file_stats::kind_file);
    EXPECT_EQ(file.size(), 10u);
    EXPECT_EQ(file.path.to_string(), (tree / "a.txt").u8string());
    EXPECT_GT(file.modification_time, 0);

    const qvsdk::file_stats folder(to_file_path(tree / "sub"));
    EXPECT_EQ(folder.exists, 1);
    EXPECT_EQ(folder.kind, qvsdk::file_stats::kind_folder);

    // Links are followed.
    const qvsdk::file_stats linked_folder(to_file_path(tree / "sub" / "to_folder"));
    EXPECT_EQ(linked_folder.kind, qvsdk::file_stats::kind_folder);
    // A link named as the path itself is followed and its folder measured, unlike links met during
    // the walk.
    EXPECT_EQ(linked_folder.size(), 1000u);
    const qvsdk::file_stats linked_file(to_file_path(tree / "to_file"));
    EXPECT_EQ(linked_file.kind, qvsdk::file_stats::kind_file);
    EXPECT_EQ(linked_file.size(), 7u);

    // A missing entry gives zeros and the kind for other entries, so callers can read the fields
    // without checking first.
    const qvsdk::file_stats missing(to_file_path(tree / "missing"));
    EXPECT_EQ(missing.exists, 0);
    EXPECT_EQ(missing.kind, qvsdk::file_stats::kind_other);
    EXPECT_EQ(missing.size(), 0u);
    EXPECT_EQ(missing.creation_time, 0);
    EXPECT_EQ(missing.modification_time, 0);
}

TEST_F(FileSystem, SetFileDates)
{
    write_file(root / "file", "x");
    // 2001-09-09 01:46:40 UTC and 2009-02-13 23:31:30 UTC.
    EXPECT_TRUE(set_file_dates(to_file_path(root / "file"), 1000000000, 1234567890));
    // The last argument is the modification time in seconds since 1970; the middle one is the
    // creation date.
    EXPECT_EQ(qvsdk::file_stats(to_file_path(root / "file")).modification_time, 1234567890);
    // Linux keeps no settable birth time, so the creation date is not checked here.
    EXPECT_FALSE(set_file_dates(to_file_path(root / "missing"), 0, 0));
}

struct walked {
    int is_folder;
    std::string path;
};

// Gathers entries in the order the iterator delivers them, since that order is what the tests
// examine.
std::vector<walked> walk(const fs::path& root, bool recursive)
{
    // The iterator receives the address of this object, so the object is declared first and
    // outlives it.
    const qvsdk::folder_enumerator enumerator{to_file_path(root), recursive};
    std::vector<walked> seen;
    // A default-constructed iterator marks the end.
    for (qvsdk::folder_iterator it(&enumerator), end; it != end; ++it) {
        const auto [is_folder, path] = *it;
        seen.push_back({is_folder, path.to_string()});
    }
    return seen;
}

// Returns a slice as a set, because the order within one folder is up to the file system.
// Positions beyond the end are ignored, so a short walk gives a smaller set instead of reading
// outside the vector.
std::set<std::string> paths_of(const std::vector<walked>& entries, std::size_t first, std::size_t count)
{
    std::set<std::string> paths;
    for (std::size_t i = first; i < first + count && i < entries.size(); ++i)
        paths.insert(entries[i].path);
    return paths;
}

TEST_F(FileSystem, FolderIteratorWalksBreadthFirst)
{
    fs::create_directories(root / "a" / "c");
    fs::create_directory(root / "b");
    write_file(root / "f", "");
    write_file(root / "a" / "g", "");
    write_file(root / "a" / "c" / "h", "");
    // This link leads back to a; entering it would list the entries of a again.
    fs::create_directory_symlink(root / "a", root / "b" / "back");

    const std::vector<walked> seen = walk(root, true);
    // The sum counts "." and ".." in each folder: 5 entries in the root, 4 in a, 3 in b and 3 in
    // a/c.
    ASSERT_EQ(seen.size(), 5u + 4u + 3u + 3u);
    const std::set<std::string> root_entries = {".", "..", "a", "b", "f"};
    const std::set<std::string> a_entries = {"a/.", "a/..", "a/g", "a/c"};
    const std::set<std::string> b_entries = {"b/.", "b/..", "b/back"};
    const std::set<std::string> c_entries = {"a/c/.", "a/c/..", "a/c/h"};
    EXPECT_EQ(paths_of(seen, 0, 5), root_entries);
    // a and b are opened in the order the root lists them; c, one level
    // deeper, after both. The link in b is reported but not entered.
    const bool a_first = paths_of(seen, 5, 4) == a_entries;
    // If a comes first it fills positions 5 to 8 and b fills 9 to 11; otherwise b fills 5 to 7 and
    // a fills 8 to 11. Either way a/c starts at 12.
    EXPECT_EQ(paths_of(seen, a_first ? 5 : 8, 4), a_entries);
    EXPECT_EQ(paths_of(seen, a_first ? 9 : 5, 3), b_entries);
    EXPECT_EQ(paths_of(seen, 12, 3), c_entries);

    for (const walked& entry : seen) {
        // The link b/back counts as no folder although it leads to one; the kind is that of the
        // link, not of its target.
        const bool file = entry.path == "f" || entry.path == "a/g" || entry.path == "a/c/h" || entry.path == "b/back";
        EXPECT_EQ(entry.is_folder, file ? 0 : 1) << entry.path;
    }
}

TEST_F(FileSystem, FolderIteratorWithoutRecursionListsTheRootOnly)
{
    fs::create_directories(root / "a");
    write_file(root / "a" / "g", "");
    write_file(root / "f", "");
    const std::vector<walked> seen = walk(root, false);
    EXPECT_EQ(paths_of(seen, 0, seen.size()), (std::set<std::string>{".", "..", "a", "f"}));
    // The set above would hide a repeated entry, so the number of entries is checked as well.
    EXPECT_EQ(seen.size(), 4u);
}

TEST_F(FileSystem, FolderIteratorEnds)
{
    const qvsdk::folder_enumerator missing{to_file_path(root / "missing"), true};
    // A folder that cannot be opened gives an iterator that is at its end from the start.
    EXPECT_TRUE(qvsdk::folder_iterator(&missing) == qvsdk::folder_iterator());
    const qvsdk::folder_enumerator empty{to_file_path(root), true};
    qvsdk::folder_iterator it(&empty);
    EXPECT_TRUE(it != qvsdk::folder_iterator());
    qvsdk::folder_iterator moved(std::move(it));
    // Moving hands over the position and leaves the source equal to the end.
    EXPECT_TRUE(it == qvsdk::folder_iterator());
    ++moved;
    ++moved;  // "." and ".." only
    EXPECT_TRUE(moved == qvsdk::folder_iterator());
    // Advancing an iterator that has reached the end is allowed and leaves it there.
    ++moved;
    EXPECT_TRUE(moved == qvsdk::folder_iterator());
}

#endif  // _WIN32

}  // namespace
