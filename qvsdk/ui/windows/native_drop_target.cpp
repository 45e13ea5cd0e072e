/*
 * Takes files dragged onto a native window through OLE and hands their paths to the window's owner
 * as a drop event. Once registered, OLE makes the calls: while the pointer moves, DragOver asks
 * the owner whether it accepts drops, and Drop copies the file list out of the data object and
 * sends it on. The lock taken in the constructor is given back by revoke, which has to run while
 * the registered window still exists.
 */
#include "windows_platform.h"

#include <shellapi.h>

#include <string>
#include <vector>

#include "qvsdk/ui/window.h"

namespace qvsdk::ui {

namespace {

// The medium of a data transfer, released with its holder.
class storage_medium {
public:
    // Zeroed, so that releasing a medium that was never filled does nothing.
    STGMEDIUM medium{};
    ~storage_medium() { ReleaseStgMedium(&medium); }
};

// The global memory of a file list, locked while the holder lives.
class locked_drop {
public:
    // files is null when the lock fails; Drop then counts no files and the destructor unlocks
    // nothing.
    explicit locked_drop(HGLOBAL memory) : memory(memory), files(static_cast<HDROP>(GlobalLock(memory))) {}
    ~locked_drop()
    {
        if (files != nullptr)
            GlobalUnlock(memory);
    }
    // A copy would unlock the same memory a second time.
    locked_drop(const locked_drop&) = delete;
    locked_drop& operator=(const locked_drop&) = delete;

    HDROP get() const { return files; }

private:
    HGLOBAL memory;
    HDROP files;
};

}  // namespace

native_drop_target::native_drop_target(native_window& served) : served(served)
{
    // Held as an outside object for the life of its window.
    CoLockObjectExternal(this, TRUE, FALSE);
}

void native_drop_target::register_for(HWND target)
{
    if (registered != nullptr)
        return;
    if (SUCCEEDED(RegisterDragDrop(target, this)))
        registered = target;
}

void native_drop_target::revoke()
{
    if (registered != nullptr)
        RevokeDragDrop(registered);
    registered = nullptr;
    CoLockObjectExternal(this, FALSE, TRUE);
}

HRESULT STDMETHODCALLTYPE native_drop_target::QueryInterface(REFIID id, void** object)
{
    if (object == nullptr)
        return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDropTarget)) {
        *object = static_cast<IDropTarget*>(this);
        // The caller gets a reference of its own and gives it back through Release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE native_drop_target::AddRef()
{
    return ++references;
}

// The object lives inside its window: the last release frees nothing.
ULONG STDMETHODCALLTYPE native_drop_target::Release()
{
    return --references;
}

HRESULT STDMETHODCALLTYPE native_drop_target::DragEnter(IDataObject*, DWORD, POINTL, DWORD*)
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE native_drop_target::DragOver(DWORD, POINTL, DWORD* effect)
{
    window* owner = served.get_platform().owner;
    if (effect != nullptr)
        *effect = owner != nullptr && owner->verify_event(event_type::drop) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE native_drop_target::DragLeave()
{
    return S_OK;
}

HRESULT STDMETHODCALLTYPE native_drop_target::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect)
{
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    storage_medium held;
    if (data == nullptr || FAILED(data->GetData(&format, &held.medium)))
        return E_UNEXPECTED;

    std::vector<std::wstring> paths;
    {
        // The inner scope unlocks the memory before the event is sent, and before held releases
        // it.
        const locked_drop files(held.medium.hGlobal);
        const UINT count = files.get() != nullptr ? DragQueryFileW(files.get(), 0xFFFFFFFF, nullptr, 0) : 0;
        for (UINT i = 0; i < count; ++i) {
            // The length comes without the terminator: for a path of 8 characters the buffer has
            // 9, the second call writes its null into the last, and the resize takes it off.
            std::wstring name(DragQueryFileW(files.get(), i, nullptr, 0) + 1, L'\0');
            DragQueryFileW(files.get(), i, name.data(), static_cast<UINT>(name.size()));
            name.resize(name.size() - 1);
            const DWORD attributes = GetFileAttributesW(name.c_str());
            // Folders, and paths whose attributes cannot be read, are left out.
            if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY))
                continue;
            for (wchar_t& c : name)
                c = c == L'/' ? L'\\' : c;
            paths.push_back(std::move(name));
        }
    }
    // Sent even when no path was kept, so a handler has to expect an empty list.
    if (window* owner = served.get_platform().owner)
        owner->process_event(event_type::drop, reinterpret_cast<std::uint64_t>(&paths));
    if (effect != nullptr)
        *effect = DROPEFFECT_COPY;
    return S_OK;
}

}  // namespace qvsdk::ui
