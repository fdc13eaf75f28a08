// Modal dialogs and message boxes on the Windows API: a launcher description becomes an
// in-memory template (dialog_template_win32.h) that DialogBoxIndirectParamW runs. Windows' modal
// loop dispatches every posted message of the thread meanwhile, the backend's included, disables
// the owner, gives Enter, Escape and the close request their dialog meaning, and ends when its
// owner goes or the quit message comes (which it posts again for the outer loop).

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/core/message_box.h"
#include "platform/core/window_system.h"
#include "platform/platform.h"
#include "platform/win32/dialog_template_win32.h"
#include "platform/win32/native_window.h"
#include "platform/win32/ui_font_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/window_table_win32.h"
#include "platform/win32/windows_api.h"

namespace platform {
namespace {

struct RunningDialog {
  DialogProc procedure = nullptr;
  LPARAM parameter = 0;
  Window owner = NO_WINDOW;
  HWND ownerNative = nullptr;
  std::uint16_t defaultId = IDOK;
  // Set once the native dialog exists.
  HWND native = nullptr;
  Window handle = NO_WINDOW;
  bool ended = false;
  LRESULT result = 0;
  // The launcher's other top-level windows that this dialog disabled, to enable again.
  std::vector<HWND> disabled;
  // A message box's whole text, which Ctrl+C copies; empty for other dialogs.
  std::wstring copyText;
};

// Dialogs that DialogBox is running, innermost last.
std::vector<RunningDialog*> g_runningDialogs;

// The dialog's family, or one that has the glyphs of its controls' texts (ui_font_win32.h).
std::string ReadableFamily(const win32::NativeDialog& dialog) {
  std::wstring texts;
  for (const win32::NativeDialogItem& item : dialog.items)
    texts += win32::WidenReplacing(item.text);
  return win32::NarrowReplacing(
      win32::FamilyWithGlyphs(win32::WidenReplacing(dialog.fontFamily), texts));
}

// A running dialog's record in the window table: the backend's own, of kind Dialog, so the core
// dispatches what is sent or posted to its handle to the dialog's procedure, and the backend
// finds its native window.
Window EnterDialog(HWND native, Window owner, DialogProc procedure) {
  auto entry = std::make_unique<win32::WindowObject>();
  entry->handle = core::NextHandle();
  entry->kind = core::WindowKind::Dialog;
  entry->dialogProcedure = procedure;
  entry->owner = owner;
  win32::WindowObject* object = entry.get();
  const Window handle = core::Register(std::move(entry));
  win32::BindNative(object, native);
  return handle;
}

// The native dialog went (its loop destroyed it, or its owner's teardown did): the handle goes
// without a teardown of its own.
void LeaveDialog(Window handle, HWND native) {
  core::ForgetVanishedWindow(handle);
  win32::UnbindNative(native);
}

// Every other shown and enabled top-level window of this thread is disabled while a dialog runs,
// so no launcher window but the dialog gets input: Windows' modal loop disables only the owner,
// and the browser's host window (and every child of the layered skin) is a top-level window of
// its own.
BOOL CALLBACK CollectEnabledWindow(HWND window, LPARAM data) {
  auto* running = reinterpret_cast<RunningDialog*>(data);
  if (window != running->ownerNative && ::IsWindowVisible(window) && ::IsWindowEnabled(window)) {
    running->disabled.push_back(window);
  }
  return TRUE;
}

void DisableOtherWindows(RunningDialog* running) {
  ::EnumThreadWindows(::GetCurrentThreadId(), CollectEnabledWindow,
                      reinterpret_cast<LPARAM>(running));
  for (HWND window : running->disabled) ::EnableWindow(window, FALSE);
}

void EnableOtherWindows(RunningDialog* running) {
  for (auto window = running->disabled.rbegin(); window != running->disabled.rend(); ++window) {
    if (::IsWindow(*window)) ::EnableWindow(*window, TRUE);
  }
  running->disabled.clear();
}

// Centres the dialog over its owner, or on the screen without one, kept inside the work area of
// the monitor it lands on.
void CentreDialog(HWND dialog, HWND owner) {
  RECT own{};
  ::GetWindowRect(dialog, &own);
  HMONITOR monitor = owner != nullptr ? ::MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST)
                                      : ::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  ::GetMonitorInfoW(monitor, &info);
  RECT around = info.rcWork;
  if (owner != nullptr && !::IsIconic(owner)) ::GetWindowRect(owner, &around);
  const int width = own.right - own.left;
  const int height = own.bottom - own.top;
  int x = around.left + (around.right - around.left - width) / 2;
  int y = around.top + (around.bottom - around.top - height) / 2;
  x = std::max(static_cast<int>(info.rcWork.left),
               std::min(x, static_cast<int>(info.rcWork.right) - width));
  y = std::max(static_cast<int>(info.rcWork.top),
               std::min(y, static_cast<int>(info.rcWork.bottom) - height));
  ::SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

RunningDialog* RunningOf(HWND dialog) {
  return reinterpret_cast<RunningDialog*>(::GetWindowLongPtrW(dialog, DWLP_USER));
}

INT_PTR CALLBACK NativeDialogProc(HWND dialog, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    auto* running = reinterpret_cast<RunningDialog*>(lParam);
    ::SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    running->native = dialog;
    running->handle = EnterDialog(dialog, running->owner, running->procedure);
    CentreDialog(dialog, running->ownerNative);
    if (running->handle == NO_WINDOW) {
      // No handle for the procedure: the dialog counts as never made.
      running->native = nullptr;
      ::EndDialog(dialog, 0);
      return FALSE;
    }
    const LRESULT handled =
        running->procedure(running->handle, WM_INITDIALOG, 0, running->parameter);
    // The contract gives the focus to the default button, where Windows would give it to the
    // first tab stop (a message box's text, say).
    HWND defaultButton = ::GetDlgItem(dialog, running->defaultId);
    if (handled != 0 && defaultButton != nullptr && !running->ended) {
      ::SetFocus(defaultButton);
      return FALSE;
    }
    return handled != 0 ? TRUE : FALSE;
  }
  RunningDialog* running = RunningOf(dialog);
  if (running == nullptr) return FALSE;
  switch (message) {
    case WM_COMMAND:
      // A click, Enter (the default identifier), Escape and the close request (IDCANCEL) all
      // arrive as BN_CLICKED; other notifications (a message box's text) are the controls' own.
      // lParam names a native control, which no launcher procedure can use.
      if (HIWORD(wParam) != BN_CLICKED) return FALSE;
      return running->procedure(running->handle, WM_COMMAND, MakeCommandParam(LOWORD(wParam), 0),
                                0) != 0
                 ? TRUE
                 : FALSE;
    case WM_DESTROY:
      if (running->handle != NO_WINDOW) LeaveDialog(running->handle, dialog);
      running->handle = NO_WINDOW;
      ::SetWindowLongPtrW(dialog, DWLP_USER, 0);
      return FALSE;
    default:
      return FALSE;
  }
}

// Ctrl+C in a message box copies its whole text, as Windows' own message box does, unless the
// player has selected part of it in the text itself, which the text's own Ctrl+C copies.
void CopyToClipboard(HWND owner, const std::wstring& text) {
  if (!::OpenClipboard(owner)) return;
  ::EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (memory != nullptr) {
    void* target = ::GlobalLock(memory);
    if (target != nullptr) {
      std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(target));
      ::GlobalUnlock(memory);
      if (::SetClipboardData(CF_UNICODETEXT, memory) == nullptr) ::GlobalFree(memory);
    } else {
      ::GlobalFree(memory);
    }
  }
  ::CloseClipboard();
}

