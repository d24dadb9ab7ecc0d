// The configuration program: one dialog that edits MPerch.ini.
#include <windows.h>
#include <commctrl.h>
#include <objbase.h>

#include "WinHandles.h"
#include "PlatWinText.h"
#include "uAgentControl.h"
#include "uMain.h"
#include "uSettings.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    // One dialog per copy: two would each save over what the other loaded. A second start brings the first
    // one forward instead; another copy's dialog has its own settings file and runs beside this one.
    plat::KernelHandle oneDialog(CreateMutexW(nullptr, FALSE, plat::Wide(DialogMutexName(ProgramFolder())).c_str()));
    if (oneDialog && GetLastError() == ERROR_ALREADY_EXISTS) {
        if (HWND other = reinterpret_cast<HWND>(FindOtherDialog(kDialogCaption))) {
            if (IsIconic(other)) ShowWindow(other, SW_RESTORE);
            SetForegroundWindow(other);
        }
        return 0;
    }
    // COM for the shell link object, single-threaded on this thread.
    const plat::ComScope com;
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_TAB_CLASSES | ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);

    TForm1 form;
    if (!form.Create(instance, show)) return 1;
    MSG msg;
    // Unicode all the way: an ANSI loop would turn a typed character the code page lacks into "?".
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (form.PreTranslate(msg) || IsDialogMessageW(form.Handle(), &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
