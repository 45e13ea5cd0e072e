// Writes the Unicode text on the clipboard into the file named by its
// argument: the test's independent reader of the clipboard.

#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return 2;
    FILE* out = _wfopen(argv[1], L"wb");
    if (out == nullptr)
        return 3;
    int status = 1;
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                std::fwrite(text, sizeof(wchar_t), std::wcslen(text), out);
                GlobalUnlock(data);
                status = 0;
            }
        }
        CloseClipboard();
    }
    std::fclose(out);
    return status;
}
