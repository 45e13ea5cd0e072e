#pragma once

#include <windows.h>
#include <ole2.h>

#include <atomic>

namespace qvsdk::ui {

class native_window;

// The OLE drop target of one native window, embedded in it: files dropped on
// the window become the drop event (41) of the widget under the pointer, as a
// list of UTF-16 paths valid during the call. Its life is its window's:
// releasing the last reference frees nothing; the native window revokes the
// registration before it goes. Window thread only, but the reference count is
// atomic as COM requires.
class native_drop_target final : public IDropTarget {
public:
    explicit native_drop_target(native_window& served);

    // Once per window; remembered so that revoke undoes only what was done.
    void register_for(HWND target);
    void revoke();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
    HRESULT STDMETHODCALLTYPE DragLeave() override;
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
    native_window& served;
    HWND registered = nullptr;
    std::atomic<ULONG> references{1};
};

}  // namespace qvsdk::ui
