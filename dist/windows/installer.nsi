; The launcher's installer for Windows, made by scripts/make-windows-dist.sh with makensis: a
; per-user install without elevation into the player's local programs folder, Start-menu and
; (optional) desktop shortcuts, and an uninstaller registered under the user's Uninstall key. /S
; installs silently; a second install over the first upgrades it in place. Its texts are Chinese.
; Defines from the script: VERSION, VERSION_QUAD, PUBLISHER, STAGE (the staged folder), MARKER (the
; install marker), ICON, OUTPUT, SIGN_SCRIPT (signs the uninstaller), FILES and UNINSTALL_FILES (the file lists).
Unicode true
; The launcher is a 64-bit program, so its installer is one too.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define PRODUCT "Velkaran"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
; WebView2 Runtime's client key (Microsoft's documented detection): its "pv" value names the
; installed version, per machine (the 32-bit registry view) or per user.
!define WEBVIEW2_KEY "SOFTWARE\Microsoft\EdgeUpdate\Clients\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"

Name "${PRODUCT}"
Caption "${PRODUCT} 游戏启动器 ${VERSION} 安装"
OutFile "${OUTPUT}"
; $LOCALAPPDATA\Programs is Windows' folder for programs a user installs for themselves; an
; earlier install's folder, when there is one, is upgraded in place.
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PUBLISHER}"
!uninstfinalize 'bash "${SIGN_SCRIPT}" "%1"'

VIProductVersion "${VERSION_QUAD}"
VIFileVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=2052 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=2052 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=2052 "FileVersion" "${VERSION_QUAD}"
VIAddVersionKey /LANG=2052 "FileDescription" "${PRODUCT} 游戏启动器安装程序"
VIAddVersionKey /LANG=2052 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=2052 "LegalCopyright" "© ${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_NODESC
!define MUI_FINISHPAGE_RUN "$INSTDIR\velk-launcher.exe"
!define MUI_FINISHPAGE_RUN_TEXT "启动 ${PRODUCT}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; The launcher shows its login page with WebView2 Runtime. The installer downloads nothing: it
; tells the player what to install when the runtime is missing, and installs the launcher anyway.
Function CheckWebView2Runtime
  SetRegView 32
  ReadRegStr $0 HKLM "${WEBVIEW2_KEY}" "pv"
  SetRegView default
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    ReadRegStr $0 HKCU "${WEBVIEW2_KEY}" "pv"
  ${EndIf}
  ${If} $0 == ""
  ${OrIf} $0 == "0.0.0.0"
    MessageBox MB_OK|MB_ICONINFORMATION "这台电脑还没有安装 Microsoft Edge WebView2 运行时，启动器需要它来显示登录页面。$\r$\n$\r$\n请从微软官方网站下载并安装“WebView2 运行时”（常青版），然后再启动 ${PRODUCT}。" /SD IDOK
  ${EndIf}
FunctionEnd

Section "${PRODUCT} 游戏启动器" SectionLauncher
  SectionIn RO
  SetOutPath "$INSTDIR"
  !include "${FILES}"
  ; The install marker: the installed launcher keeps its engine cache in the player's local
  ; application data, never below this folder.
  File "/oname=$INSTDIR\installed-system-wide" "${MARKER}"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\velk-launcher.exe" "" \
    "$INSTDIR\velk-launcher.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT} 游戏启动器"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velk-launcher.exe,0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  Call CheckWebView2Runtime
SectionEnd

Section "桌面快捷方式" SectionDesktop
  SetOutPath "$INSTDIR"
  CreateShortCut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\velk-launcher.exe" "" \
    "$INSTDIR\velk-launcher.exe" 0
SectionEnd

; What was installed, and nothing else: the player's engine cache and log in their local
; application data stay, as do files that others put in the folder.
Section "Uninstall"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\installed-system-wide"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
