// The clipboard on Win32: the text as Unicode text, owned by no window.

#include "qvsdk/ui/clipboard.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "qvsdk/utils/strings.h"

namespace qvsdk::ui::clipboard {

void set(std::string_view text)
{
    const std::wstring wide = utf8_to_wstring(text);
    const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (memory == nullptr)
        return;
    void* target = GlobalLock(memory);
    if (target == nullptr) {
        GlobalFree(memory);
        return;
    }
    std::memcpy(target, wide.c_str(), bytes);
    GlobalUnlock(memory);

    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    // On success the clipboard owns the memory.
    if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
        GlobalFree(memory);
    CloseClipboard();
}

}  // namespace qvsdk::ui::clipboard
