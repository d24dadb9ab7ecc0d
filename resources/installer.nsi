; Per-user installer: no administrator rights, installed into the user's own programs folder, because
; the settings file lives beside the programs and must stay writable by the user.
; makensis -DARCH=x86_64|i686 -DSOURCE=<folder with the programs> -DOUTFILE=<setup.exe>
;          -DVERSION=<text> -DVERSION4=<a.b.c.d> -DLANG_FILES=<list of the bundled language files>
;          -DICON=<the agent's icon file> -DWIZARD=<the last page's picture, 164 x 314>
;          -DINSTALLED_README=<the installed copy's README> installer.nsi
; VERSION, VERSION4 and the list come from the build, which reads the version from resources/version.h.
; SOURCE is the portable folder (the programs, the user guide, the language files); the installed copy gets a
; README of its own.
;
; Exit codes: 0 done; 2 an update could not replace a file in use, or the uninstaller found one in use (nothing
; changed either way), or a file went into use while it was being removed (its entry and the uninstaller stay for
; another try); 3 the folder (/D=) is one the user cannot write (nothing written); 4 installed, but the agent the
; update ended was not started again (run as administrator, the desktop could not start it with the user's rights;
; or it could not be started at all).
Unicode true
!if "${ARCH}" == "x86_64"
  Target amd64-unicode
!else
  Target x86-unicode
!endif
!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "FileFunc.nsh"
!include "${LANG_FILES}"

!define NAME "Mailperch"
!define PUBLISHER "The Mailperch team"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mailperch"
; Explorer's switch for each entry of the Startup folder, named after the shortcut's file name.
!define APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\StartupFolder"
!define STARTUP_LINK "M-Perch.lnk"
!define GUIDE "MPerch-Guide.txt"
!define MENU "$SMPROGRAMS\Mailperch"
!define INVALID_HANDLE -1

Name "${NAME}"
BrandingText "Mailperch ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
; Drawn at the monitor's DPI by Windows 10/11, not scaled up blurred.
ManifestDPIAware true
InstallDir "$LOCALAPPDATA\Programs\Mailperch"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
VIProductVersion "${VERSION4}"
VIAddVersionKey "ProductName" "Mailperch"
VIAddVersionKey "FileDescription" "Mailperch installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"

; The agent's own icon (the one Explorer shows for MPerch.exe) on both halves and on the entry in "Apps".
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; The last page offers what a new user needs at once and at the next sign-in; both are ticked. "With Windows"
; makes the Startup shortcut the configuration dialog makes.
!define MUI_FINISHPAGE_TITLE "Mailperch is installed"
!define MUI_FINISHPAGE_TEXT "M-Perch keeps Thunderbird in the notification area: double-click its icon to hide and show Thunderbird, right-click it for the menu. M-Perch Configuration, in the Start menu, sets the rest."
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Start M-Perch now"
!define MUI_FINISHPAGE_RUN_FUNCTION StartNow
!define MUI_FINISHPAGE_SHOWREADME
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Start M-Perch with Windows"
!define MUI_FINISHPAGE_SHOWREADME_FUNCTION StartWithWindows
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FinishLeave
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

