// Win32 side of the agent's use of the desktop shell: starting programs, and starting them with the rights of
// the user's desktop when the agent runs elevated.
#include "PlatAgent.h"

#include <windows.h>
#include <exdisp.h>
#include <oleauto.h>
#include <servprov.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include "PlatWinText.h"
#include "WinHandles.h"

namespace plat {

bool ShellExecuteFile(const char* operation, const std::string& file, const char* parameters, const char* directory,
                      int show) {
    const std::wstring params = parameters ? Wide(parameters) : std::wstring();
    const std::wstring folder = directory ? Wide(directory) : std::wstring();
    const auto result = reinterpret_cast<std::intptr_t>(ShellExecuteW(nullptr, Wide(operation).c_str(), Wide(file).c_str(),
                                                                      parameters ? params.c_str() : nullptr,
                                                                      directory ? folder.c_str() : nullptr, show));
    return result > 32;
}

namespace {

// Bstr and ComScope (COM for this thread for one call) are WinHandles.h's.

template <class Interface>
ComPtr<Interface> QueryAs(IUnknown* from, REFIID iid) {
    void* raw = nullptr;
    if (!from || FAILED(from->QueryInterface(iid, &raw))) return {};
    return ComPtr<Interface>(static_cast<Interface*>(raw));
}

// A VARIANT that borrows a string (or is empty for no string); the string outlives the call it is passed to.
VARIANT TextArg(const Bstr& text) {
    VARIANT v;
    VariantInit(&v);
    if (text) {
        v.vt = VT_BSTR;
        v.bstrVal = text.get();
    }
    return v;
}

// The automation object of the desktop's shell: the process that runs the desktop and taskbar, with the user's
// own rights.
ComPtr<IShellDispatch2> DesktopShell() {
    void* raw = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows, &raw))) return {};
    ComPtr<IShellWindows> windows(static_cast<IShellWindows*>(raw));
    VARIANT none;
    VariantInit(&none);
    LONG desktopWindow = 0;
    IDispatch* rawDispatch = nullptr;
    // S_FALSE: no desktop window is registered (another shell, or none yet).
    if (windows.get()->FindWindowSW(&none, &none, SWC_DESKTOP, &desktopWindow, SWFO_NEEDDISPATCH, &rawDispatch) != S_OK) {
        if (rawDispatch) rawDispatch->Release();
        return {};
    }
    ComPtr<IDispatch> desktop(rawDispatch);
    ComPtr<IServiceProvider> provider = QueryAs<IServiceProvider>(desktop.get(), IID_IServiceProvider);
    if (!provider) return {};
    raw = nullptr;
    if (FAILED(provider.get()->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, &raw))) return {};
    ComPtr<IShellBrowser> browser(static_cast<IShellBrowser*>(raw));
    IShellView* rawView = nullptr;
    if (FAILED(browser.get()->QueryActiveShellView(&rawView)) || !rawView) return {};
    ComPtr<IShellView> view(rawView);
    raw = nullptr;
    if (FAILED(view.get()->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, &raw)) || !raw) return {};
    ComPtr<IDispatch> background(static_cast<IDispatch*>(raw));
    ComPtr<IShellFolderViewDual> folderView = QueryAs<IShellFolderViewDual>(background.get(), IID_IShellFolderViewDual);
    if (!folderView) return {};
    IDispatch* rawApplication = nullptr;
    if (FAILED(folderView.get()->get_Application(&rawApplication)) || !rawApplication) return {};
    ComPtr<IDispatch> application(rawApplication);
    return QueryAs<IShellDispatch2>(application.get(), IID_IShellDispatch2);
}

}  // namespace

namespace {

bool TokenElevated(HANDLE process) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return false;
    const KernelHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
}

}  // namespace

bool IsElevated() {
    if (!TokenElevated(GetCurrentProcess())) return false;
    // Elevated above the desktop only when the desktop's shell is not: with UAC off (or where every process
    // reads elevated, as under Wine) the shell has the same rights, and a plain start gives Thunderbird nothing
    // more than the desktop would. No shell window: no desktop shell to start through or compare with.
    const HWND shell = GetShellWindow();
    DWORD shellProcessId = 0;
    if (!shell || !GetWindowThreadProcessId(shell, &shellProcessId) || shellProcessId == 0) return false;
    const KernelHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcessId));
    return !process || !TokenElevated(process.get());
}

bool ShellExecuteAsDesktopUser(const std::string& file, const char* parameters, const char* directory, int show) {
    const ComScope com;
    if (!com) return false;
    const ComPtr<IShellDispatch2> shell = DesktopShell();
    if (!shell) return false;
    const Bstr fileText(SysAllocString(Wide(file).c_str()));
    const Bstr paramText(parameters ? SysAllocString(Wide(parameters).c_str()) : nullptr);
    const Bstr folderText(directory && *directory ? SysAllocString(Wide(directory).c_str()) : nullptr);
    const Bstr operation(SysAllocString(L"open"));
    if (!fileText || !operation) return false;
    VARIANT showArg;
    VariantInit(&showArg);
    showArg.vt = VT_I4;
    showArg.lVal = show;
    // The desktop's process starts the program; a file it cannot run is reported there, by the shell itself.
    return SUCCEEDED(shell.get()->ShellExecute(fileText.get(), TextArg(paramText), TextArg(folderText),
                                               TextArg(operation), showArg));
}

}  // namespace plat
