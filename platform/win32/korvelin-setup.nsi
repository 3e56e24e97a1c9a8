; The installer of korvelin.exe, made by scripts/package-windows.sh --installer with makensis:
; it installs for the user who runs it, under the user's own programs folder, so it needs no
; administrator; a Start menu shortcut, and an uninstaller with its entry among the user's
; installed programs. The packing script defines VERSION, STAGE (the folder with the files)
; and OUTFILE.
; 64-bit, as the program is: Wine without its 32-bit half runs it too.
Target amd64-unicode
SetCompressor /SOLID lzma
!include "FileFunc.nsh"
RequestExecutionLevel user

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvelin"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"

Name "Korvelin ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\Korvelin"
LoadLanguageFile "${NSISDIR}\Contrib\Language files\Russian.nlf"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=1049 "ProductName" "Korvelin"
VIAddVersionKey /LANG=1049 "FileDescription" "Korvelin: установка"
VIAddVersionKey /LANG=1049 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1049 "CompanyName" "Korvelin developers"
VIAddVersionKey /LANG=1049 "LegalCopyright" "Korvelin developers"

Page directory
Page instfiles
; The last page offers to start the program now.
Page custom startNowPage

Function startNowPage
  IfSilent done
  MessageBox MB_YESNO|MB_ICONQUESTION "Запустить Korvelin сейчас?" /SD IDNO IDNO done
  Exec '"$INSTDIR\korvelin.exe"'
done:
FunctionEnd

UninstPage uninstConfirm
UninstPage instfiles

Section
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "${STAGE}\korvelin.exe"
  File "${STAGE}\README-windows.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Korvelin.lnk" "$INSTDIR\korvelin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "Korvelin"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "Korvelin developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\korvelin.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ; What "Установка и удаление программ" shows as the size, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

; The autostart value goes, since it would start a program that is no longer there, and with it
; the flag that hides every start while autostart is on. The settings under Software\Korvelin
; and the dial-up password in the Credential Manager stay for a later install unless the user
; asks for them to go (a silent uninstall keeps them). Only the installed files are deleted,
; and the folder only when nothing else is in it: it may be one the user chose.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\Korvelin.lnk"
  Delete "$INSTDIR\korvelin.exe"
  Delete "$INSTDIR\README-windows.txt"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegValue HKCU "${RUN_KEY}" "Korvelin"
  DeleteRegKey HKCU "Software\Korvelin\StartHidden"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  MessageBox MB_YESNO|MB_ICONQUESTION "Удалить также настройки Korvelin и сохранённый пароль подключения?" /SD IDNO IDNO keep
  DeleteRegKey HKCU "Software\Korvelin"
  ; A generic credential (type 1), as the program stores it.
  System::Call 'advapi32::CredDeleteW(w "Korvelin/Password", i 1, i 0) i .r0'
keep:
SectionEnd