LRESULT CALLBACK CopyFilter(int code, ::WPARAM wParam, ::LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && !g_runningDialogs.empty()) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    RunningDialog* running = g_runningDialogs.back();
    if (message->message == WM_KEYDOWN && message->wParam == 'C' &&
        (::GetKeyState(VK_CONTROL) & 0x8000) != 0 && !running->copyText.empty() &&
        running->native != nullptr && ::IsChild(running->native, message->hwnd)) {
      DWORD start = 0;
      DWORD end = 0;
      wchar_t className[16] = {};
      ::GetClassNameW(message->hwnd, className, 16);
      if (::lstrcmpiW(className, L"Edit") == 0) {
        ::SendMessageW(message->hwnd, EM_GETSEL, reinterpret_cast<::WPARAM>(&start),
                       reinterpret_cast<::LPARAM>(&end));
      }
      if (start == end) {
        CopyToClipboard(running->native, running->copyText);
        return 1;
      }
    }
  }
  return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// Runs a native template with the running record; returns what DialogBox returns.
LRESULT RunNativeDialog(const std::vector<std::uint8_t>& bytes, RunningDialog& running) {
  core::AssertMainThread("DialogBox");
  running.ownerNative = running.owner != NO_WINDOW ? win32::NativeWindow(running.owner) : nullptr;
  if (running.owner != NO_WINDOW && running.ownerNative == nullptr) running.owner = NO_WINDOW;
  // The template is read from a buffer that starts on a 4-byte boundary.
  std::vector<DWORD> aligned((bytes.size() + 3) / 4);
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<std::uint8_t*>(aligned.data()));
  DisableOtherWindows(&running);
  g_runningDialogs.push_back(&running);
  const INT_PTR native = ::DialogBoxIndirectParamW(
      win32::ModuleInstance(), reinterpret_cast<const DLGTEMPLATE*>(aligned.data()),
      running.ownerNative, NativeDialogProc, reinterpret_cast<::LPARAM>(&running));
  g_runningDialogs.erase(std::find(g_runningDialogs.begin(), g_runningDialogs.end(), &running));
  EnableOtherWindows(&running);
  if (running.native == nullptr) {
    std::fprintf(stderr, "velk-launcher: a dialog could not be made (error %lu)\n",
                 native == -1 ? ::GetLastError() : 0ul);
    return -1;
  }
  // A dialog that went with its owner, or that the quit message ended, was never ended by its
  // procedure: 0, whatever Windows' loop returned.
  return running.ended ? running.result : 0;
}

