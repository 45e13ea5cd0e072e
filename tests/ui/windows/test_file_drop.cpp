// Files dropped on a toolkit window: the widget under the pointer that handles
// drops gets the files' paths with backslashes, folders left out; with no such
// widget the drop is refused. The drag source is a data object of our own, as
// the shell would hand it over.

#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <fstream>
#include <string>
#include <vector>

#include "qvsdk/ui/event_manager.h"
#include "qvsdk/ui/widgets/generic_panel.h"
#include "qvsdk/ui/window.h"
#include "qvsdk/ui/windows/windows_platform.h"
#include "win32_test_support.h"

namespace {

using namespace qvsdk::ui;

// Offers a file list (CF_HDROP) and nothing else.
class FileListData final : public IDataObject {
public:
    // Lays the names out as CF_HDROP expects: a DROPFILES header, then the names as UTF-16, each
    // ended by a null, with one more null after the last. For "a" and "bc" the list is 6
    // characters, so 12 bytes follow the 20-byte header.
    explicit FileListData(const std::vector<std::wstring>& names)
    {
        std::wstring list;
        for (const std::wstring& name : names)
            list += name + L'\0';
        list += L'\0';
        const SIZE_T bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        // GHND gives zeroed, movable memory: the header fields not set below stay zero, and the
        // handle has to be locked to get a pointer.
        memory = GlobalAlloc(GHND, bytes);
        auto* header = static_cast<DROPFILES*>(GlobalLock(memory));
        // An offset in bytes from the start of the header, so it has to match where the memcpy
        // below puts the list.
        header->pFiles = sizeof(DROPFILES);
        // Marks the names as wide characters; without it a reader would take the bytes as ANSI
        // text.
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
    }
    ~FileListData() { GlobalFree(memory); }

    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        // tymed is a set of flags, so a caller that accepts several media still matches as long as
        // global memory is among them.
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL))
            return DV_E_FORMATETC;
        // A copy the receiver releases.
        const SIZE_T bytes = GlobalSize(memory);
        HGLOBAL copy = GlobalAlloc(GHND, bytes);
        std::memcpy(GlobalLock(copy), GlobalLock(memory), bytes);
        GlobalUnlock(copy);
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        // With no release object, ReleaseStgMedium frees the handle itself. That is why the block
        // made in the constructor is never given out: the destructor frees that one.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override
    {
        *object = this;
        return S_OK;
    }
    // The object lives on the test's stack, so the counts are constants and Release never deletes
    // it.
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    HGLOBAL memory;
};

TEST(Win32FileDrop, DroppedFilesReachTheWidgetThatTakesThemWithoutFolders)
{
    if (!win32_test::HasDisplay())
        GTEST_SKIP() << "no X display for Wine windows";
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The process id keeps runs at the same time out of each other's folder.
    const std::wstring base = std::wstring(folder) + L"qv_drop_" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(base.c_str(), nullptr);
    const std::wstring first = base + L"\\first.txt";
    const std::wstring second = base + L"\\second.txt";
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the drop.
    std::ofstream(first.c_str()) << "1";
    std::ofstream(second.c_str()) << "2";
    // The same file spelled with forward slashes; the drop has to report it as `second`, with
    // backslashes.
    std::wstring secondSlashed = second;
    for (wchar_t& c : secondSlashed)
        c = c == L'\\' ? L'/' : c;

    window w;
    w.create("Drop", {100, 100, 300, 200}, 0);
    generic_panel target;
    target.create(w.get_root_widget(), {0, 0, 150, 200});
    generic_panel other;
    other.create(w.get_root_widget(), {150, 0, 150, 200});
    event_object handlers;
    std::vector<std::wstring> dropped;
    // Only `target`, the left half (x from 0 to 149), gets a drop handler; `other` covers the
    // right half and has none.
    event_manager::instance().add_event(&target, &handlers, event_type::drop, [&](const event_info& info) {
        // The event's value carries a pointer to the path list; it is copied so the test can
        // compare it after Drop has returned.
        dropped = *reinterpret_cast<const std::vector<std::wstring>*>(info.value);
    });
    w.show(true);

    // The test calls the drop target's methods directly, so no system drag loop runs.
    native_drop_target& drop = w.get_native_window().get_platform().drop_target;
    FileListData data({first, base, secondSlashed});
    const HWND handle = w.get_native_window().get_platform().handle();
    // Moves the real pointer to a client point and waits until the system reports it there, so the
    // cursor and the point passed to the drop target agree.
    const auto pointAt = [&](int x, int y) {
        POINT p{x, y};
        ClientToScreen(handle, &p);
        win32_test::MoveTo(p.x, p.y);
        win32_test::PumpUntil([&] {
            POINT now;
            GetCursorPos(&now);
            return now.x == p.x && now.y == p.y;
        });
        return POINTL{p.x, p.y};
    };

    // Over the widget without a drop handler: refused, nothing delivered.
    const POINTL elsewhere = pointAt(220, 100);
    // Starts as the opposite of the expected answer, so the check passes only if DragOver writes
    // the effect.
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(drop.DragOver(0, elsewhere, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));

    const POINTL over = pointAt(70, 100);
    effect = DROPEFFECT_NONE;
    drop.DragOver(0, over, &effect);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(drop.Drop(&data, 0, over, &effect), S_OK);
    // Three paths went in with the folder in the middle; the two files come out in their original
    // order.
    EXPECT_EQ(dropped, (std::vector<std::wstring>{first, second}));

    // The handler refers to the local `dropped`, so it is taken back before the test's locals go
    // away.
    event_manager::instance().remove_events(&handlers);
    DeleteFileW(first.c_str());
    DeleteFileW(second.c_str());
    // RemoveDirectoryW only removes an empty folder, so the files are deleted first.
    RemoveDirectoryW(base.c_str());
}

}  // namespace