Var RestartAgent  ; 1 when an update ended this copy's agent, which is then started again
Var NotRestarted  ; 1 when that start did not happen
Var Busy          ; install: the first file that cannot be replaced
Var NotRemoved    ; uninstall: installed files that could not be removed (in use)
Var Kept          ; uninstall: what is left on purpose (the user's own files)
Var Updating      ; 1 when this copy was installed before

; Both halves need the same helpers; the uninstaller's functions must be named "un.".
!macro Helpers UN
; The long form of the path in $R9, so that a short (8.3) form names the same file; unchanged when it
; does not exist.
Function ${UN}LongPath
  System::Call 'kernel32::GetLongPathNameW(w R9, w .R8, i ${NSIS_MAX_STRLEN}) i .R7'
  ${If} $R7 > 0
    StrCpy $R9 $R8
  ${EndIf}
FunctionEnd

; The agent of this copy: $R0 its window and $R1 a handle of its process (to wait on), both 0 when no agent
; runs or the one running is another copy (a portable folder), whose files are not ours to replace. When
; its program cannot be asked (a higher integrity level), it counts as ours: ending it is then tried, and
; a file it holds is reported.
Function ${UN}FindOwnAgent
  StrCpy $R1 0
  FindWindow $R0 "MPerch" "MPerch"
  ${If} $R0 = 0
    Return
  ${EndIf}
  System::Call 'user32::GetWindowThreadProcessId(p R0, *i .R2)'
  ; SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION
  System::Call 'kernel32::OpenProcess(i 0x101000, i 0, i R2) p .R1'
  ${If} $R1 = 0
    Return
  ${EndIf}
  System::Call 'kernel32::QueryFullProcessImageNameW(p R1, i 0, w .R9, *i ${NSIS_MAX_STRLEN}) i .R3'
  ${If} $R3 = 0
    Return
  ${EndIf}
  Call ${UN}LongPath
  StrCpy $R4 $R9
  StrCpy $R9 "$INSTDIR\MPerch.exe"
  Call ${UN}LongPath
  ${If} $R4 != $R9
    System::Call 'kernel32::CloseHandle(p R1)'
    StrCpy $R0 0
    StrCpy $R1 0
  ${EndIf}
FunctionEnd

; $R9: the program the Startup shortcut starts (its long form), or "" when there is no shortcut or it cannot be read.
Function ${UN}StartupLinkTarget
  StrCpy $R9 ""
  ${IfNot} ${FileExists} "$SMSTARTUP\${STARTUP_LINK}"
    Return
  ${EndIf}
  ; CLSID_ShellLink, IID_IShellLinkW; then IID_IPersistFile for Load (slot 5), and GetPath (slot 3).
  System::Call 'ole32::CoCreateInstance(g "{00021401-0000-0000-C000-000000000046}", p 0, i 1, g "{000214F9-0000-0000-C000-000000000046}", *p .R1) i .R2'
  ${If} $R2 <> 0
    Return
  ${EndIf}
  System::Call '$R1->0(g "{0000010b-0000-0000-C000-000000000046}", *p .R3) i .R2'
  ${If} $R2 = 0
    System::Call '$R3->5(w "$SMSTARTUP\${STARTUP_LINK}", i 0) i .R2'
    ${If} $R2 = 0
      System::Call '$R1->3(w .R9, i ${NSIS_MAX_STRLEN}, p 0, i 0) i .R2'
      ${If} $R2 = 0
        Call ${UN}LongPath
      ${Else}
        StrCpy $R9 ""
      ${EndIf}
    ${EndIf}
    System::Call '$R3->2()'
  ${EndIf}
  System::Call '$R1->2()'
FunctionEnd

; Waits until the agent found by FindOwnAgent has ended (its process holds the program file until then).
Function ${UN}WaitForAgent
  ${If} $R1 <> 0
    System::Call 'kernel32::WaitForSingleObject(p R1, i 10000) i .R2'
    System::Call 'kernel32::CloseHandle(p R1)'
  ${Else}
    ${For} $R2 1 100
      FindWindow $R3 "MPerch" "MPerch"
      ${IfThen} $R3 = 0 ${|} ${ExitFor} ${|}
      Sleep 100
    ${Next}
  ${EndIf}
FunctionEnd
!macroend
!insertmacro Helpers ""
!insertmacro Helpers "un."

; An update ends the agent without its exit action, so Thunderbird stays as it is (shown or hidden), and
; the new agent, started at the end, takes it up again. An agent from before that message answers 0 to it,
; and is asked to close.
Function EndAgentForUpdate
  StrCpy $RestartAgent 0
  Call FindOwnAgent
  ${If} $R0 = 0
    Return
  ${EndIf}
  StrCpy $RestartAgent 1
  System::Call 'user32::RegisterWindowMessageW(w "MPerchUpdate") i .R5'
  SendMessage $R0 $R5 0 0 $R6 /TIMEOUT=5000
  ${If} $R6 <> 1
    SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
  ${EndIf}
  Call WaitForAgent
FunctionEnd

; Starts the agent the update ended, as the agent starts Thunderbird: an installer run as administrator (from an
; elevated prompt or a deployment tool) would hand it, and the Thunderbird it starts, its rights. The new program
; makes the agent's own decision (elevated means above the desktop's shell: with UAC off the plain start stays) and
; starts it with the desktop's rights or not at all. It runs from the installer's own folder: the program installed
; is the old one when an update stopped, and an old one knows no switch and would stay running as an agent.
; Its codes: 0 started, 1 refused (elevated, and the desktop could not start it), 2 could not be started.
Function StartAgentAgain
  StrCpy $NotRestarted 0
  InitPluginsDir
  ClearErrors
  File "/oname=$PLUGINSDIR\MPerch.exe" "${SOURCE}\MPerch.exe"
  ExecWait '"$PLUGINSDIR\MPerch.exe" /StartAgent "$INSTDIR\MPerch.exe"' $R0
  ${If} ${Errors}
    StrCpy $R0 2
  ${EndIf}
  ${If} $R0 = 0
    Return
  ${EndIf}
  StrCpy $NotRestarted 1
  ${If} $R0 = 1
    DetailPrint "M-Perch was not started again: this installer runs as administrator, and the desktop could not start M-Perch with your own rights."
    MessageBox MB_OK|MB_ICONINFORMATION \
      "M-Perch was not started again: this installer runs as administrator, and M-Perch is started only with your own rights, which the desktop could not give it now.$\r$\n$\r$\nStart M-Perch yourself: open M-Perch Configuration from the Start menu and choose Start." \
      /SD IDOK
  ${Else}
    DetailPrint "M-Perch could not be started again ($INSTDIR\MPerch.exe)."
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "M-Perch could not be started again ($INSTDIR\MPerch.exe).$\r$\n$\r$\nStart it yourself: open M-Perch Configuration from the Start menu and choose Start." \
      /SD IDOK
  ${EndIf}
