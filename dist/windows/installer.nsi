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
; The installer's and the uninstaller's words for a launcher that runs from the folder.
LangString LauncherRunning ${LANG_SIMPCHINESE} "${PRODUCT} 游戏启动器正在运行。$\r$\n$\r$\n请先关闭启动器，再点“重试”；点“取消”则不做任何更改。"

Function .onInit
  SetShellVarContext current
FunctionEnd

Function un.onInit
  SetShellVarContext current
FunctionEnd

; A launcher running from the install folder holds its executable and modules open, and the
; player may be downloading with it. The installer and the uninstaller change nothing until the
; player has closed it (Retry looks again, Cancel ends with error level 2, as does a silent run),
; and never end it themselves. A launcher is known by its windows: the main window, of the class
; that the launcher's resource string IDC_VELK names, and the instance window that the first
; launcher of a player and folder makes, whose class begins with INSTANCE_CLASS_PREFIX (the
; identity after the prefix is a digest of the folder's path as the launcher was started, so it
; cannot be worked out from $INSTDIR). A window of either kind counts when the program of its
; process lies directly in $INSTDIR, and folders are compared by what they are (volume and file
; index), not by name: a folder the player named in another case, by its short name or through a
; link is the same folder, and a launcher run from any other folder is no obstacle.
!define LAUNCHER_WINDOW_CLASS "VELK"
!define INSTANCE_CLASS_PREFIX "VelkLauncherInstance."
; Win32 values for the calls below.
!define FILE_READ_ATTRIBUTES 0x80
!define FILE_SHARE_ALL 7
!define OPEN_EXISTING 3
!define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
!define HWND_MESSAGE -3
; The size of BY_HANDLE_FILE_INFORMATION.
!define FILE_INFORMATION_SIZE 52

!macro RUNNING_LAUNCHER_FUNCTIONS un
; Pops a path and pushes what the folder or file there is ("volume:index high:index low"), or ""
; when it cannot be opened.
Function ${un}FileIdentity
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  ; Backup semantics open a folder; reading its attributes needs no other right.
  System::Call 'kernel32::CreateFileW(w r0, i ${FILE_READ_ATTRIBUTES}, i ${FILE_SHARE_ALL}, p 0, i ${OPEN_EXISTING}, i ${FILE_FLAG_BACKUP_SEMANTICS}, p 0) p .r1'
  StrCpy $0 ""
  System::Alloc ${FILE_INFORMATION_SIZE}
  Pop $2
  ; An invalid handle fails here, and closing it below does nothing.
  System::Call 'kernel32::GetFileInformationByHandle(p r1, p r2) i .r3'
  ${If} $3 <> 0
    ; Attributes, three times of two halves each, then the volume's serial number, the size's
    ; two halves, the link count and the file index's two halves.
    System::Call '*$2(i, i, i, i, i, i, i, i .r3, i, i, i, i .r4, i .r5)'
    StrCpy $0 "$3:$4:$5"
  ${EndIf}
  System::Free $2
  System::Call 'kernel32::CloseHandle(p r1)'
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Pops the install folder's identity and then a window; pushes 1 when the window's process runs a
; program that lies directly in that folder, 0 otherwise (also when the process cannot be asked,
; as another user's cannot).
Function ${un}WindowRunsFromFolder
  Exch $0
  Exch
  Exch $1
  Push $2
  Push $3
  Push $4
  StrCpy $4 0
  System::Call 'user32::GetWindowThreadProcessId(p r1, *i .r2) i'
  System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i r2) p .r2'
  ${If} $2 != 0
    System::Call 'kernel32::QueryFullProcessImageNameW(p r2, i 0, w .r3, *i ${NSIS_MAX_STRLEN}) i .r1'
    System::Call 'kernel32::CloseHandle(p r2)'
    ${If} $1 <> 0
      ${GetParent} $3 $3
      Push $3
      Call ${un}FileIdentity
      Pop $3
      ${If} $3 != ""
      ${AndIf} $3 == $0
        StrCpy $4 1
      ${EndIf}
    ${EndIf}
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Pushes 1 when a launcher runs from $INSTDIR, 0 otherwise. A folder that is not there yet holds
; no running launcher.
Function ${un}IsLauncherRunning
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $4 0
  Push $INSTDIR
  Call ${un}FileIdentity
  Pop $0
  ${If} $0 != ""
    ; The main windows: top-level windows of the launcher's class.
    StrCpy $1 0
    ${Do}
      System::Call 'user32::FindWindowExW(p 0, p r1, w "${LAUNCHER_WINDOW_CLASS}", p 0) p .r1'
      ${If} $1 == 0
        ${ExitDo}
      ${EndIf}
      Push $1
      Push $0
      Call ${un}WindowRunsFromFolder
      Pop $4
      ${If} $4 == 1
        ${ExitDo}
      ${EndIf}
    ${Loop}
    ; The instance windows: message-only windows whose class begins with the prefix. A launcher
    ; has one from its first moments until its process ends, also when its main window is gone
    ; and it is finishing a download.
    StrCpy $1 0
    ${DoWhile} $4 == 0
      System::Call 'user32::FindWindowExW(p ${HWND_MESSAGE}, p r1, p 0, p 0) p .r1'
      ${If} $1 == 0
        ${ExitDo}
      ${EndIf}
      System::Call 'user32::GetClassNameW(p r1, w .r2, i ${NSIS_MAX_STRLEN}) i'
      StrLen $3 "${INSTANCE_CLASS_PREFIX}"
      StrCpy $2 $2 $3
      ${If} $2 == "${INSTANCE_CLASS_PREFIX}"
        Push $1
        Push $0
        Call ${un}WindowRunsFromFolder
        Pop $4
      ${EndIf}
    ${Loop}
  ${EndIf}
  StrCpy $0 $4
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Returns once no launcher runs from $INSTDIR; while one does, asks the player to close it.
; Cancel, and any silent run, ends here with error level 2 and nothing changed.
Function ${un}WaitForLauncherToClose
  Push $0
  look:
  Call ${un}IsLauncherRunning
  Pop $0
  ${If} $0 == 1
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(LauncherRunning)" /SD IDCANCEL IDRETRY look
    SetErrorLevel 2
    Quit
  ${EndIf}
  Pop $0
FunctionEnd
!macroend
!insertmacro RUNNING_LAUNCHER_FUNCTIONS ""
!insertmacro RUNNING_LAUNCHER_FUNCTIONS "un."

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
  ; Before anything is written, the folder itself included.
  Call WaitForLauncherToClose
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
  ; Before anything is removed.
  Call un.WaitForLauncherToClose
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  !include "${UNINSTALL_FILES}"
  Delete "$INSTDIR\installed-system-wide"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
