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

namespace {

namespace fs = std::filesystem;

// Gives each test a cache folder of its own under the system's temporary directory. SetUp only
// picks the name; the folder itself first appears when a test stores an entry or makes it, so a
// Load before that also covers the missing folder.
class ProgramBinaryCacheFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // A random number in the name keeps test processes that run at the same time out of each
        // other's folders.
        std::random_device random;
        folder = fs::temp_directory_path() / ("program_cache_test_" + std::to_string(random()));
    }
    // remove_all treats a path that does not exist as nothing to do, so a test that never stored
    // anything passes here too.
    void TearDown() override { fs::remove_all(folder); }

    ProgramBinaryCache Cache() const { return ProgramBinaryCache(qvsdk::file_path(folder.string())); }

    // Reads the whole file; one that cannot be opened gives an empty vector, which is why the
    // callers check for emptiness before they change bytes by index.
    static std::vector<unsigned char> Bytes(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Truncation matters here: a damaged copy shorter than the entry must not keep the entry's old
    // tail.
    static void Write(const fs::path& path, const std::vector<unsigned char>& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    fs::path folder;
    // Each part carries its length in front, as in 4 for "pocl" and 13 for "__kernel k();", so
    // text cannot move from one part to the next and still give the same key. The key is 55 bytes
    // long.
    const std::string key = "4:pocl\n3:cpu\n21:-cl-fast-relaxed-math\n13:__kernel k();\n";
    const std::vector<unsigned char> binary = std::vector<unsigned char>(3000, 0x5a);
};

TEST_F(ProgramBinaryCacheFiles, StoredBinaryReadsBackUnderItsKeyOnly)
{
    const ProgramBinaryCache cache = Cache();
    EXPECT_TRUE(cache.Load(key).empty());
    cache.Store(key, binary);
    EXPECT_EQ(cache.Load(key), binary);
    // One more space at the end makes another key, which must miss although the first key's entry
    // is there.
    EXPECT_TRUE(cache.Load(key + " ").empty());
    // Stored whole under its own name: no temporary file is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Each case starts from a freshly stored entry, damages its bytes on disk, expects a miss, then
// stores again and expects a hit. The second half shows that a bad file under the entry's name
// does not keep a good one from taking its place.
TEST_F(ProgramBinaryCacheFiles, DamagedEntriesReadAsMissingAndAreReplaced)
{
    struct damage_case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    };
    // The offsets follow the entry's layout: a 40-byte header, then the key, then the binary. Byte
    // 48 is therefore the key's ninth. Byte 24 is the lowest of the binary's size, so flipping
    // 0x40 turns 3000 (0xBB8) into 3064 (0xBF8), 64 bytes more than the file holds.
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
        // The damage functions index into the bytes and pop from them, which an empty vector does
        // not allow, so the test stops here if the entry was not written.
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
    // Unsigned subtraction wraps on purpose: 4 - 204 is 2^64 - 200. A plain sum of header, key and
    // binary sizes, 40 + 204 + (2^64 - 200), wraps round to 44, exactly the cut file's length, so
    // a check of that sum alone would accept the entry.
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
    // Stands for two keys whose entries get the same file name. The copied entry is whole and
    // undamaged, so only comparing the key stored inside it can tell that it belongs to another.
    fs::copy_file(fs::path(cache.EntryPath(other).native()), fs::path(cache.EntryPath(key).native()));
    EXPECT_TRUE(cache.Load(key).empty());
}

TEST_F(ProgramBinaryCacheFiles, NoFolderOrAnUnusableOneCostsNothingButTheBuild)
{
    // A cache made without a folder is disabled: storing does nothing and loading always misses,
    // so callers need no check of their own.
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
    // The failed store must leave the file that stands in the folder's place as it was.
    EXPECT_EQ(Bytes(folder / "taken"), (std::vector<unsigned char>{1, 2, 3}));
}

// Threads 0 and 2 store the same entry 40 times each while threads 1 and 3 load it. A load may
// miss, as nothing may be stored yet, but what it returns must be the whole binary.
TEST_F(ProgramBinaryCacheFiles, ReadersSeeWholeEntriesWhileOthersWrite)
{
    const ProgramBinaryCache cache = Cache();
    // The readers only raise this flag, and the check waits until every thread is joined.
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
    // After 80 stores by two writers one file is left, so no writer's temporary file outlives its
    // store.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
