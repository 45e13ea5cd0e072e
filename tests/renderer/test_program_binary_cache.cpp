// The program-binary cache's files: what it stores it reads back, and every
// entry that is short, damaged or made for another key reads as missing.

#include "src/renderer/program_binary_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "tests/support/small_disk.h"
#endif

namespace {

namespace fs = std::filesystem;

class ProgramBinaryCacheFiles : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        folder = fs::temp_directory_path() / ("program_cache_test_" + std::to_string(random()));
    }
    void TearDown() override { fs::remove_all(folder); }

    ProgramBinaryCache Cache() const { return ProgramBinaryCache(qvsdk::file_path(folder.string())); }

    static std::vector<unsigned char> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path folder;
    const std::string key = "4:pocl\n3:cpu\n21:-cl-fast-relaxed-math\n13:__kernel k();\n";
    const std::vector<unsigned char> binary = std::vector<unsigned char>(3000, 0x5a);
};

TEST_F(ProgramBinaryCacheFiles, StoredBinaryReadsBackUnderItsKeyOnly)
{
    const ProgramBinaryCache cache = Cache();
    EXPECT_TRUE(cache.Load(key).empty());
    cache.Store(key, binary);
    EXPECT_EQ(cache.Load(key), binary);
    EXPECT_TRUE(cache.Load(key + " ").empty());
    // Stored whole under its own name: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

TEST_F(ProgramBinaryCacheFiles, DamagedEntriesReadAsMissingAndAreReplaced)
{
    struct damage_case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    const damage_case cases[] = {
        {"empty file", [](auto& bytes) { bytes.clear(); }},
        {"cut inside the header", [](auto& bytes) { bytes.resize(20); }},
        {"cut by one byte", [](auto& bytes) { bytes.pop_back(); }},
        {"one byte more", [](auto& bytes) { bytes.push_back(0); }},
        {"another magic", [](auto& bytes) { bytes[0] ^= 1; }},
        {"another format version", [](auto& bytes) { bytes[8] ^= 1; }},
        {"binary size past the end", [](auto& bytes) { bytes[24] ^= 0x40; }},
        {"a binary byte flipped", [](auto& bytes) { bytes[bytes.size() - 100] ^= 0x10; }},
        {"a key byte flipped", [](auto& bytes) { bytes[48] ^= 0x10; }},
    };
    const ProgramBinaryCache cache = Cache();
    const fs::path entry(cache.EntryPath(key).native());
    for (const damage_case& c : cases) {
        cache.Store(key, binary);
        std::vector<unsigned char> bytes = Bytes(entry);
        ASSERT_FALSE(bytes.empty()) << c.what;
        c.damage(bytes);
        Write(entry, bytes);
        EXPECT_TRUE(cache.Load(key).empty()) << c.what;
        cache.Store(key, binary);
        EXPECT_EQ(cache.Load(key), binary) << c.what << ": stored again";
    }
}

// An entry cut inside its key whose sizes add up only by wrapping around reads
// as missing; nothing is read past the file's end.
TEST_F(ProgramBinaryCacheFiles, AnEntryCutInsideItsKeyReadsAsMissing)
{
    // Zero bytes after the cut match what a mapping shows past a file's end.
    const std::string padded = "pocl" + std::string(200, '\0');
    const ProgramBinaryCache cache = Cache();
    cache.Store(padded, binary);
    const fs::path entry(cache.EntryPath(padded).native());
    std::vector<unsigned char> bytes = Bytes(entry);
    constexpr std::size_t header = 40;
    constexpr std::size_t kept = 4;
    ASSERT_GT(bytes.size(), header + kept);
    bytes.resize(header + kept);
    const std::uint64_t wrapped = std::uint64_t{kept} - padded.size();
    std::memcpy(bytes.data() + 24, &wrapped, sizeof wrapped);
    Write(entry, bytes);
    EXPECT_TRUE(cache.Load(padded).empty());
}

TEST_F(ProgramBinaryCacheFiles, AnEntryOfAnotherKeyUnderThisNameIsNotTaken)
{
    const ProgramBinaryCache cache = Cache();
    const std::string other = key + "other";
    cache.Store(other, binary);
    fs::copy_file(fs::path(cache.EntryPath(other).native()), fs::path(cache.EntryPath(key).native()));
    EXPECT_TRUE(cache.Load(key).empty());
}

// An entry of absurd size (a sparse file, which costs the disk nothing) reads
// as missing without being read into memory, and is replaced by the next store.
TEST_F(ProgramBinaryCacheFiles, AnEntryOverTheSizeLimitReadsAsMissing)
{
    const ProgramBinaryCache cache = Cache();
    const fs::path entry(cache.EntryPath(key).native());
    std::string notMade;
    for (const std::uint64_t size : {ProgramBinaryCache::MaxEntryBytes + 1, std::uint64_t{1} << 40}) {
        SCOPED_TRACE(size);
        cache.Store(key, binary);
        std::error_code error;
        fs::resize_file(entry, size, error);
        if (error) {
            notMade += " " + std::to_string(size) + " (" + error.message() + ")";
            continue;
        }
        EXPECT_TRUE(cache.Load(key).empty());
        cache.Store(key, binary);
        EXPECT_EQ(cache.Load(key), binary);
    }
    if (!notMade.empty())
        GTEST_SKIP() << "no sparse file of these sizes here:" << notMade;
}

TEST_F(ProgramBinaryCacheFiles, NoFolderOrAnUnusableOneCostsNothingButTheBuild)
{
    const ProgramBinaryCache none;
    EXPECT_FALSE(none.Enabled());
    none.Store(key, binary);
    EXPECT_TRUE(none.Load(key).empty());

    // The folder's place is taken by a file: nothing can be made inside it.
    fs::create_directories(folder);
    Write(folder / "taken", {1, 2, 3});
    const ProgramBinaryCache blocked(qvsdk::file_path((folder / "taken").string()));
    blocked.Store(key, binary);
    EXPECT_TRUE(blocked.Load(key).empty());
    EXPECT_EQ(Bytes(folder / "taken"), (std::vector<unsigned char>{1, 2, 3}));
}

TEST_F(ProgramBinaryCacheFiles, ReadersSeeWholeEntriesWhileOthersWrite)
{
    const ProgramBinaryCache cache = Cache();
    std::atomic<bool> partial{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                if (t % 2 == 0) {
                    cache.Store(key, binary);
                } else {
                    const std::vector<unsigned char> read = cache.Load(key);
                    if (!read.empty() && read != binary)
                        partial = true;
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(partial);
    EXPECT_EQ(cache.Load(key), binary);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

#ifndef _WIN32
mode_t ModeOf(const fs::path& path)
{
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Only temporaries of a failed store would be left beside the entries.
bool AnyTemporaryIn(const fs::path& folder)
{
    std::error_code error;
    for (const fs::directory_entry& file : fs::directory_iterator(folder, error))
        if (file.path().extension() == ".tmp")
            return true;
    return false;
}

// The binaries are code the host runs: whatever the file-creation mask, the
// folder and its entries are the user's alone, and an older folder open to
// others is closed.
TEST_F(ProgramBinaryCacheFiles, TheFolderAndEntriesAreTheUsersAloneWhateverTheMask)
{
    const ProgramBinaryCache cache = Cache();
    for (mode_t mask : {mode_t(0), mode_t(022), mode_t(0277)}) {
        SCOPED_TRACE(mask);
        fs::remove_all(folder);
        const mode_t previous = ::umask(mask);
        cache.Store(key, binary);
        ::umask(previous);
        EXPECT_EQ(ModeOf(folder), 0700u);
        EXPECT_EQ(ModeOf(fs::path(cache.EntryPath(key).native())), 0600u);
        EXPECT_EQ(cache.Load(key), binary);
    }
    const mode_t previous = ::umask(0);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    cache.Store(key + "2", binary);
    ::umask(previous);
    EXPECT_EQ(ModeOf(folder), 0700u);
}

// What another user could have put there is not run: an entry or a folder that
// is not the user's, or that others can write, reads as missing, and the entry
// is built and stored again (the binary of another program under this key, its
// checksum made to match, is the harm).
TEST_F(ProgramBinaryCacheFiles, EntriesOthersOwnOrCanWriteAreNotTaken)
{
    const ProgramBinaryCache cache = Cache();
    const fs::path entry(cache.EntryPath(key).native());
    const bool root = ::geteuid() == 0;
    struct planted_case {
        const char* what;
        std::function<bool()> plant;  // false: cannot be done here
        bool rebuilt;                  // a new store is taken again
    };
    const planted_case cases[] = {
        {"entry writable by the group", [&] { return ::chmod(entry.c_str(), 0620) == 0; }, true},
        {"entry writable by others", [&] { return ::chmod(entry.c_str(), 0602) == 0; }, true},
        {"entry of another user", [&] { return root && ::chown(entry.c_str(), 4321, 4321) == 0; }, true},
        {"a link to the entry", [&] {
             fs::rename(entry, folder / "elsewhere");
             fs::create_symlink(folder / "elsewhere", entry);
             return true;
         }, true},
        {"a pipe under the entry's name", [&] {
             fs::remove(entry);
             return ::mkfifo(entry.c_str(), 0600) == 0;
         }, true},
        {"folder writable by others", [&] { return ::chmod(folder.c_str(), 0777) == 0; }, true},
        {"folder of another user", [&] { return root && ::chown(folder.c_str(), 4321, 4321) == 0; }, false},
    };
    for (const planted_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder);
        cache.Store(key, binary);
        ASSERT_EQ(cache.Load(key), binary);
        if (!c.plant())
            continue;
        EXPECT_TRUE(cache.Load(key).empty());
        cache.Store(key, binary);
        EXPECT_EQ(cache.Load(key).empty(), !c.rebuilt);
    }
}

// A folder found open to others stays untrusted: entries planted while it was
// open (here another program's binary under a key, as the user's own file) are
// never read, also after a store has made the folder the user's alone again.
// The folder is set aside and emptied; only the new folder is left.
TEST_F(ProgramBinaryCacheFiles, EntriesPlantedInAnOpenFolderAreNeverRead)
{
    const ProgramBinaryCache cache = Cache();
    const std::string planted = key + "planted";
    const std::vector<unsigned char> other(2000, 0x33);
    cache.Store(key, binary);
    cache.Store(planted, binary);
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    {
        // Written while the folder is open, well-formed under its key.
        const ProgramBinaryCache maker(qvsdk::file_path((folder.parent_path() / (folder.filename().string() + "_maker"))
                                                            .string()));
        maker.Store(planted, other);
        fs::copy_file(fs::path(maker.EntryPath(planted).native()), fs::path(cache.EntryPath(planted).native()),
                      fs::copy_options::overwrite_existing);
        fs::remove_all(fs::path(maker.EntryPath(planted).native()).parent_path());
    }
    EXPECT_TRUE(cache.Load(key).empty());
    EXPECT_TRUE(cache.Load(planted).empty());

    // The first store after the refusal.
    cache.Store(key, binary);
    EXPECT_EQ(ModeOf(folder), 0700u);
    EXPECT_EQ(cache.Load(key), binary);
    EXPECT_TRUE(cache.Load(planted).empty());
    std::vector<std::string> beside;
    for (const fs::directory_entry& file : fs::directory_iterator(folder.parent_path()))
        if (file.path().filename().string().rfind(folder.filename().string(), 0) == 0)
            beside.push_back(file.path().filename().string());
    EXPECT_EQ(beside, std::vector<std::string>{folder.filename().string()});
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    cache.Store(planted, binary);
    EXPECT_EQ(cache.Load(planted), binary);
}

// A disk too full for an entry: the store is skipped, nothing is left behind,
// and the process lives on (a file grown sparse and written through a map
// would end it with a fault).
TEST_F(ProgramBinaryCacheFiles, AFullDiskSkipsTheStore)
{
    fs::create_directories(folder);
    const std::vector<unsigned char> large(256 * 1024, 0x77);
    // The cache in a folder of its own on the disk, whose top folder is open to all.
    const fs::path inside = folder / "Kernel Cache";
    const small_disk::child_end end = small_disk::RunOnSmallDisk(folder.string(), 64 * 1024, [&] {
        const ProgramBinaryCache cache(qvsdk::file_path(inside.string()));
        cache.Store(key, large);
        if (!cache.Load(key).empty() || AnyTemporaryIn(inside))
            return 1;
        // An entry that fits is still stored.
        cache.Store(key, binary);
        return cache.Load(key) == binary && !AnyTemporaryIn(inside) ? 0 : 2;
    });
    if (end.skipped)
        GTEST_SKIP() << "no right to mount a small disk here";
    EXPECT_FALSE(end.signalled) << "signal " << end.signal;
    EXPECT_EQ(end.code, 0);
}

// The same through a failing write, which needs no disk of its own: a limit on
// the size of files.
TEST_F(ProgramBinaryCacheFiles, AFailedWriteSkipsTheStore)
{
    const ProgramBinaryCache cache = Cache();
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16 * 1024, 16 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(3);
        cache.Store(key, std::vector<unsigned char>(64 * 1024, 0x77));
        ::_exit(cache.Load(key).empty() && !AnyTemporaryIn(folder) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
#endif

}  // namespace
