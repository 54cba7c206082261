; The Windows installer: the VST3 and the LV2 where hosts look for them
; (Common Files), the app and the renderer in Program Files\Vantrel with a
; Start-menu entry, and an uninstaller listed among Windows' installed
; programs. Both run silently with /S. Made by the build (see
; cmake/WindowsInstaller.cmake), which defines VERSION, ARTEFACTS (a folder
; laid out as the installed files are), LICENSE and OUTFILE.

; A 64-bit installer, as the plug-in is: Windows' own 64-bit folders and
; registry, and nothing to start on a 32-bit Windows.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel"

Name "Vantrel ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vantrel"
BrandingText "Vantrel ${VERSION}"

!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

; For every user of the computer: the Start menu's common folder.
Function .onInit
    SetShellVarContext all
FunctionEnd

Function un.onInit
    SetShellVarContext all
FunctionEnd

Section "Vantrel"
    SetOutPath "$INSTDIR"
    File "${ARTEFACTS}\Vantrel.exe"
    File "${ARTEFACTS}\vantrel-render.exe"
    File "${ARTEFACTS}\README.md"
    File "${ARTEFACTS}\LICENSE.txt"

    SetOutPath "$COMMONFILES64\VST3"
    File /r "${ARTEFACTS}\Vantrel.vst3"
    SetOutPath "$COMMONFILES64\LV2"
    File /r "${ARTEFACTS}\Vantrel.lv2"

    CreateDirectory "$SMPROGRAMS\Vantrel"
    CreateShortcut "$SMPROGRAMS\Vantrel\Vantrel.lnk" "$INSTDIR\Vantrel.exe"

    WriteUninstaller "$INSTDIR\Uninstall.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vantrel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vantrel"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "https://vantrel.audio"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Vantrel.exe"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there: the folders go only when nothing else
; is left in them (another plug-in's VST3, a file of the user's).
Section "Uninstall"
    Delete "$INSTDIR\Vantrel.exe"
    Delete "$INSTDIR\vantrel-render.exe"
    Delete "$INSTDIR\README.md"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"

    RMDir /r "$COMMONFILES64\VST3\Vantrel.vst3"
    RMDir "$COMMONFILES64\VST3"
    RMDir /r "$COMMONFILES64\LV2\Vantrel.lv2"
    RMDir "$COMMONFILES64\LV2"

    Delete "$SMPROGRAMS\Vantrel\Vantrel.lnk"
    RMDir "$SMPROGRAMS\Vantrel"

    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