// A message box's text area: at most this many dialog units wide, and at most this many lines
// tall before it scrolls.
constexpr int MESSAGE_TEXT_WIDTH = 200;
constexpr int MESSAGE_TEXT_MIN_WIDTH = 120;
constexpr int MESSAGE_MAX_LINES = 14;
constexpr int MESSAGE_MARGIN = 7;
constexpr int MESSAGE_BUTTON_WIDTH = 50;
constexpr int MESSAGE_BUTTON_HEIGHT = 14;
constexpr int MESSAGE_TEXT_ID = 100;

// The size of a message's text in dialog units, wrapped as the edit control wraps it, measured
// with the message's font the way the dialog manager takes its base units.
// `scrolls` tells whether the text is taller than the box shows.
SIZE MeasureMessage(const std::wstring& text, const std::wstring& family, int points,
                    bool* scrolls) {
  HDC screen = ::GetDC(nullptr);
  const int height = -::MulDiv(points, ::GetDeviceCaps(screen, LOGPIXELSY), 72);
  HFONT font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, family.c_str());
  HGDIOBJ previous = ::SelectObject(screen, font);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(screen, &metrics);
  SIZE letters{};
  static const wchar_t ALPHABET[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  ::GetTextExtentPoint32W(screen, ALPHABET, 52, &letters);
  const int baseX = std::max(1, static_cast<int>((letters.cx / 26 + 1) / 2));
  const int baseY = std::max(1, static_cast<int>(metrics.tmHeight));
  RECT bounds{0, 0, ::MulDiv(MESSAGE_TEXT_WIDTH, baseX, 4), 0};
  ::DrawTextW(screen, text.c_str(), static_cast<int>(text.size()), &bounds,
              DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS);
  ::SelectObject(screen, previous);
  ::DeleteObject(font);
  ::ReleaseDC(nullptr, screen);
  SIZE units;
  // One unit to spare on each side: the edit control keeps a small margin of its own.
  units.cx = std::clamp(::MulDiv(bounds.right, 4, baseX) + 4, MESSAGE_TEXT_MIN_WIDTH,
                        MESSAGE_TEXT_WIDTH + 4);
  const int textHeight = ::MulDiv(bounds.bottom, 8, baseY) + 2;
  units.cy = std::clamp(textHeight, 8, MESSAGE_MAX_LINES * 8 + 2);
  *scrolls = textHeight > units.cy;
  return units;
}

}  // namespace

