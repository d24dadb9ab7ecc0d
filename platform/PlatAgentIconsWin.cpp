// Win32 side of the agent's icons: the pictures, the badge drawn on them, their size at the window's DPI, and
// the notification area's record.
#include "PlatAgent.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "PlatBadge.h"
#include "PlatText.h"
#include "PlatWinText.h"
#include "WinDpi.h"
#include "WinHandles.h"

namespace plat {

namespace {

HWND AsHwnd(Window window) { return reinterpret_cast<HWND>(window); }

}  // namespace

void IconTraits::Close(Handle h) noexcept { DestroyIcon(static_cast<HICON>(h)); }

Icon LoadIconSized(const char* resourceName, int size) {
    return Icon(LoadImageA(GetModuleHandleA(nullptr), resourceName, IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
}

namespace {

using Selected = SelectedObject;

// A top-down 32-bit DIB section; bits points at its size * size pixels.
GdiObject NewImage(int size, std::uint32_t*& bits) {
    const BITMAPINFO info = TopDownBitmap(size);
    void* raw = nullptr;
    GdiObject image(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &raw, nullptr, 0));
    bits = image ? static_cast<std::uint32_t*>(raw) : nullptr;
    return image;
}

// The picture's pixels with straight alpha: its own alpha where it has any, else opaque where its mask says so
// (the 256-colour images).
bool ReadPicture(HICON icon, int size, std::uint32_t* out) {
    ICONINFO info{};
    if (!GetIconInfo(icon, &info)) return false;
    GdiObject color(info.hbmColor), mask(info.hbmMask);
    if (!color) return false;
    BITMAPINFO bi = TopDownBitmap(size);
    MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!dc || GetDIBits(dc.get(), static_cast<HBITMAP>(color.get()), 0, static_cast<UINT>(size), out, &bi,
                         DIB_RGB_COLORS) == 0)
        return false;
    const std::size_t n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    bool hasAlpha = false;
    for (std::size_t i = 0; i < n && !hasAlpha; ++i) hasAlpha = (out[i] >> 24) != 0;
    if (hasAlpha) return true;
    std::vector<std::uint32_t> maskBits(n);
    if (!mask || GetDIBits(dc.get(), static_cast<HBITMAP>(mask.get()), 0, static_cast<UINT>(size), maskBits.data(),
                           &bi, DIB_RGB_COLORS) == 0)
        return false;
    // A set mask bit is a transparent pixel.
    for (std::size_t i = 0; i < n; ++i) out[i] = (maskBits[i] & 0xFFFFFF) ? 0 : (out[i] | 0xFF000000u);
    return true;
}

struct BadgeColors {
    COLORREF fill, outline, text;
};

BadgeColors ChooseBadgeColors() {
    HIGHCONTRASTW contrast{};
    contrast.cbSize = sizeof contrast;
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) && (contrast.dwFlags & HCF_HIGHCONTRASTON))
        return {GetSysColor(COLOR_HIGHLIGHT), GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_HIGHLIGHTTEXT)};
    // A strong red with white reads on the blue and the grey picture alike, and on light and dark taskbars.
    return {RGB(208, 30, 38), RGB(255, 255, 255), RGB(255, 255, 255)};
}