FunctionEnd

; $Busy: the first installed file that cannot be opened for writing (a running program, an open file), or "".
!macro CheckReplaceable FILE
  ${If} $Busy == ""
  ${AndIf} ${FileExists} "$INSTDIR\${FILE}"
    ; OPEN_EXISTING, sharing everything: only a file that something holds against writing fails.
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\${FILE}", i 0x40000000, i 7, p 0, i 3, i 0, p 0) p .R1'
    ${If} $R1 = ${INVALID_HANDLE}
      StrCpy $Busy "${FILE}"
    ${Else}
      System::Call 'kernel32::CloseHandle(p R1)'
    ${EndIf}
  ${EndIf}
!macroend
!macro CheckReplaceableLang FILE
  !insertmacro CheckReplaceable "MPerch-lang\${FILE}"
!macroend

Function CheckAllReplaceable
  StrCpy $Busy ""
  !insertmacro CheckReplaceable "MPerch.exe"
  !insertmacro CheckReplaceable "MPerch-Config.exe"
  !insertmacro CheckReplaceable "README.txt"
  !insertmacro CheckReplaceable "${GUIDE}"
  !insertmacro CheckReplaceable "Uninstall.exe"
  !insertmacro MPERCH_LANG_FILES CheckReplaceableLang
FunctionEnd

; Each file is written or the install stops: never a silent skip, never a mix left behind unreported.
!macro Put SOURCE FILE
  ClearErrors
  File "/oname=${FILE}" "${SOURCE}"
  ${If} ${Errors}
    StrCpy $Busy "${FILE}"
    Goto incomplete
  ${EndIf}
!macroend
!macro PutLang FILE
  !insertmacro Put "${SOURCE}\MPerch-lang\${FILE}" "MPerch-lang\${FILE}"
!macroend

