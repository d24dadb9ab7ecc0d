// Stands in for the shell's notification window ("Shell_TrayWnd") and writes each tooltip a program's icon
// carries, as the shell receives it, to a file a script can follow:
//   traytip OUTFILE      one line per icon call that sets a tip: "<ms> tip <text>" in UTF-8, line breaks as \n
//                        and backslashes as \\; "<ms> gone" when the icon is removed; "<ms> ready" once the window
//                        exists. <ms> is the system time in milliseconds since 1970, to set beside the script's.
// Ends when its standard input closes. Under Wine the icon calls arrive as WM_COPYDATA whose data begins with
// the window (32 bits), the id, the flags and the callback message (32 bits each), then the tip in 128 UTF-16
// units; the copy's dwData is the call (add, modify, delete).
#include <windows.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr size_t kTipOffset = 16;
constexpr size_t kTipUnits = 128;
constexpr UINT kTipFlag = 0x4;          // NIF_TIP
constexpr ULONG_PTR kDeleteCall = 2;    // NIM_DELETE

HANDLE out = INVALID_HANDLE_VALUE;

void WriteLine(const std::string& line) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const unsigned long long ms = ticks / 10000 - 11644473600000ULL;  // from 1601 to 1970
    const std::string text = std::to_string(ms) + " " + line + "\n";
    DWORD written = 0;
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    FlushFileBuffers(out);
}

std::string Escaped(const wchar_t* tip, size_t units) {
    std::wstring wide(tip, units);
    std::string utf8(wide.size() * 3 + 1, '\0');
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                                      static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::string escaped;
    for (char c : utf8) {
        if (c == '\\')
            escaped += "\\\\";
        else if (c == '\n')
            escaped += "\\n";
        else if (c == '\r')
            escaped += "\\r";
        else
            escaped += c;
    }
    return escaped;
}

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_COPYDATA) {
        const auto* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        if (copy->dwData == kDeleteCall) {
            WriteLine("gone");
            return TRUE;
        }
        if (copy->cbData < kTipOffset + kTipUnits * sizeof(wchar_t)) return FALSE;
        const auto* bytes = static_cast<const unsigned char*>(copy->lpData);
        UINT flags = 0;
        std::memcpy(&flags, bytes + 8, sizeof flags);
        if (flags & kTipFlag) {
            wchar_t tip[kTipUnits] = {};
            std::memcpy(tip, bytes + kTipOffset, sizeof tip);
            size_t units = 0;
            while (units < kTipUnits && tip[units]) ++units;
            WriteLine("tip " + Escaped(tip, units));
        }
        return TRUE;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

// Closes the output file however main ends.
struct OutFile {
    ~OutFile() {
        if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    }
};

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    OutFile owner;
    out = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) return 3;
    WNDCLASSW wc{};
    wc.lpfnWndProc = Proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"Shell_TrayWnd";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(0, L"Shell_TrayWnd", nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  wc.hInstance, nullptr);
    if (!window) return 4;
    // The script ends this program by closing its input; a thread waits for that, the window keeps serving.
    std::thread([window] {
        char buffer[64];
        DWORD read = 0;
        HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
        while (ReadFile(in, buffer, sizeof buffer, &read, nullptr) && read > 0) {
        }
        PostMessageW(window, WM_CLOSE, 0, 0);
    }).detach();
    WriteLine("ready");
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    return 0;
}
