; The Windows installer of Pelora: pelora.exe and pelora-render.exe under
; Program Files with the licence and the icon, a Start-menu shortcut, and an
; uninstaller registered with the system. Built by CMake (the target
; `installer`), which passes:
;   VERSION      the version, 1.0.0.1
;   PELORA_EXE   pelora.exe        RENDER_EXE  pelora-render.exe
;   ICON         the multi-size icon of the shortcut, the installer and the
;                entry in the list of installed programs
;   LICENSE      the licence as Windows text (CRLF)
;   PUBLISHER    the copyright holder   COPYRIGHT_YEAR  the copyright year
;   HOMEPAGE     the home page, if there is one
;   OUTFILE      the installer to write
; Runs silently with /S; the uninstaller too. Exit status: 0 done, 1
; cancelled by the user, 3 Pelora is running (nothing changed), 4 a newer
; version is installed (nothing changed).
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
; No file times in the installer: the same inputs make the same bytes.
SetDateSave off
ManifestDPIAware true
; The manifest's dependency on Common Controls 6 (XPStyle on) has Windows
; take COMCTL32 from its side-by-side store, never from the installer's
; folder; the stub's other imports (USER32, GDI32, SHELL32, ole32,
; ADVAPI32, KERNEL32) are known DLLs there. The stub itself restricts every
; later load to the system folder (SetDefaultDllDirectories) before any
; line of this script runs.
XPStyle on
ManifestSupportedOS all
RequestExecutionLevel admin

!include FileFunc.nsh
!include LogicLib.nsh
!include WordFunc.nsh

!define NAME "Pelora"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define STATUS_RUNNING 3
!define STATUS_NEWER_INSTALLED 4

Name "${NAME}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
LicenseData "${LICENSE}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=0 "ProductName" "${NAME}"
VIAddVersionKey /LANG=0 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=0 "FileDescription" "${NAME} Setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "Copyright (c) ${COPYRIGHT_YEAR} ${PUBLISHER}"

Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; A running program's file cannot be opened for writing, and so cannot be
; replaced or removed either: the files are tried before anything changes,
; so that an install or uninstall never stops half way. Interactive, the
; user is asked to close Pelora (Retry looks again); silent, or on Cancel,
; the run ends with STATUS_RUNNING and everything as it was.
!macro RUNNING_RULE un
  Function ${un}InUse  ; $0: a path in; "1" out if it is in use, else "0"
    ${If} ${FileExists} $0
      ClearErrors
      FileOpen $1 $0 a
      ${If} ${Errors}
        StrCpy $0 1
        Return
      ${EndIf}
      FileClose $1
    ${EndIf}
    StrCpy $0 0
  FunctionEnd

  Function ${un}WaitUntilClosed
    retry:
    StrCpy $0 "$INSTDIR\pelora.exe"
    Call ${un}InUse
    ${If} $0 == 0
      StrCpy $0 "$INSTDIR\pelora-render.exe"
      Call ${un}InUse
    ${EndIf}
    ${If} $0 == 0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "${NAME} is running. Close it, then choose Retry.$\n$\nCancel leaves ${NAME} as it is." \
      /SD IDCANCEL IDRETRY retry
    SetErrorLevel ${STATUS_RUNNING}
    Quit
  FunctionEnd
!macroend
!insertmacro RUNNING_RULE ""
!insertmacro RUNNING_RULE "un."

Function .onInit
  ; A 64-bit program: the 64-bit views of Program Files and the registry.
  SetRegView 64
  ; Never over a newer version; the same version again reinstalls.
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "DisplayVersion"
  ${If} $0 != ""
    ${VersionCompare} $0 "${VERSION}" $1
    ${If} $1 == 1
      MessageBox MB_OK|MB_ICONSTOP \
        "${NAME} $0 is installed, which is newer than this version, ${VERSION}.$\n$\nTo go back to ${VERSION}, uninstall ${NAME} $0 first." \
        /SD IDOK
      SetErrorLevel ${STATUS_NEWER_INSTALLED}
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Pelora"
  SetShellVarContext all
  Call WaitUntilClosed
  SetOutPath "$INSTDIR"
  File "/oname=pelora.exe" "${PELORA_EXE}"
  File "/oname=pelora-render.exe" "${RENDER_EXE}"
  File "/oname=pelora.ico" "${ICON}"
  File "/oname=LICENSE.txt" "${LICENSE}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\pelora.exe" "" "$INSTDIR\pelora.ico" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pelora.ico"
!if "${HOMEPAGE}" != ""
  WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${HOMEPAGE}"
!endif
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ; What the folder holds now, uninstaller included, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  Call un.WaitUntilClosed
  Delete "$SMPROGRAMS\${NAME}.lnk"
  Delete "$INSTDIR\pelora.exe"
  Delete "$INSTDIR\pelora-render.exe"
  Delete "$INSTDIR\pelora.ico"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
