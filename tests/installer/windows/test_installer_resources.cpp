/*
 * Checks the resources linked into the running test executable: the icon group, the manifest and
 * the carried plug-in. Raw bytes come through own_resource, which yields a null pointer and size 0
 * when a resource is absent, so each test asserts the pointer before reading. The icon test first
 * parses the group directory, then loads each size through the system and samples pixels that
 * icon_pixels has copied out.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "installer_resources.h"
#include "plugin_size.h"

#include <string>
#include <utility>
#include <vector>

namespace {

// The program's own resources: this test program carries the installer's.
std::pair<const BYTE*, DWORD> own_resource(LPCWSTR name, LPCWSTR type)
{
    const HMODULE self = GetModuleHandleW(nullptr);
    const HRSRC found = FindResourceW(self, name, type);
    if (found == nullptr)
        return {nullptr, 0};
    // The pointer leads into the loaded module, so it stays valid while the program runs and
    // callers free nothing.
    return {static_cast<const BYTE*>(LockResource(LoadResource(self, found))), SizeofResource(self, found)};
}

std::vector<std::uint32_t> icon_pixels(HICON icon, int size)
{
    ICONINFO info{};
    // ASSERT macros return void and cannot be used in a function that returns a value.
    EXPECT_TRUE(GetIconInfo(icon, &info));
    BITMAP bitmap{};
    GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
    EXPECT_EQ(bitmap.bmWidth, size);
    EXPECT_EQ(bitmap.bmHeight, size);
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = size;
    // A negative height asks for rows from the top down, so the pixel at row y, column x is at y *
    // size + x.
    format.bmiHeader.biHeight = -size;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
    const HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDIBits(screen, info.hbmColor, 0, static_cast<UINT>(size), pixels.data(), &format, DIB_RGB_COLORS),
              size);
    ReleaseDC(nullptr, screen);
    // GetIconInfo creates both bitmaps for the caller, and DestroyIcon does not free them.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return pixels;
}

// The icon group lists the four sizes at 32 bits per pixel, and each is our
// picture: clear corners, a lit green sphere in the middle.
TEST(InstallerResources, TheIconGroupHoldsEverySizeOfThePicture)
{
    const auto [group, group_size] = own_resource(MAKEINTRESOURCEW(IDI_APPICON), RT_GROUP_ICON);
    ASSERT_NE(group, nullptr);
    ASSERT_GE(group_size, 6u);
    // Little-endian count after two 16-bit fields: bytes 4 and 0 give 4, and the size must then be
    // 6 + 14 * 4 = 62.
    const int count = group[4] | group[5] << 8;
    ASSERT_EQ(group_size, 6u + 14u * static_cast<DWORD>(count));
    std::vector<std::pair<int, int>> entries;
    for (int i = 0; i < count; ++i) {
        const BYTE* entry = group + 6 + 14 * i;
        // A width of 256 does not fit in a byte and is stored as 0.
        entries.emplace_back(entry[0] == 0 ? 256 : entry[0], entry[6] | entry[7] << 8);
    }
    EXPECT_EQ(entries, (std::vector<std::pair<int, int>>{{32, 32}, {48, 32}, {64, 32}, {128, 32}}));

    for (const int size : {32, 48, 64, 128}) {
        SCOPED_TRACE(size);
        const HICON icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_APPICON), IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr);
        const std::vector<std::uint32_t> pixels = icon_pixels(icon, size);
        DestroyIcon(icon);
        // BGRA in memory: alpha in the top byte.
        const auto alpha = [](std::uint32_t p) { return p >> 24; };
        const auto red = [](std::uint32_t p) { return (p >> 16) & 0xff; };
        const auto green = [](std::uint32_t p) { return (p >> 8) & 0xff; };
        const auto blue = [](std::uint32_t p) { return p & 0xff; };
        EXPECT_EQ(alpha(pixels.front()), 0u);
        EXPECT_EQ(alpha(pixels.back()), 0u);
        // Slightly below the centre: size 128 samples row 70, column 64; size 32 samples row 17,
        // column 16.
        const std::uint32_t middle = pixels[static_cast<std::size_t>(size / 2 + 6 * size / 128) * size + size / 2];
        EXPECT_EQ(alpha(middle), 255u);
        // The margin is added on the right because an unsigned difference would wrap when green is
        // the smaller.
        EXPECT_GT(green(middle), red(middle) + 40);
        EXPECT_GT(green(middle), blue(middle) + 40);
    }
}

TEST(InstallerResources, TheManifestAsksForNoRightsAndPerMonitorScaling)
{
    const auto [text, size] = own_resource(MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(text, nullptr);
    // The length is passed because resource data need not end in a null.
    const std::string manifest(reinterpret_cast<const char*>(text), size);
    EXPECT_NE(manifest.find("<requestedExecutionLevel level=\"asInvoker\" uiAccess=\"false\"/>"), std::string::npos);
    EXPECT_NE(manifest.find(">True/PM</dpiAware>"), std::string::npos);
}

// The required-space figure is the size of the plug-in module carried.
TEST(InstallerResources, TheRequiredSpaceIsThatOfThePluginCarried)
{
    const auto [module, size] = own_resource(MAKEINTRESOURCEW(QV_PLUGIN_RESOURCE), RT_RCDATA);
    ASSERT_NE(module, nullptr);
    EXPECT_GT(size, 1024u * 1024u);
    EXPECT_EQ(installer_texts::plugin_bytes, size);
    EXPECT_FLOAT_EQ(installer_texts::megabytes_per_target, static_cast<float>(size / 1048576.0));
}

}  // namespace