; $R0 1 when a new file can be made in $INSTDIR, or in the nearest folder above it that exists (where the
; install would create it). The probe is deleted as it is closed.
Function CanWriteInstallFolder
  StrCpy $R0 0
  StrCpy $R2 $INSTDIR
  ${Do}
    ${If} ${FileExists} "$R2\*.*"
      ; GENERIC_WRITE, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE
      System::Call 'kernel32::CreateFileW(w "$R2\MPerch-write-probe.tmp", i 0x40000000, i 0, p 0, i 1, i 0x04000100, p 0) p .R1'
      ${If} $R1 <> ${INVALID_HANDLE}
        System::Call 'kernel32::CloseHandle(p R1)'
        StrCpy $R0 1
      ${EndIf}
      Return
    ${EndIf}
    ${GetParent} $R2 $R3
    ${IfThen} $R3 == "" ${|} Return ${|}
    ${IfThen} $R3 == $R2 ${|} Return ${|}
    StrCpy $R2 $R3
  ${Loop}
FunctionEnd

; $R0 1 when the Startup shortcut starts this copy's agent.
Function StartupLinkIsOurs
  StrCpy $R0 0
  Call StartupLinkTarget
  ${IfThen} $R9 == "" ${|} Return ${|}
  StrCpy $R4 $R9
  StrCpy $R9 "$INSTDIR\MPerch.exe"
  Call LongPath
  ${IfThen} $R4 == $R9 ${|} StrCpy $R0 1 ${|}
FunctionEnd

