// Owners for the Win32 handle kinds, the scopes that put something back (COM on a thread, an object selected into
// a DC), and the picture header the icon code and its tests share: one home for each, whichever program needs it.
// Windows-only: include after windows.h.
#pragma once

#include <objbase.h>
#include <oleauto.h>

#include "Handle.h"

namespace plat {

// Traits of a handle kind: its type, its failure value (null, or INVALID_HANDLE_VALUE) and the call that closes it.
template <class H, auto CloseFunction>
struct NullEmptyTraits {
    using Handle = H;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { CloseFunction(h); }
};
template <auto CloseFunction>
struct InvalidEmptyTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseFunction(h); }
};

// Processes, tokens, mutexes, events: their failure value is null.
using KernelHandleTraits = NullEmptyTraits<HANDLE, &CloseHandle>;
using KernelHandle = Unique<KernelHandleTraits>;
// CreateFile's failure value is INVALID_HANDLE_VALUE, not null; FindFirstFile's too.
using FileHandleTraits = InvalidEmptyTraits<&CloseHandle>;
using FileHandle = Unique<FileHandleTraits>;
using FindTraits = InvalidEmptyTraits<&FindClose>;
using KeyTraits = NullEmptyTraits<HKEY, &RegCloseKey>;
using UniqueKey = Unique<KeyTraits>;
// An icon of the program's own (LoadImage, CreateIconIndirect), which DestroyIcon ends.
using HiconTraits = NullEmptyTraits<HICON, &DestroyIcon>;
using IconHandle = Unique<HiconTraits>;
// Memory the shell hands over (an item list, a path) for CoTaskMemFree.
template <class Pointer>
using CoTaskMemTraits = NullEmptyTraits<Pointer, &CoTaskMemFree>;
using BstrTraits = NullEmptyTraits<BSTR, &SysFreeString>;
using Bstr = Unique<BstrTraits>;
// GDI objects (fonts, brushes, pens, bitmaps), held as the type the caller passes on.
template <class Object>
using GdiTraits = NullEmptyTraits<Object, &DeleteObject>;
using GdiObject = Unique<GdiTraits<HGDIOBJ>>;
// Memory device contexts (CreateCompatibleDC), which DeleteDC ends, not ReleaseDC.
using MemoryDcTraits = NullEmptyTraits<HDC, &DeleteDC>;
using MemoryDc = Unique<MemoryDcTraits>;

// A window's device context (GetDC), given back with ReleaseDC to the same window; null window: the screen's.
class WindowDc {
public:
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    ~WindowDc() {
        if (dc_) ReleaseDC(window_, dc_);
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }

private:
    HWND window_;
    HDC dc_;
};

// Selects an object into a DC for one scope and puts the old one back, so the object can be deleted after.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), old_(dc ? SelectObject(dc, object) : nullptr) {}
    ~SelectedObject() {
        if (old_) SelectObject(dc_, old_);
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A square top-down 32-bit picture's header, as the agent draws its icons: pixels 0xAARRGGBB, rows top to bottom.
inline BITMAPINFO TopDownBitmap(int size) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = size;
    info.bmiHeader.biHeight = -size;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// A COM interface, which Release ends.
template <class Interface>
struct ComTraits {
    using Handle = Interface*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle p) noexcept { p->Release(); }
};
template <class Interface>
using ComPtr = Unique<ComTraits<Interface>>;

// COM for this thread, single-threaded, for one scope. A thread that already has COM in the other apartment model
// (RPC_E_CHANGED_MODE) can still make the calls, but must not uninitialise what it did not initialise; S_FALSE
// (already initialised the same way) must be balanced like S_OK. Usable tells whether calls may be made.
class ComScope {
public:
    ComScope() noexcept {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        initialised_ = SUCCEEDED(hr);
        usable_ = initialised_ || hr == RPC_E_CHANGED_MODE;
    }
    ~ComScope() {
        if (initialised_) CoUninitialize();
    }
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    bool Initialised() const noexcept { return initialised_; }
    bool Usable() const noexcept { return usable_; }
    explicit operator bool() const noexcept { return usable_; }

private:
    bool initialised_ = false, usable_ = false;
};

}  // namespace plat