// COLORREF (0x00BBGGRR) as a pixel's 0x00RRGGBB.
std::uint32_t Argb(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// The badge in a bold system font sized to the icon, for the larger sizes. It is drawn on a canvas of its own
// filled with a key colour none of its colours has: GDI leaves alpha at zero, so what it touched is found by
// colour and copied opaque. Text without smoothing leaves no blend with the key.
bool DrawFontBadge(std::vector<std::uint32_t>& pixels, int size, const std::string& text, const BadgeColors& colors) {
    const std::size_t n = pixels.size();
    std::uint32_t* canvas = nullptr;
    GdiObject canvasImage = NewImage(size, canvas);
    MemoryDc dc(CreateCompatibleDC(nullptr));
    if (!canvasImage || !dc) return false;
    std::uint32_t key = 0x00010203;
    for (COLORREF c : {colors.fill, colors.outline, colors.text})
        if (Argb(c) == key) key = 0x00040506;
    std::fill(canvas, canvas + n, key);
    Selected canvasSelected(dc.get(), canvasImage.get());

    // Height about 60 % of the icon; the font as large as lets the text fit the icon's width.
    const int height = (size * 6 + 5) / 10;
    const int pad = height >= 12 ? 2 : 1;
    const std::wstring wide = Wide(text);
    SIZE extent{};
    GdiObject font;
    for (int em = height + 1; em >= 6; --em) {
        font.reset(CreateFontW(-em, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                               CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
        if (!font) return false;
        Selected fontSelected(dc.get(), font.get());
        GetTextExtentPoint32W(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &extent);
        if (extent.cx + 2 * pad <= size) break;
    }
    const int width = std::min(size, std::max(height, static_cast<int>(extent.cx) + 2 * pad));
    RECT badge{size - width, size - height, size, size};
    {
        GdiObject brush(CreateSolidBrush(colors.fill));
        GdiObject pen(CreatePen(PS_SOLID, size >= 32 ? 2 : 1, colors.outline));
        if (!brush || !pen) return false;
        Selected brushSelected(dc.get(), brush.get());
        Selected penSelected(dc.get(), pen.get());
        RoundRect(dc.get(), badge.left, badge.top, badge.right, badge.bottom, height, height);
    }
    {
        Selected fontSelected(dc.get(), font.get());
        SetBkMode(dc.get(), TRANSPARENT);
        SetTextColor(dc.get(), colors.text);
        DrawTextW(dc.get(), wide.c_str(), static_cast<int>(wide.size()), &badge,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    }
    GdiFlush();
    for (std::size_t i = 0; i < n; ++i)
        if ((canvas[i] & 0xFFFFFF) != key) pixels[i] = canvas[i] | 0xFF000000u;
    return true;
}

}  // namespace

Icon DrawBadge(const Icon& picture, int size, const std::string& text) {
    if (!picture || size <= 0 || size > 256 || text.empty()) return Icon();
    const std::size_t n = static_cast<std::size_t>(size) * static_cast<std::size_t>(size);
    std::vector<std::uint32_t> pixels(n);
    if (!ReadPicture(static_cast<HICON>(picture.get()), size, pixels.data())) return Icon();

    const BadgeColors colors = ChooseBadgeColors();
    if (size >= kPixelBadgeBelow ||
        !PaintPixelBadge(pixels, size, text, Argb(colors.fill), Argb(colors.outline), Argb(colors.text))) {
        if (!DrawFontBadge(pixels, size, text, colors)) return Icon();
    }

    std::uint32_t* bits = nullptr;
    GdiObject color = NewImage(size, bits);
    // All zero: the alpha channel alone says what shows.
    std::vector<std::uint8_t> maskBits(static_cast<std::size_t>((size + 15) / 16 * 2) * static_cast<std::size_t>(size));
    GdiObject mask(CreateBitmap(size, size, 1, 1, maskBits.data()));
    if (!color || !mask) return Icon();
    std::copy(pixels.begin(), pixels.end(), bits);
    GdiFlush();
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = static_cast<HBITMAP>(color.get());
    info.hbmMask = static_cast<HBITMAP>(mask.get());
    // The system copies both bitmaps; ours go at the end of the scope.
    return Icon(CreateIconIndirect(&info));
}

// The DPI look-ups are WinDpi.h's.
int SmallIconSize(Window window) {
    if (window != NoWindow && HasMetricsForDpi())
        if (const UINT dpi = DpiOfWindow(AsHwnd(window))) return MetricAtDpi(SM_CXSMICON, dpi);
    return GetSystemMetrics(SM_CXSMICON);
}

int SmallIconSizeForDpi(Window window, unsigned dpi) {
    if (dpi != 0 && HasMetricsForDpi()) return MetricAtDpi(SM_CXSMICON, dpi);
    return SmallIconSize(window);
}

namespace {

// The text in the field, never more than it holds with its zero; the caller has cut it already.
template <std::size_t N>
void CopyField(WCHAR (&field)[N], const std::string& utf8) {
    const std::wstring text = Wide(CutToUtf16Units(utf8, N - 1));
    const std::size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n * sizeof(WCHAR));
    field[n] = L'\0';
}

}  // namespace

bool NotifyIcon(NotifyAction action, const TrayIconData& data) {
    NOTIFYICONDATAW record{};
    // The second form: the first that carries a balloon (NIF_INFO). Every shell from Windows 2000 to 11 takes it
    // without a version call; the third form only adds a GUID we do not use, and later forms are refused
    // by older shells.
    record.cbSize = NOTIFYICONDATAW_V2_SIZE;
    record.hWnd = AsHwnd(data.hWnd);
    record.uID = data.uID;
    record.uFlags = data.uFlags;
    record.uCallbackMessage = data.uCallbackMessage;
    record.hIcon = static_cast<HICON>(data.hIcon);
    static_assert(kTipUnits == sizeof record.szTip / sizeof(WCHAR), "the tip has the record's size");
    static_assert(kInfoUnits == sizeof record.szInfo / sizeof(WCHAR), "balloon text has the record's size");
    static_assert(kInfoTitleUnits == sizeof record.szInfoTitle / sizeof(WCHAR), "balloon title has the record's size");
    CopyField(record.szTip, data.szTip);
    CopyField(record.szInfo, data.szInfo);
    CopyField(record.szInfoTitle, data.szInfoTitle);
    record.dwInfoFlags = data.dwInfoFlags;
    return Shell_NotifyIconW(static_cast<DWORD>(action), &record) != FALSE;
}

}  // namespace plat