; $R0 1 when Windows has the Startup shortcut switched off (Task Manager's Startup apps): the first byte of its
; value has bit 0 set. No value is "on".
Function StartupLinkSwitchedOff
  StrCpy $R0 0
  System::Alloc 16
  Pop $R5
  ; HKEY_CURRENT_USER, sign-extended as Windows defines it; RRF_RT_REG_BINARY.
  System::Call 'advapi32::RegGetValueW(p -2147483647, w "${APPROVED_KEY}", w "${STARTUP_LINK}", i 8, p 0, p R5, *i 16) i .R6'
  ${If} $R6 = 0
    System::Call '*$R5(&i1 .R7)'
    IntOp $R0 $R7 & 1
  ${EndIf}
  System::Free $R5
FunctionEnd

; An update shows what holds now: "with Windows" is ticked only when this copy's Startup shortcut is there and
; switched on, so Finish keeps the user's choice.
Function FinishShow
  ${IfThen} $Updating <> 1 ${|} Return ${|}
  Call StartupLinkIsOurs
  ${If} $R0 = 1
    Call StartupLinkSwitchedOff
    ${IfThen} $R0 = 0 ${|} Return ${|}
  ${EndIf}
  SendMessage $mui.FinishPage.ShowReadme ${BM_SETCHECK} ${BST_UNCHECKED} 0
FunctionEnd

; "With Windows" unticked: this copy's Startup shortcut goes with its switch, as the dialog's "Do nothing" does;
; a shortcut to another copy or program stays.
Function FinishLeave
  SendMessage $mui.FinishPage.ShowReadme ${BM_GETCHECK} 0 0 $R0
  ${IfThen} $R0 = ${BST_CHECKED} ${|} Return ${|}
  Call StartupLinkIsOurs
  ${If} $R0 = 1
    Delete "$SMSTARTUP\${STARTUP_LINK}"
    DeleteRegValue HKCU "${APPROVED_KEY}" "${STARTUP_LINK}"
  ${EndIf}
FunctionEnd

; "Start M-Perch now": with the desktop's rights, as an update starts it again. Nothing when the update has started
; the agent it ended again (or tried to: a second try fares no better), nor when an agent of another copy runs,
; since a second start would start, hide or show Thunderbird.
Function StartNow
  ${IfThen} $RestartAgent = 1 ${|} Return ${|}
  FindWindow $R0 "MPerch" "MPerch"
  ${IfThen} $R0 <> 0 ${|} Return ${|}
  ClearErrors
  ExecWait '"$INSTDIR\MPerch.exe" /StartAgent "$INSTDIR\MPerch.exe"' $R0
  ${IfThen} ${Errors} ${|} StrCpy $R0 2 ${|}
  ${If} $R0 = 1
    MessageBox MB_OK|MB_ICONINFORMATION \
      "M-Perch was not started: this installer runs as administrator, and M-Perch is started only with your own rights, which the desktop could not give it now.$\r$\n$\r$\nStart M-Perch from the Start menu."
  ${ElseIf} $R0 <> 0
    MessageBox MB_OK|MB_ICONEXCLAMATION "M-Perch could not be started ($INSTDIR\MPerch.exe)."
  ${EndIf}
FunctionEnd

; "Start M-Perch with Windows": the shortcut the configuration dialog makes (M-Perch.lnk in the Startup folder,
; to this copy's MPerch.exe, no arguments, "Mailperch"), switched on. A shortcut of that name to another program
; is the user's own and stays.
Function StartWithWindows
  Call StartupLinkTarget
  ${GetFileName} $R9 $R8
  ${If} $R9 != ""
  ${AndIf} $R8 != "MPerch.exe"
    Return
  ${EndIf}
  ClearErrors
  CreateShortcut /NoWorkingDir "$SMSTARTUP\${STARTUP_LINK}" "$INSTDIR\MPerch.exe" "" "" "" SW_SHOWNORMAL "" "Mailperch"
  ${If} ${Errors}
    MessageBox MB_OK|MB_ICONEXCLAMATION "The shortcut that starts M-Perch with Windows could not be written:$\r$\n$SMSTARTUP\${STARTUP_LINK}"
    Return
  ${EndIf}
  ; No value is "on"; Windows writes one when the entry is switched off in Task Manager.
  DeleteRegValue HKCU "${APPROVED_KEY}" "${STARTUP_LINK}"
FunctionEnd

Section "Mailperch" SecMain
  ; A folder the user cannot write (Program Files for a standard user) is refused before anything happens.
  Call CanWriteInstallFolder
  ${If} $R0 <> 1
    MessageBox MB_OK|MB_ICONSTOP \
      "Mailperch cannot be installed in $INSTDIR: you cannot write there.$\r$\n$\r$\nMailperch keeps its settings beside its programs, so it must be installed in a folder of your own, such as $LOCALAPPDATA\Programs\Mailperch." \
      /SD IDOK
    SetErrorLevel 3
    Abort "$INSTDIR cannot be written; nothing was installed."
  ${EndIf}
  StrCpy $Updating 0
  ${IfThen} ${FileExists} "$INSTDIR\MPerch.exe" ${|} StrCpy $Updating 1 ${|}
  Call EndAgentForUpdate
  ; Every file is checked before the first is written, so that a file in use leaves the old version whole.
  check:
  ; A program that has just ended, or a virus scanner reading a file, may hold it for a moment.
  ${For} $R0 1 10
    Call CheckAllReplaceable
    ${IfThen} $Busy == "" ${|} ${ExitFor} ${|}
    Sleep 300
  ${Next}
  ${If} $Busy != ""
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "Mailperch cannot be updated: $INSTDIR\$Busy is in use.$\r$\n$\r$\nClose the M-Perch configuration dialog (and an M-Perch started as administrator), then choose Retry. Cancel leaves the installed version as it was." \
      /SD IDCANCEL IDRETRY check
    DetailPrint "Nothing was changed: $INSTDIR\$Busy is in use."
    ${If} $RestartAgent = 1
      Call StartAgentAgain
    ${EndIf}
    SetErrorLevel 2
    Abort "$INSTDIR\$Busy is in use; nothing was changed."
  ${EndIf}

  SetOverwrite try
  SetOutPath "$INSTDIR\MPerch-lang"
  SetOutPath "$INSTDIR"
  !insertmacro Put "${SOURCE}\MPerch.exe" "MPerch.exe"
  !insertmacro Put "${SOURCE}\MPerch-Config.exe" "MPerch-Config.exe"
  !insertmacro Put "${INSTALLED_README}" "README.txt"
  !insertmacro Put "${SOURCE}\${GUIDE}" "${GUIDE}"
  !insertmacro MPERCH_LANG_FILES PutLang
  ClearErrors
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  ${If} ${Errors}
    StrCpy $Busy "Uninstall.exe"
    Goto incomplete
  ${EndIf}

  CreateDirectory "${MENU}"
  CreateShortcut "${MENU}\M-Perch.lnk" "$INSTDIR\MPerch.exe"
  CreateShortcut "${MENU}\M-Perch Configuration.lnk" "$INSTDIR\MPerch-Config.exe"
  CreateShortcut "${MENU}\User guide.lnk" "$INSTDIR\${GUIDE}"
  CreateShortcut "${MENU}\Uninstall Mailperch.lnk" "$INSTDIR\Uninstall.exe"
  SectionGetSize ${SecMain} $R0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Mailperch"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\MPerch.exe,0"
  ; The support links of the entry lead to the guide beside the programs.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "HelpLink" "$INSTDIR\${GUIDE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "URLInfoAbout" "$INSTDIR\${GUIDE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Readme" "$INSTDIR\${GUIDE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $R0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} $RestartAgent = 1
    Call StartAgentAgain
    ${If} $NotRestarted = 1
      SetErrorLevel 4
    ${EndIf}
  ${EndIf}
  Return

  ; Something took a file between the check and the write: say so plainly, and start nothing of the mix.
  incomplete:
  MessageBox MB_OK|MB_ICONSTOP \
    "Mailperch could not write $INSTDIR\$Busy, so the update is incomplete.$\r$\n$\r$\nClose every M-Perch program and run this installer again." \
    /SD IDOK
  SetErrorLevel 2
  Abort "$INSTDIR\$Busy could not be written; the update is incomplete."
SectionEnd

; Removes one installed file; one that stays (in use) is listed.
!macro Remove FILE
  ClearErrors
  Delete "$INSTDIR\${FILE}"
  ${If} ${Errors}
    StrCpy $NotRemoved "$NotRemoved$\r$\n    $INSTDIR\${FILE}"
  ${EndIf}
!macroend
!macro RemoveLang FILE
  !insertmacro Remove "MPerch-lang\${FILE}"
!macroend

; $R0 1 when the Startup shortcut starts this copy's agent; one to another copy is left alone.
Function un.StartupLinkIsOurs
  StrCpy $R0 0
  Call un.StartupLinkTarget
  ${IfThen} $R9 == "" ${|} Return ${|}
  StrCpy $R4 $R9
  StrCpy $R9 "$INSTDIR\MPerch.exe"
  Call un.LongPath
  ${If} $R4 == $R9
    StrCpy $R0 1
  ${EndIf}
FunctionEnd

; $Busy: the first installed file that something other than this copy's agent holds, or "". $0 is 1 while that
; agent runs: it holds its own program file until it is ended, after this check.
Function un.CheckAllRemovable
  StrCpy $Busy ""
  ${If} $0 <> 1
    !insertmacro CheckReplaceable "MPerch.exe"
  ${EndIf}
  !insertmacro CheckReplaceable "MPerch-Config.exe"
  !insertmacro CheckReplaceable "README.txt"
  !insertmacro CheckReplaceable "${GUIDE}"
  !insertmacro MPERCH_LANG_FILES CheckReplaceableLang
FunctionEnd

Section "Uninstall"
  StrCpy $NotRemoved ""
  StrCpy $Kept ""
  Call un.FindOwnAgent
  ; Every file is checked before anything is changed: a dialog still open leaves the agent, the shortcuts and
  ; the files as they were.
  StrCpy $0 0
  ${IfThen} $R0 <> 0 ${|} StrCpy $0 1 ${|}
  Push $R0
  Push $R1
  ${For} $R5 1 10
    Call un.CheckAllRemovable
    ${IfThen} $Busy == "" ${|} ${ExitFor} ${|}
    Sleep 300
  ${Next}
  Pop $R1
  Pop $R0
  ${If} $Busy != ""
    ${If} $R1 <> 0
      System::Call 'kernel32::CloseHandle(p R1)'
    ${EndIf}
    DetailPrint "Nothing was changed: $INSTDIR\$Busy is in use."
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "Mailperch cannot be removed: $INSTDIR\$Busy is in use. Nothing was changed.$\r$\n$\r$\nClose the M-Perch configuration dialog (and an M-Perch started as administrator), then uninstall Mailperch again." \
      /SD IDOK
    SetErrorLevel 2
    Abort "$INSTDIR\$Busy is in use; nothing was changed."
  ${EndIf}
  ; Ended as the user would end it, so a hidden Thunderbird comes back on screen.
  ${If} $R0 <> 0
    SendMessage $R0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    Call un.WaitForAgent
  ${EndIf}

  ; Read before the program file goes, so that its path can be compared in its long form.
  Call un.StartupLinkIsOurs
  ${If} $R0 = 1
    ClearErrors
    Delete "$SMSTARTUP\${STARTUP_LINK}"
    ${If} ${Errors}
      StrCpy $NotRemoved "$NotRemoved$\r$\n    $SMSTARTUP\${STARTUP_LINK}"
    ${Else}
      DeleteRegValue HKCU "${APPROVED_KEY}" "${STARTUP_LINK}"
    ${EndIf}
  ${ElseIf} ${FileExists} "$SMSTARTUP\${STARTUP_LINK}"
    StrCpy $Kept "$Kept$\r$\n    $SMSTARTUP\${STARTUP_LINK} (it starts another copy)"
  ${EndIf}

  !insertmacro Remove "MPerch.exe"
  !insertmacro Remove "MPerch-Config.exe"
  !insertmacro Remove "README.txt"
  !insertmacro Remove "${GUIDE}"
  !insertmacro MPERCH_LANG_FILES RemoveLang
  ; Users add their own translations here: those stay, and so does the folder.
  RMDir "$INSTDIR\MPerch-lang"
  ${If} ${FileExists} "$INSTDIR\MPerch-lang\*.*"
    FindFirst $R1 $R2 "$INSTDIR\MPerch-lang\*.*"
    ${DoWhile} $R2 != ""
      ${If} $R2 != "."
      ${AndIf} $R2 != ".."
        StrCpy $Kept "$Kept$\r$\n    $INSTDIR\MPerch-lang\$R2"
      ${EndIf}
      FindNext $R1 $R2
    ${Loop}
    FindClose $R1
  ${EndIf}
  Delete "${MENU}\M-Perch.lnk"
  Delete "${MENU}\M-Perch Configuration.lnk"
  Delete "${MENU}\User guide.lnk"
  Delete "${MENU}\Uninstall Mailperch.lnk"
  RMDir "${MENU}"
  ${If} ${FileExists} "$INSTDIR\MPerch.ini"
    MessageBox MB_YESNO|MB_ICONQUESTION "Delete your Mailperch settings (MPerch.ini) as well?" /SD IDNO IDNO keep
    Delete "$INSTDIR\MPerch.ini"
    keep:
    ${If} ${FileExists} "$INSTDIR\MPerch.ini"
      StrCpy $Kept "$Kept$\r$\n    $INSTDIR\MPerch.ini (your settings)"
    ${EndIf}
  ${EndIf}

  ; With a file left in use, the uninstaller and its entry stay, so that it can be run again.
  ${If} $NotRemoved == ""
    Delete "$INSTDIR\Uninstall.exe"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ; What the programs keep in the registry (whether the first-start balloon has been shown).
    DeleteRegKey HKCU "Software\Mailperch"
  ${EndIf}
  RMDir "$INSTDIR"
  ${If} $NotRemoved != ""
    MessageBox MB_OK|MB_ICONEXCLAMATION \
      "These files are in use and were not removed:$NotRemoved$\r$\n$\r$\nClose M-Perch and its configuration dialog, then uninstall Mailperch again from Settings, Apps." \
      /SD IDOK
    SetErrorLevel 2
  ${ElseIf} $Kept != ""
    MessageBox MB_OK|MB_ICONINFORMATION "Mailperch was removed. These stay:$Kept" /SD IDOK
  ${EndIf}
SectionEnd
