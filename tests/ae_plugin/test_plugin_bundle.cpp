// The macOS plug-in bundle as the host reads it: the property list in the
// bundle's resource file (a resource fork, big-endian throughout), the
// bundle's description, and the module the host loads from it.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin_module.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string bundle = QV_PLUGIN_BUNDLE;

// A file that cannot be opened yields no bytes instead of an error, so a missing file shows up as
// a failed size or content check in the test that reads it.
Bytes ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The result is 32 bits wide so that Big32 can shift it left by 16 without losing its upper half.
std::uint32_t Big16(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) << 8 | at[1];
}

std::uint32_t Big32(const std::uint8_t* at)
{
    // The bytes 00 08 00 3F give 0x0008 and 0x003F, which join to 0x0008003F.
    return Big16(at) << 16 | Big16(at + 2);
}

// In a big-endian file a four-character code lies in reading order, so the characters are copied
// as they are. The argument needs at least four.
Bytes Code(const char* code)
{
    return Bytes(code, code + 4);
}

Bytes Text(const std::string& text)
{
    // A length byte and the text, rounded up to a multiple of four with zeros. "QV Pelorin" has 10
    // characters: 10 + 1 + 3 is 14, which rounds down to 12, so one zero follows the text. The
    // single length byte limits the text to 255 characters.
    Bytes bytes((text.size() + 1 + 3) / 4 * 4, 0);
    bytes[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(bytes.data() + 1, text.data(), text.size());
    return bytes;
}

struct Property {
    const char* key;
    // The length the list states, which can be less than the bytes stored: eINF states 2 but
    // occupies 4.
    std::uint32_t length;
    Bytes data;  // padded to whole words
};

// The data of resource (type, id) in a resource fork; empty when absent.
Bytes FindResource(const Bytes& fork, const char* type, std::uint32_t id)
{
    if (fork.size() < 16)
        return {};
    const std::uint32_t data_offset = Big32(&fork[0]);
    const std::uint32_t map_offset = Big32(&fork[4]);
    // The map's fixed part takes 28 bytes and the type count that normally follows it 2 more.
    if (map_offset + 30 > fork.size())
        return {};
    const std::uint8_t* map = &fork[map_offset];
    // The map holds the type list's offset at byte 24, counted from the start of the map.
    const std::uint8_t* types = map + Big16(map + 24);
    // The fork stores the numbers of types and of resources less one, hence the + 1 here and
    // below.
    const std::uint32_t type_count = Big16(types) + 1;
    for (std::uint32_t t = 0; t < type_count; ++t) {
        // An 8-byte entry follows the 2-byte count for each type: the code, the resource count,
        // and the offset of its references from the start of the type list.
        const std::uint8_t* entry = types + 2 + 8 * t;
        if (std::memcmp(entry, type, 4) != 0)
            continue;
        const std::uint32_t count = Big16(entry + 4) + 1;
        const std::uint8_t* references = types + Big16(entry + 6);
        for (std::uint32_t r = 0; r < count; ++r) {
            const std::uint8_t* reference = references + 12 * r;
            if (Big16(reference) != id)
                continue;
            // The top byte of this word holds attributes, so only the low 24 bits are the offset
            // into the data area. The data there starts with its own 4-byte length, which the copy
            // leaves out.
            const std::uint32_t at = data_offset + (Big32(reference + 4) & 0xFFFFFFu);
            const std::uint32_t length = Big32(&fork[at]);
            if (at + 4 + length > fork.size())
                return {};
            return Bytes(fork.begin() + at + 4, fork.begin() + at + 4 + length);
        }
    }
    return {};
}

TEST(PluginBundle, ResourcesHoldTheTwelvePropertiesGlobalSetupAgreesWith)
{
    const Bytes pipl = FindResource(ReadFile(bundle + "/Contents/Resources/QVPelorin.rsrc"), "PiPL", 16000);
    // The list's header is 10 bytes long. An absent resource comes back empty and stops the test
    // here, before the reads below.
    ASSERT_GE(pipl.size(), 10u);

    const Property expected[] = {
        {"kind", 4, Code("eFKT")},
        {"name", 12, Text("QV Pelorin")},
        {"catg", 8, Text("Quorvel")},
        {"mi64", 12, {'P', 'l', 'u', 'g', 'i', 'n', 'M', 'a', 'i', 'n', 0, 0}},
        {"eVER", 4, {0x00, 0x08, 0x00, 0x3F}},
        {"ePVR", 4, {0, 2, 0, 0}},
        {"eSVR", 4, {0, 13, 0, 9}},
        {"eINF", 2, {0, 0, 0, 0}},
        {"eGLO", 4, {0x06, 0x00, 0x80, 0x00}},
        {"eGL2", 4, {0x00, 0x00, 0x14, 0x0E}},
        {"eMNA", 16, Text("QUORVEL Sphere")},
        {"aeFL", 4, {0, 0, 0, 0}},
    };

    EXPECT_EQ(Big16(&pipl[0]), 1u);
    EXPECT_EQ(Big32(&pipl[2]), 0u);
    EXPECT_EQ(Big32(&pipl[6]), 12u);
    // The header is a 2-byte number, a word and the property count, so the first property starts
    // at 10.
    std::size_t at = 10;
    for (const Property& property : expected) {
        SCOPED_TRACE(property.key);
        // A property is four words (vendor code, key, id and stated length) followed by its padded
        // data. This must stop the test before the slices below could run past the end.
        ASSERT_LE(at + 16 + property.data.size(), pipl.size());
        EXPECT_EQ(Bytes(pipl.begin() + at, pipl.begin() + at + 4), Code("8BIM"));
        EXPECT_EQ(Bytes(pipl.begin() + at + 4, pipl.begin() + at + 8), Code(property.key));
        EXPECT_EQ(Big32(&pipl[at + 8]), 0u);
        EXPECT_EQ(Big32(&pipl[at + 12]), property.length);
        EXPECT_EQ(Bytes(pipl.begin() + at + 16, pipl.begin() + at + 16 + property.data.size()), property.data);
        // The step uses the padded size, not the stated length. The first property, with 4 bytes
        // of data, takes the position from 10 to 30, and the second, with 12, to 58.
        at += 16 + property.data.size();
    }
    // Ending exactly at the size shows that nothing follows the twelfth property.
    EXPECT_EQ(at, pipl.size());
}

TEST(PluginBundle, DescribesAnEffectWhoseExecutableIsTheModule)
{
    const Bytes kind = ReadFile(bundle + "/Contents/PkgInfo");
    EXPECT_EQ(std::string(kind.begin(), kind.end()), "eFKTFXTC");
    const Bytes info = ReadFile(bundle + "/Contents/Info.plist");
    const std::string plist(info.begin(), info.end());
    // The list is searched as plain text, so the line break and single tab between key and value
    // are part of what must match.
    EXPECT_NE(plist.find("<key>CFBundleExecutable</key>\n\t<string>QVPelorin</string>"), std::string::npos);
    EXPECT_NE(plist.find("<key>CFBundlePackageType</key>\n\t<string>eFKT</string>"), std::string::npos);
    EXPECT_NE(plist.find("<key>CFBundleVersion</key>\n\t<string>1.0.0.63</string>"), std::string::npos);
}

// The host loads the plug-in from the bundle as from the bare module: the
// entry point the property list names is there.
TEST(PluginBundle, TheHostLoadsThePlugInFromTheBundle)
{
    const headless::PluginModule module(bundle);
    EXPECT_EQ(module.Path(), bundle + "/Contents/MacOS/QVPelorin");
    ASSERT_NE(module.Main(), nullptr);
    // The first call returns the module's version function and the second runs it, so module must
    // still be loaded here.
    const PF_PluginVersion version = module.Version()();
    EXPECT_EQ(version.major, 1u);
    EXPECT_EQ(version.build, 63u);
    // A folder that is no bundle does not load.
    EXPECT_THROW(headless::PluginModule(bundle + "/Contents"), std::runtime_error);
}

}  // namespace
