; Per-user installer: no administrator rights, installed into the user's own programs folder, because
; the settings file lives beside the programs and must stay writable by the user.
; makensis -DARCH=x86_64|i686 -DSOURCE=<folder with the programs> -DOUTFILE=<setup.exe> installer.nsi
Unicode true
!if "${ARCH}" == "x86_64"
  Target amd64-unicode
!else
  Target x86-unicode
!endif
!include "LogicLib.nsh"
!include "WinMessages.nsh"

!define NAME "Mailperch"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Mailperch"

Name "${NAME}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Mailperch"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
VIProductVersion "1.2.0.0"
VIAddVersionKey "ProductName" "Mailperch"
VIAddVersionKey "FileDescription" "Mailperch installer"
VIAddVersionKey "FileVersion" "1.2"
VIAddVersionKey "ProductVersion" "1.2"
VIAddVersionKey "LegalCopyright" "Copyright (C) 2026 The Mailperch team"
VIAddVersionKey "CompanyName" "The Mailperch team"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A running agent holds its program file: ask it to end through its window, as the configuration
; program does, and wait a little for it to go.
!macro CloseAgent
  FindWindow $0 "MPerch" "MPerch"
  ${If} $0 <> 0
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    ${For} $1 1 50
      Sleep 100
      FindWindow $0 "MPerch" "MPerch"
      ${IfThen} $0 = 0 ${|} ${ExitFor} ${|}
    ${Next}
    Sleep 300
  ${EndIf}
!macroend

Section "Mailperch"
  !insertmacro CloseAgent
  SetOutPath "$INSTDIR"
  File "${SOURCE}\MPerch.exe"
  File "${SOURCE}\MPerch-Config.exe"
  File "${SOURCE}\README.txt"
  SetOutPath "$INSTDIR\MPerch-lang"
  File "${SOURCE}\MPerch-lang\*.ini"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateDirectory "$SMPROGRAMS\Mailperch"
  CreateShortcut "$SMPROGRAMS\Mailperch\M-Perch Configuration.lnk" "$INSTDIR\MPerch-Config.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Mailperch"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "1.2"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Mailperch team"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\MPerch-Config.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  !insertmacro CloseAgent
  Delete "$INSTDIR\MPerch.exe"
  Delete "$INSTDIR\MPerch-Config.exe"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\MPerch-lang\*.ini"
  RMDir "$INSTDIR\MPerch-lang"
  ; The configuration program's "start with Windows" shortcut points into this folder.
  Delete "$SMSTARTUP\M-Perch.lnk"
  Delete "$SMPROGRAMS\Mailperch\M-Perch Configuration.lnk"
  RMDir "$SMPROGRAMS\Mailperch"
  ${If} ${FileExists} "$INSTDIR\MPerch.ini"
    MessageBox MB_YESNO|MB_ICONQUESTION "Delete your Mailperch settings (MPerch.ini) as well?" /SD IDNO IDNO keep
    Delete "$INSTDIR\MPerch.ini"
    keep:
  ${EndIf}
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
