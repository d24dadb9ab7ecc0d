// Owners for the Win32 handle kinds more than one file needs, and the picture header the icon code and its
// tests share. Windows-only: include after windows.h.
#pragma once

#include "Handle.h"

namespace plat {

// Processes, tokens, mutexes, events: their failure value is null.
struct KernelHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};
using KernelHandle = Unique<KernelHandleTraits>;

// CreateFile's failure value is INVALID_HANDLE_VALUE, not null.
struct FileHandleTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { CloseHandle(h); }
};
using FileHandle = Unique<FileHandleTraits>;

struct FindTraits {
    using Handle = HANDLE;
    static Handle Empty() noexcept { return INVALID_HANDLE_VALUE; }
    static void Close(Handle h) noexcept { FindClose(h); }
};

struct RegKeyTraits {
    using Handle = HKEY;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { RegCloseKey(h); }
};
using RegKey = Unique<RegKeyTraits>;

// GDI objects (fonts, brushes, pens, bitmaps), held as the type the caller passes on.
template <class Object>
struct GdiTraits {
    using Handle = Object;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteObject(h); }
};
using GdiObject = Unique<GdiTraits<HGDIOBJ>>;

// Memory device contexts (CreateCompatibleDC), which DeleteDC ends, not ReleaseDC.
struct MemoryDcTraits {
    using Handle = HDC;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle h) noexcept { DeleteDC(h); }
};
using MemoryDc = Unique<MemoryDcTraits>;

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

template <class Interface>
struct ComTraits {
    using Handle = Interface*;
    static Handle Empty() noexcept { return nullptr; }
    static void Close(Handle p) noexcept { p->Release(); }
};
template <class Interface>
using ComPtr = Unique<ComTraits<Interface>>;

}  // namespace plat
