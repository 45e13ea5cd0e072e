// The Windows plug-in property list as the host reads it from the module.

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A four-character code as stored: a little-endian integer, so reversed.
Bytes Code(const char* code)
{
    return {static_cast<std::uint8_t>(code[3]), static_cast<std::uint8_t>(code[2]),
            static_cast<std::uint8_t>(code[1]), static_cast<std::uint8_t>(code[0])};
}

// A length byte, the text, zeros up to a whole number of words.
Bytes Text(const std::string& text)
{
    // "Quorvel" with its length byte fills exactly 8 bytes and gets no zeros, while "QV Pelorin"
    // needs one to reach 12.
    Bytes bytes((text.size() + 1 + 3) / 4 * 4, 0);
    bytes[0] = static_cast<std::uint8_t>(text.size());
    std::memcpy(bytes.data() + 1, text.data(), text.size());
    return bytes;
}

// The 10-byte header puts words at offsets such as 2 and 6 that are not multiples of four, so the
// value is copied out instead of read through a cast pointer. Windows' little-endian order matches
// the stored one.
std::uint32_t Word(const std::uint8_t* at)
{
    std::uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

struct Property {
    const char* key;
    std::uint32_t length;
    Bytes data;  // padded to whole words
};

std::wstring ModulePath()
{
    const std::string path = QV_PLUGIN_PATH;
    // Each char is widened on its own, which is right for a path in plain ASCII.
    return std::wstring(path.begin(), path.end());
}

}  // namespace

TEST(PluginPropertyList, HoldsTheTwelvePropertiesGlobalSetupAgreesWith)
{
    // Loading as a data file maps the module for its resources without running its code or
    // resolving its imports.
    HMODULE module = LoadLibraryExW(ModulePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr);
    HRSRC resource = FindResourceExW(module, L"PIPL", MAKEINTRESOURCEW(16000),
                                     MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_NE(resource, nullptr);
    // The pointer leads into the mapped module, so it is valid only until FreeLibrary, which is
    // why that comes last.
    const auto* pipl = static_cast<const std::uint8_t*>(LockResource(LoadResource(module, resource)));
    const DWORD size = SizeofResource(module, resource);
    ASSERT_NE(pipl, nullptr);

    // Codes and whole-word numbers are stored with their bytes reversed, but texts stay in reading
    // order. ePVR and eSVR are pairs of 16-bit numbers, each reversed in its own place: 13 and 9
    // are stored as 13, 0, 9, 0.
    const Property expected[] = {
        {"kind", 4, Code("eFKT")},
        {"name", 12, Text("QV Pelorin")},
        {"catg", 8, Text("Quorvel")},
        {"8664", 12, {'P', 'l', 'u', 'g', 'i', 'n', 'M', 'a', 'i', 'n', 0, 0}},
        {"eVER", 4, {0x3F, 0x00, 0x08, 0x00}},
        {"ePVR", 4, {2, 0, 0, 0}},
        {"eSVR", 4, {13, 0, 9, 0}},
        {"eINF", 2, {0, 0, 0, 0}},
        {"eGLO", 4, {0x00, 0x80, 0x00, 0x06}},
        {"eGL2", 4, {0x0E, 0x14, 0x00, 0x00}},
        {"eMNA", 16, Text("QUORVEL Sphere")},
        {"aeFL", 4, {0, 0, 0, 0}},
    };

    ASSERT_GE(size, 10u);
    EXPECT_EQ(pipl[0] | pipl[1] << 8, 1);
    EXPECT_EQ(Word(pipl + 2), 0u);
    EXPECT_EQ(Word(pipl + 6), 12u);
    std::size_t at = 10;
    for (const Property& property : expected) {
        SCOPED_TRACE(property.key);
        ASSERT_LE(at + 16 + property.data.size(), size);
        EXPECT_EQ(Bytes(pipl + at, pipl + at + 4), Code("8BIM"));
        EXPECT_EQ(Bytes(pipl + at + 4, pipl + at + 8), Code(property.key));
        EXPECT_EQ(Word(pipl + at + 8), 0u);
        EXPECT_EQ(Word(pipl + at + 12), property.length);
        EXPECT_EQ(Bytes(pipl + at + 16, pipl + at + 16 + property.data.size()), property.data);
        // Moves past the four header words and the padded data, for instance from 10 to 30 after
        // the first property.
        at += 16 + property.data.size();
    }
    EXPECT_EQ(at, size);
    FreeLibrary(module);
}

TEST(PluginPropertyList, NamesAnEntryPointTheModuleExports)
{
    // A full load this time, since GetProcAddress does not work on a module loaded as a data file.
    // The name looked up below is the text that the 8664 property holds.
    HMODULE module = LoadLibraryW(ModulePath().c_str());
    ASSERT_NE(module, nullptr);
    EXPECT_NE(GetProcAddress(module, "PluginMain"), nullptr);
    FreeLibrary(module);
}