LRESULT DialogBox(const DialogTemplate& dialogTemplate, Window owner, DialogProc procedure,
                  LPARAM parameter) {
  if (procedure == nullptr) return -1;
  RunningDialog running;
  running.procedure = procedure;
  running.parameter = parameter;
  running.owner = owner;
  running.defaultId = win32::DefaultCommand(dialogTemplate);
  win32::NativeDialog dialog = win32::DescribeNativeDialog(dialogTemplate);
  dialog.fontFamily = ReadableFamily(dialog);
  return RunNativeDialog(win32::BuildDialogTemplate(dialog), running);
}

void EndDialog(Window dialog, LRESULT result) {
  for (RunningDialog* running : g_runningDialogs) {
    if (running->handle == dialog && dialog != NO_WINDOW && !running->ended) {
      running->ended = true;
      running->result = result;
      // The other windows take input again before the dialog goes, so the activation that
      // Windows hands back to the owner finds every launcher window enabled.
      EnableOtherWindows(running);
      ::EndDialog(running->native, 0);
    }
  }
}

LRESULT MessageBox(const MessageBoxTemplate& messageTemplate, Window owner) {
  // The edit control breaks lines only at "\r\n".
  std::wstring text;
  for (wchar_t unit : win32::WidenReplacing(messageTemplate.text)) {
    if (unit == L'\n' && (text.empty() || text.back() != L'\r')) text += L'\r';
    text += unit;
  }
  const int points =
      messageTemplate.fontPoints > 0 ? messageTemplate.fontPoints : win32::DEFAULT_DIALOG_POINTS;
  const std::wstring family =
      win32::FamilyWithGlyphs(win32::WidenReplacing(messageTemplate.fontFamily),
                              text + win32::WidenReplacing(messageTemplate.buttonText));
  bool scrolls = false;
  const SIZE textSize = MeasureMessage(text, family, points, &scrolls);

  win32::NativeDialog dialog;
  dialog.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
  dialog.caption = messageTemplate.caption;
  dialog.fontFamily = win32::NarrowReplacing(family);
  dialog.fontPoints = points;
  dialog.width = textSize.cx + 2 * MESSAGE_MARGIN;
  dialog.height = textSize.cy + 3 * MESSAGE_MARGIN + MESSAGE_BUTTON_HEIGHT;
  // The text is a read-only edit control without a frame, so it can be selected and copied; it
  // scrolls when it is longer than the box.
  win32::NativeDialogItem textItem;
  textItem.classOrdinal = win32::DIALOG_CLASS_EDIT;
  textItem.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                   ES_AUTOVSCROLL | (scrolls ? WS_VSCROLL : 0u);
  textItem.id = MESSAGE_TEXT_ID;
  textItem.x = MESSAGE_MARGIN;
  textItem.y = MESSAGE_MARGIN;
  textItem.width = textSize.cx;
  textItem.height = textSize.cy;
  textItem.text = win32::NarrowReplacing(text);
  win32::NativeDialogItem button;
  button.classOrdinal = win32::DIALOG_CLASS_BUTTON;
  button.style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON;
  button.id = IDOK;
  button.x = dialog.width - MESSAGE_MARGIN - MESSAGE_BUTTON_WIDTH;
  button.y = textSize.cy + 2 * MESSAGE_MARGIN;
  button.width = MESSAGE_BUTTON_WIDTH;
  button.height = MESSAGE_BUTTON_HEIGHT;
  button.text = messageTemplate.buttonText;
  dialog.items = {textItem, button};

  RunningDialog running;
  running.procedure = core::MessageBoxProcedure;
  running.owner = owner;
  running.defaultId = IDOK;
  running.copyText = text;
  HHOOK copyHook = ::SetWindowsHookExW(WH_MSGFILTER, CopyFilter, nullptr, ::GetCurrentThreadId());
  const LRESULT result = RunNativeDialog(win32::BuildDialogTemplate(dialog), running);
  if (copyHook != nullptr) ::UnhookWindowsHookEx(copyHook);
  return result;
}

}  // namespace platform
