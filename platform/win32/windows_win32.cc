// Windows on the Windows API: classes, making, the window procedure, showing, moving, styles, the
// skin's layered window, colour keys and the two forms of a child window (window_table_win32.h).
//
// The launcher's handles are the core table's numbers, each mapped to its HWND. A window is made
// with CreateWindowExW, whose WM_CREATE reaches the launcher's procedure inside the call with the
// handle already valid. It is destroyed by the core's teardown (owned windows, the window's
// WM_DESTROY, its children), each native window going last: Windows' own DestroyWindow would
// destroy a popup-form child, which is an owned window natively, before its parent's WM_DESTROY.

#include "platform/win32/windows_api.h"
// clang-format off
#include <commctrl.h>
#include <objbase.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/platform.h"
#include "platform/win32/native_window.h"
#include "platform/win32/window_table_win32.h"

namespace platform {
using namespace win32;

namespace win32 {
namespace {

std::unordered_map<HWND, Window> g_byNative;
int g_scale = 1;
std::vector<NativeMessageHook> g_hooks;

// The launcher's window styles as the native window takes them. Every top-level window is a
// popup, decorated only while its style holds WS_CAPTION (a window without WS_POPUP or WS_CHILD
// would get a caption from Windows); the low word holds control styles, which mean nothing to
// these windows; visibility is ShowWindow's.
DWORD NativeTopLevelStyle(std::uint32_t style) {
  return (style & 0xFFFF0000u & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
}
DWORD NativeTopLevelExStyle(std::uint32_t exStyle) {
  return exStyle & (WS_EX_TOOLWINDOW | WS_EX_LAYERED);
}

HICON IconFromPng(const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return nullptr;
  // CreateIconFromResourceEx takes a PNG file's bytes as an icon image of Windows Vista's form.
  return CreateIconFromResourceEx(const_cast<PBYTE>(bytes.data()), static_cast<DWORD>(bytes.size()),
                                  TRUE, 0x00030000, 0, 0, LR_DEFAULTCOLOR);
}

// The icon of a list whose width is nearest the size the desktop draws it at.
HICON NearestIcon(const std::vector<std::vector<std::uint8_t>>& images, int wanted,
                  const std::string& className) {
  HICON best = nullptr;
  int bestDistance = 0;
  for (const std::vector<std::uint8_t>& bytes : images) {
    HICON icon = IconFromPng(bytes);
    if (icon == nullptr) {
      std::fprintf(stderr, "velk-launcher: icon of window class %s is not a valid image\n",
                   className.c_str());
      continue;
    }
    ICONINFO info{};
    BITMAP bitmap{};
    int width = 0;
    if (GetIconInfo(icon, &info)) {
      if (GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap,
                     &bitmap) != 0) {
        width = bitmap.bmWidth;
      }
      if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
      if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    }
    const int distance = width > wanted ? width - wanted : wanted - width;
    if (best == nullptr || distance < bestDistance) {
      if (best != nullptr) DestroyIcon(best);
      best = icon;
      bestDistance = distance;
    } else {
      DestroyIcon(icon);
    }
  }
  return best;
}

// What CreateWindowExW hands to WM_NCCREATE: the record to bind the new native window to.
struct Creation {
  WindowObject* window = nullptr;
};

bool IsLayeredTopLevel(const WindowObject* window) {
  return core::IsClassTopLevel(window) && (window->exStyle & WS_EX_LAYERED) != 0;
}

bool WantsPopupForm(const WindowObject* window) {
  return core::IsClassChild(window) && IsLayeredTopLevel(Find(window->parent));
}

// The screen rectangle of a window in device pixels.
RECT DeviceRect(const Rect& rect) {
  const int s = Scale();
  return RECT{rect.left * s, rect.top * s, rect.right * s, rect.bottom * s};
}

// Puts a real child's native window where its record says, in its parent's client coordinates.
void PlaceRealChild(WindowObject* window) {
  WindowObject* parent = Find(window->parent);
  if (parent == nullptr || parent->hwnd == nullptr) return;
  const RECT place = ToNativeClient(parent, window->rect);
  SetWindowPos(window->hwnd, nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Switches a class child between its two forms when its parent's layering asks for the other.
void RealiseChildForm(WindowObject* window) {
  const bool popup = WantsPopupForm(window);
  if (window->hwnd == nullptr || popup == window->popupForm) return;
  WindowObject* parent = Find(window->parent);
  const LONG_PTR style = GetWindowLongPtrW(window->hwnd, GWL_STYLE);
  window->popupForm = popup;
  if (popup) {
    SetParent(window->hwnd, nullptr);
    SetWindowLongPtrW(window->hwnd, GWL_STYLE,
                      (style & ~static_cast<LONG_PTR>(WS_CHILD)) | WS_POPUP);
    SetWindowLongPtrW(window->hwnd, GWL_EXSTYLE, WS_EX_TOOLWINDOW);
    // The owner of a top-level window is set through its parent slot.
    SetWindowLongPtrW(window->hwnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(parent->hwnd));
    PlacePopupChildren(parent);
  } else {
    ShowWindow(window->hwnd, SW_HIDE);
    SetWindowLongPtrW(window->hwnd, GWLP_HWNDPARENT, 0);
    SetWindowLongPtrW(window->hwnd, GWL_STYLE,
                      (style & ~static_cast<LONG_PTR>(WS_POPUP)) | WS_CHILD);
    SetWindowLongPtrW(window->hwnd, GWL_EXSTYLE, 0);
    SetParent(window->hwnd, parent->hwnd);
    SetWindowRgn(window->hwnd, nullptr, TRUE);
    PlaceRealChild(window);
    if (window->shown) ShowWindow(window->hwnd, SW_SHOWNA);
  }
  SetWindowPos(window->hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  UpdateKeyRegion(window);
}

// The first native child, depth first in creation order, under a window.
WindowObject* FirstNativeDescendant(WindowObject* window) {
  for (Window handle : window->children) {
    WindowObject* child = Find(handle);
    if (child == nullptr) continue;
    if (child->kind == core::WindowKind::NativeChild && child->IsShown()) return child;
    if (WindowObject* found = FirstNativeDescendant(child)) return found;
  }
  return nullptr;
}

// True when the keyboard focus lies in a child window of the top-level: none of the launcher's,
// its top-level's own window, or another program's window leaves it nowhere.
bool FocusIsInAChildOf(WindowObject* top) {
  const Window focus = KeyTargetOf(GetFocus());
  WindowObject* focused = Find(focus);
  return focused != nullptr && focused != top && core::TopLevelOf(focused) == top;
}

// The region of a surface's pixels that are not wholly transparent, in device pixels: runs of
// each row joined. Windows itself lets clicks through a layered window's transparent pixels; Wine
// hit-tests the whole rectangle, so the window's region says it as well, which changes nothing
// where Windows already does it.
HRGN OpaqueRegion(const std::uint32_t* pixels, int width, int height) {
  std::vector<RECT> runs;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width;
    for (int x = 0; x < width;) {
      while (x < width && (row[x] >> 24) == 0) ++x;
      const int start = x;
      while (x < width && (row[x] >> 24) != 0) ++x;
      if (x > start) runs.push_back(RECT{start, y, x, y + 1});
    }
  }
  std::vector<unsigned char> data(sizeof(RGNDATAHEADER) + runs.size() * sizeof(RECT));
  auto* header = reinterpret_cast<RGNDATAHEADER*>(data.data());
  header->dwSize = sizeof(RGNDATAHEADER);
  header->iType = RDH_RECTANGLES;
  header->nCount = static_cast<DWORD>(runs.size());
  header->nRgnSize = static_cast<DWORD>(runs.size() * sizeof(RECT));
  header->rcBound = RECT{0, 0, width, height};
  if (!runs.empty()) {
    std::memcpy(data.data() + sizeof(RGNDATAHEADER), runs.data(), runs.size() * sizeof(RECT));
  }
  return ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()),
                         reinterpret_cast<const RGNDATA*>(data.data()));
}

}  // namespace

ClassInfo::~ClassInfo() {
  if (largeIcon != nullptr) DestroyIcon(largeIcon);
  if (smallIcon != nullptr) DestroyIcon(smallIcon);
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                        length);
  }
  return wide;
}

int Scale() {
  return g_scale;
}

WindowObject* FindNative(HWND hwnd) {
  const auto found = g_byNative.find(hwnd);
  return found == g_byNative.end() ? nullptr : Find(found->second);
}

void BindNative(WindowObject* window, HWND hwnd) {
  window->hwnd = hwnd;
  g_byNative[hwnd] = window->handle;
}

void UnbindNative(HWND hwnd) {
  g_byNative.erase(hwnd);
}

POINT ClientOffset(HWND hwnd) {
  RECT frame{};
  POINT client{0, 0};
  if (hwnd == nullptr || !GetWindowRect(hwnd, &frame) || !ClientToScreen(hwnd, &client)) {
    return POINT{0, 0};
  }
  return POINT{client.x - frame.left, client.y - frame.top};
}

RECT ToNativeClient(const WindowObject* parent, const Rect& rect) {
  const int s = Scale();
  const POINT offset = ClientOffset(parent->hwnd);
  return RECT{rect.left * s - offset.x, rect.top * s - offset.y, rect.right * s - offset.x,
              rect.bottom * s - offset.y};
}

HWND NativeParentFor(const WindowObject* child) {
  const WindowObject* parent = Find(child->parent);
  if (parent == nullptr || child->popupForm) return nullptr;
  return parent->hwnd;
}

void PlacePopupChildren(WindowObject* top) {
  if (top == nullptr || top->hwnd == nullptr) return;
  // A layered window shows nothing, its children included, until it has a surface or a key.
  const bool topShows =
      (top->exStyle & WS_EX_LAYERED) == 0 || top->surfacePushed || top->colorKeyed;
  const bool topShown = IsWindowVisible(top->hwnd) && !top->iconic && topShows;
  for (Window handle : top->children) {
    WindowObject* child = Find(handle);
    if (child == nullptr || !child->popupForm || child->hwnd == nullptr) continue;
    const RECT place = DeviceRect(core::ScreenRect(child));
    const bool visible = topShown && child->shown;
    // Just above its owner, where Windows keeps an owned window anyway; never activated.
    SetWindowPos(child->hwnd, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top,
                 SWP_NOZORDER | SWP_NOACTIVATE | (visible ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  }
}

namespace {

// The colour-keyed popup-form window that a native window lies in, or nullptr.
WindowObject* KeyedPopupAbove(HWND hwnd) {
  for (HWND at = GetAncestor(hwnd, GA_PARENT); at != nullptr && at != GetDesktopWindow();
       at = GetAncestor(at, GA_PARENT)) {
    WindowObject* window = FindNative(at);
    if (window != nullptr) return window->popupForm && window->colorKeyed ? window : nullptr;
  }
  return nullptr;
}

// Re-reads a keyed popup's region once the messages at hand are through: a window that goes away
// is still among its parent's children while it is told so.
void UpdateKeyRegionSoon(Window handle) {
  PostTask([handle] { UpdateKeyRegion(Find(handle)); });
}

// Watches a native child of a class window (the launcher's, an adopted one, or one that other
// code placed there, a browser engine's) for what a colour-keyed popup's region follows: its
// showing, hiding, moving and going away. An adopted child that its maker destroys loses its
// handle then.
LRESULT CALLBACK WatchedChildProc(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam,
                                  UINT_PTR id, DWORD_PTR) {
  if (message == WM_WINDOWPOSCHANGED) {
    if (WindowObject* popup = KeyedPopupAbove(hwnd)) UpdateKeyRegionSoon(popup->handle);
  } else if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, WatchedChildProc, id);
    if (WindowObject* popup = KeyedPopupAbove(hwnd)) UpdateKeyRegionSoon(popup->handle);
    WindowObject* window = FindNative(hwnd);
    if (window != nullptr && window->kind == core::WindowKind::NativeChild) {
      const Window handle = window->handle;
      UnbindNative(hwnd);
      window->hwnd = nullptr;
      core::ForgetVanishedWindow(handle);
    }
  }
  return DefSubclassProc(hwnd, message, wParam, lParam);
}

// Windows' window events tell of native windows made in a keyed popup whose maker asked for no
// WM_PARENTNOTIFY, and, on Windows (not under Wine 8), of their showing and moving too.
void CALLBACK OnWindowEvent(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG, DWORD,
                            DWORD) {
  if (object != OBJID_WINDOW || hwnd == nullptr) return;
  WindowObject* popup = KeyedPopupAbove(hwnd);
  if (popup == nullptr) return;
  if (event == EVENT_OBJECT_CREATE && GetAncestor(hwnd, GA_PARENT) == popup->hwnd) {
    WatchNativeChild(hwnd);
  }
  UpdateKeyRegionSoon(popup->handle);
}

void WatchWindowEvents() {
  static HWINEVENTHOOK hook = nullptr;
  if (hook != nullptr) return;
  hook = SetWinEventHook(EVENT_OBJECT_CREATE, EVENT_OBJECT_LOCATIONCHANGE, nullptr, OnWindowEvent,
                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

}  // namespace

void WatchNativeChild(HWND hwnd) {
  // Watching twice keeps one watch.
  SetWindowSubclass(hwnd, WatchedChildProc, 1, 0);
}

void UpdateKeyRegion(WindowObject* window) {
  if (window == nullptr || window->hwnd == nullptr || !window->popupForm) return;
  if (!window->colorKeyed) {
    SetWindowRgn(window->hwnd, nullptr, TRUE);
    return;
  }
  WatchWindowEvents();
  // The key colour is the background around the children: only their rectangles are kept, every
  // shown native child's, the launcher's own or another's.
  RECT frame{};
  ::GetWindowRect(window->hwnd, &frame);
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  for (HWND child = GetWindow(window->hwnd, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    WatchNativeChild(child);
    RECT place{};
    if ((GetWindowLongPtrW(child, GWL_STYLE) & WS_VISIBLE) == 0 ||
        !::GetWindowRect(child, &place)) {
      continue;
    }
    HRGN part = CreateRectRgn(place.left - frame.left, place.top - frame.top,
                              place.right - frame.left, place.bottom - frame.top);
    CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
  }
  HRGN current = CreateRectRgn(0, 0, 0, 0);
  const bool same = GetWindowRgn(window->hwnd, current) != ERROR && EqualRgn(current, region);
  DeleteObject(current);
  if (same) {
    DeleteObject(region);
    return;
  }
  // The system owns the region from here on.
  SetWindowRgn(window->hwnd, region, TRUE);
}

bool RunNativeHooks(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam, ::LRESULT* result) {
  for (NativeMessageHook hook : g_hooks) {
    if (hook(hwnd, message, wParam, lParam, result)) return true;
  }
  return false;
}

bool WindowObject::IsShown() const {
  if (kind == core::WindowKind::Child || kind == core::WindowKind::NativeChild) return shown;
  return hwnd != nullptr && (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
}

void WindowObject::SetShown(bool show) {
  if (kind == core::WindowKind::Child || kind == core::WindowKind::NativeChild) shown = show;
  if (hwnd != nullptr && !popupForm) ::ShowWindow(hwnd, show ? SW_SHOWNA : SW_HIDE);
}

void WindowObject::FocusNativeContent() {
  if (hwnd == nullptr) return;
  // A window that other code made (a dialog's, an engine's popup) is brought to the front.
  if (kind == core::WindowKind::Adopted || kind == core::WindowKind::Dialog) {
    SetForegroundWindow(hwnd);
  }
  if (kind != core::WindowKind::TopLevel && kind != core::WindowKind::Child) SetFocus(hwnd);
}

void WindowObject::AfterDestroyMessage() {
  if (hwnd != nullptr && ::GetCapture() == hwnd) ::ReleaseCapture();
}

void WindowObject::ReleaseNative(core::WindowEntry* parent) {
  afterFrame.clear();
  if (hwnd != nullptr) {
    UnbindNative(hwnd);
    HWND native = hwnd;
    hwnd = nullptr;
    ::DestroyWindow(native);
  }
  if (parent != nullptr) UpdateKeyRegion(AsObject(parent));
}

void WindowObject::GoneWithParent() {
  if (hwnd != nullptr) UnbindNative(hwnd);
  hwnd = nullptr;
}

LRESULT CALLBACK ClassWindowProc(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    const auto* creation = static_cast<const Creation*>(create->lpCreateParams);
    if (creation != nullptr && creation->window != nullptr) BindNative(creation->window, hwnd);
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  WindowObject* window = FindNative(hwnd);
  if (window == nullptr || !core::IsClassWindow(window)) {
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  ::LRESULT hooked = 0;
  if (RunNativeHooks(hwnd, message, wParam, lParam, &hooked)) return hooked;
  const Window handle = window->handle;
  switch (message) {
    case WM_CREATE:
      if (platform::SendMessage(handle, WM_CREATE, 0, 0) != -1) return 0;
      // Refused: Windows destroys the window without a WM_DESTROY (Wine does, at least); the
      // launcher's procedure has it while the handle is still valid, as for any other window.
      if ((window = Find(handle)) != nullptr && !window->destroying) {
        window->destroying = true;
        platform::SendMessage(handle, WM_DESTROY, 0, 0);
      }
      return -1;
    case WM_DESTROY:
      // Windows destroys a window whose WM_CREATE refused it, or whose owner its maker destroyed
      // natively; the core's teardown has unbound its windows before this.
      if (!window->destroying) platform::SendMessage(handle, WM_DESTROY, 0, 0);
      return 0;
    case WM_NCDESTROY:
      UnbindNative(hwnd);
      window->hwnd = nullptr;
      core::ForgetVanishedWindow(handle);
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(hwnd, &paint);
      SetPropW(hwnd, L"VelkPaintDC", dc);
      platform::SendMessage(handle, WM_PAINT, 0, 0);
      if (IsWindow(hwnd)) {
        RemovePropW(hwnd, L"VelkPaintDC");
        EndPaint(hwnd, &paint);
      }
      if (WindowObject* painted = Find(handle)) {
        GdiFlush();
        ReleaseAfterFrame(painted, true);
      }
      return 0;
    }
    case WM_PARENTNOTIFY:
      // A native window made in a keyed popup (a browser engine's) is watched from its start.
      if (LOWORD(wParam) == WM_CREATE && window->popupForm) {
        WatchNativeChild(reinterpret_cast<HWND>(lParam));
        if (window->colorKeyed) UpdateKeyRegionSoon(handle);
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
      // WM_PAINT fills the class background, or leaves a colour-keyed child's key unpainted.
      return 1;
    case WM_CLOSE:
    case WM_SETFOCUS:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_CHAR:
    case WM_SYSCHAR:
    case WM_TIMER:
      return platform::SendMessage(handle, message, wParam, lParam);
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      ForwardPointerMessage(window, message, wParam, lParam);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) == HTCLIENT && ApplyClassCursor(window)) return TRUE;
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_WINDOWPOSCHANGED:
      if (core::IsClassTopLevel(window)) {
        RECT native{};
        if (!IsIconic(hwnd) && GetWindowRect(hwnd, &native)) {
          const int s = Scale();
          window->rect = Rect{native.left / s, native.top / s, native.right / s, native.bottom / s};
        }
        PlacePopupChildren(window);
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    case WM_SIZE:
      if (core::IsClassTopLevel(window)) {
        // Minimised or restored some other way than ShowWindow (the taskbar, say).
        if (wParam == SIZE_MINIMIZED && !window->iconic) core::HideOwnedWindows(window);
        if (wParam != SIZE_MINIMIZED && window->iconic) core::RestoreOwnedWindows(window);
        PlacePopupChildren(window);
      }
      return DefWindowProcW(hwnd, message, wParam, lParam);
    default:
      break;
  }
  if (message >= WM_USER && message < 0xC000) {
    return platform::SendMessage(handle, message, wParam, lParam);
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

HWND NativeWindow(Window window) {
  WindowObject* object = Find(window);
  return object != nullptr ? object->hwnd : nullptr;
}

Window WindowFromNative(HWND hwnd) {
  WindowObject* window = FindNative(hwnd);
  return window != nullptr ? window->handle : NO_WINDOW;
}

HINSTANCE ModuleInstance() {
  return GetModuleHandleW(nullptr);
}

void AddNativeMessageHook(NativeMessageHook hook) {
  if (hook == nullptr || std::find(g_hooks.begin(), g_hooks.end(), hook) != g_hooks.end()) return;
  g_hooks.push_back(hook);
}

Window AdoptChildWindow(Window parentHandle, HWND hwnd) {
  core::AssertMainThread("AdoptChildWindow");
  WindowObject* parent = Find(parentHandle);
  if (!core::IsClassWindow(parent) || hwnd == nullptr || FindNative(hwnd) != nullptr) {
    return NO_WINDOW;
  }
  auto child = std::make_unique<WindowObject>();
  child->handle = core::NextHandle();
  child->kind = core::WindowKind::NativeChild;
  child->parent = parentHandle;
  child->style = WS_CHILD;
  child->shown = (GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_VISIBLE) != 0;
  if (child->shown) child->style |= WS_VISIBLE;
  RECT native{};
  GetWindowRect(hwnd, &native);
  RECT parentFrame{};
  GetWindowRect(parent->hwnd, &parentFrame);
  const int s = Scale();
  child->rect = Rect{(native.left - parentFrame.left) / s, (native.top - parentFrame.top) / s,
                     (native.right - parentFrame.left) / s, (native.bottom - parentFrame.top) / s};
  WindowObject* record = child.get();
  BindNative(record, hwnd);
  const Window handle = core::Register(std::move(child));
  WatchNativeChild(hwnd);
  UpdateKeyRegion(parent);
  return handle;
}

RECT NativeClientRect(Window parentHandle, Rect rect) {
  WindowObject* parent = Find(parentHandle);
  if (parent == nullptr || parent->hwnd == nullptr) return RECT{};
  return ToNativeClient(parent, rect);
}

}  // namespace win32

namespace {

// The backend's hidden top-level window, which hears what Windows tells every top-level window
// and no message-only window: the session's end.
HWND g_sessionWindow = nullptr;

LRESULT CALLBACK SessionWindowProc(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam) {
  ::LRESULT result = 0;
  if (HandleSessionMessage(message, wParam, &result)) return result;
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void BecomeDpiAware() {
  // The manifest asks for per-monitor awareness (version 2); a program started without it (a
  // test, say) asks at run time. Windows before 10 (1703) lack the call.
  using SetContext = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  auto setContext = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (setContext != nullptr) setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
}

int ReadDisplayScale() {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  // Whole multiples only, rounded down, as on GTK: 2 at 200 %, 1 at 150 %.
  const int scale = dpi / 96;
  return scale > 0 ? scale : 1;
}

}  // namespace

bool InitializePlatform() {
  core::RecordMainThread();
  BecomeDpiAware();
  // The browser's binding needs a single-threaded apartment on the main thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) {
    std::fprintf(stderr, "velk-launcher: COM could not start on the main thread (0x%08lx)\n",
                 static_cast<unsigned long>(com));
  }
  g_scale = ReadDisplayScale();

  WNDCLASSEXW sessionClass{};
  sessionClass.cbSize = sizeof sessionClass;
  sessionClass.lpfnWndProc = SessionWindowProc;
  sessionClass.hInstance = ModuleInstance();
  sessionClass.lpszClassName = L"VelkPlatformSession";
  RegisterClassExW(&sessionClass);
  g_sessionWindow = CreateWindowExW(WS_EX_TOOLWINDOW, L"VelkPlatformSession", L"", WS_POPUP, 0, 0,
                                    0, 0, nullptr, nullptr, ModuleInstance(), nullptr);
  if (g_sessionWindow == nullptr || !StartPostedQueue()) {
    std::fprintf(stderr,
                 "velk-launcher: no desktop to show windows on (error %lu making a window)\n",
                 static_cast<unsigned long>(GetLastError()));
    return false;
  }
  return true;
}

// Windows' theme is the system's: nothing to read ahead.
void PrepareWindowCreation() {}

bool RegisterWindowClass(const WindowClass& windowClass) {
  core::AssertMainThread("RegisterWindowClass");
  auto entry = std::make_unique<ClassInfo>();
  entry->definition = windowClass;
  ClassInfo* info = entry.get();
  if (!core::RegisterClass(std::move(entry))) return false;
  info->largeIcon =
      NearestIcon(windowClass.largeIcon, GetSystemMetrics(SM_CXICON), windowClass.name);
  info->smallIcon =
      NearestIcon(windowClass.smallIcon, GetSystemMetrics(SM_CXSMICON), windowClass.name);
  const std::wstring name = Widen(windowClass.name);
  WNDCLASSEXW native{};
  native.cbSize = sizeof native;
  native.lpfnWndProc = ClassWindowProc;
  native.hInstance = ModuleInstance();
  native.hIcon = info->largeIcon;
  native.hIconSm = info->smallIcon;
  // WM_SETCURSOR sets the class cursor; the background is WM_PAINT's.
  native.hCursor = nullptr;
  native.hbrBackground = nullptr;
  native.lpszClassName = name.c_str();
  if (RegisterClassExW(&native) == 0) {
    std::fprintf(stderr, "velk-launcher: Windows refused window class %s (error %lu)\n",
                 windowClass.name.c_str(), static_cast<unsigned long>(GetLastError()));
  }
  return true;
}

namespace {

// Makes the native window of a registered record; the record is in the table already, so the
// launcher's procedure finds its handle valid during WM_CREATE.
Window CreateNative(std::unique_ptr<WindowObject> record, const std::wstring& className,
                    const std::wstring& title, DWORD style, DWORD exStyle, RECT place,
                    HWND parent) {
  WindowObject* window = record.get();
  const Window handle = core::Register(std::move(record));
  Creation creation{window};
  HWND hwnd = CreateWindowExW(exStyle, className.c_str(), title.c_str(), style, place.left,
                              place.top, place.right - place.left, place.bottom - place.top, parent,
                              nullptr, ModuleInstance(), &creation);
  if (hwnd == nullptr) {
    // WM_CREATE refused it (Windows destroyed it, and WM_NCDESTROY forgot it), or Windows could
    // not make it at all.
    if (core::Find(handle) != nullptr) {
      core::Unlink(core::Find(handle));
      core::Take(handle);
    }
    return NO_WINDOW;
  }
  return handle;
}

}  // namespace

Window CreateTopLevelWindow(const std::string& className, const std::string& title,
                            std::uint32_t style, int x, int y, int width, int height,
                            Window owner) {
  core::AssertMainThread("CreateTopLevelWindow");
  auto* info = static_cast<ClassInfo*>(core::FindClass(className));
  if (info == nullptr || width < 0 || height < 0) return NO_WINDOW;
  auto window = std::make_unique<WindowObject>();
  window->handle = core::NextHandle();
  window->kind = core::WindowKind::TopLevel;
  window->windowClass = info;
  window->style = style & ~WS_VISIBLE;
  window->rect = Rect{x, y, x + width, y + height};
  WindowObject* ownerWindow = Find(owner);
  if (ownerWindow != nullptr) window->owner = owner;
  const int s = Scale();
  return CreateNative(std::move(window), Widen(className), Widen(title), NativeTopLevelStyle(style),
                      0, RECT{x * s, y * s, (x + width) * s, (y + height) * s},
                      ownerWindow != nullptr ? ownerWindow->hwnd : nullptr);
}

Window CreateChildWindow(const std::string& className, const std::string& title,
                         std::uint32_t style, int x, int y, int width, int height,
                         Window parentHandle) {
  core::AssertMainThread("CreateChildWindow");
  auto* info = static_cast<ClassInfo*>(core::FindClass(className));
  WindowObject* parent = Find(parentHandle);
  if (info == nullptr || !core::IsClassWindow(parent) || parent->hwnd == nullptr || width < 0 ||
      height < 0) {
    return NO_WINDOW;
  }
  auto window = std::make_unique<WindowObject>();
  window->handle = core::NextHandle();
  window->kind = core::WindowKind::Child;
  window->windowClass = info;
  window->style = style;
  window->parent = parentHandle;
  window->shown = (style & WS_VISIBLE) != 0;
  window->rect = Rect{x, y, x + width, y + height};
  window->popupForm = WantsPopupForm(window.get());
  // Made hidden in either form: a popup-form child shows once it is over its parent.
  DWORD nativeStyle = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  DWORD nativeExStyle = 0;
  RECT place{};
  HWND nativeParent = parent->hwnd;
  if (window->popupForm) {
    nativeStyle |= WS_POPUP;
    nativeExStyle = WS_EX_TOOLWINDOW;
    place = DeviceRect(Rect{parent->rect.left + x, parent->rect.top + y,
                            parent->rect.left + x + width, parent->rect.top + y + height});
  } else {
    nativeStyle |= WS_CHILD;
    place = ToNativeClient(parent, window->rect);
  }
  const bool shown = window->shown;
  const bool popup = window->popupForm;
  const Window handle = CreateNative(std::move(window), Widen(className), Widen(title), nativeStyle,
                                     nativeExStyle, place, nativeParent);
  if (handle == NO_WINDOW) return NO_WINDOW;
  if (popup) {
    PlacePopupChildren(parent);
  } else if (shown) {
    ::ShowWindow(Find(handle)->hwnd, SW_SHOWNA);
  }
  UpdateKeyRegion(parent);
  return handle;
}

Window GetParent(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->parent : NO_WINDOW;
}

void DestroyWindow(Window handle) {
  core::AssertMainThread("DestroyWindow");
  core::DestroyWindowTree(handle);
}

bool IsWindow(Window handle) {
  return Find(handle) != nullptr;
}

std::uint32_t GetWindowStyle(Window handle) {
  WindowObject* window = Find(handle);
  if (window == nullptr) return 0;
  return (window->style & ~WS_VISIBLE) | (window->IsShown() ? WS_VISIBLE : 0);
}

void SetWindowStyle(Window handle, std::uint32_t style) {
  core::AssertMainThread("SetWindowStyle");
  WindowObject* window = Find(handle);
  if (window == nullptr) return;
  window->style = style;
  if (!core::IsClassTopLevel(window) || window->hwnd == nullptr) return;
  const LONG_PTR visible = GetWindowLongPtrW(window->hwnd, GWL_STYLE) & WS_VISIBLE;
  SetWindowLongPtrW(window->hwnd, GWL_STYLE, NativeTopLevelStyle(style) | visible);
  // The frame is drawn anew, and the window keeps its outer rectangle.
  const RECT place = DeviceRect(window->rect);
  SetWindowPos(window->hwnd, nullptr, place.left, place.top, place.right - place.left,
               place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

std::uint32_t GetWindowExStyle(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr ? window->exStyle : 0;
}

void SetWindowExStyle(Window handle, std::uint32_t exStyle) {
  core::AssertMainThread("SetWindowExStyle");
  WindowObject* window = Find(handle);
  if (!core::IsClassWindow(window)) return;
  const bool wasLayered = (window->exStyle & WS_EX_LAYERED) != 0;
  window->exStyle = exStyle;
  // A child window is never in the taskbar, and never layered natively (see the header).
  if (!core::IsClassTopLevel(window) || window->hwnd == nullptr) return;
  const bool layered = (exStyle & WS_EX_LAYERED) != 0;
  if (layered != wasLayered) window->surfacePushed = false;
  // The outline of a surface that no longer shows goes with it.
  if (wasLayered && !layered) SetWindowRgn(window->hwnd, nullptr, TRUE);
  SetWindowLongPtrW(window->hwnd, GWL_EXSTYLE, NativeTopLevelExStyle(exStyle));
  if (layered && window->colorKeyed) {
    SetLayeredWindowAttributes(window->hwnd, window->colorKey & 0xFFFFFF, 255, LWA_COLORKEY);
  }
  SetWindowPos(window->hwnd, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  if (layered != wasLayered) {
    for (Window childHandle : std::vector<Window>(window->children)) {
      if (WindowObject* child = Find(childHandle)) RealiseChildForm(child);
    }
  }
}

void SetLayeredColorKey(Window handle, Color key) {
  core::AssertMainThread("SetLayeredColorKey");
  WindowObject* window = Find(handle);
  if (!core::IsClassWindow(window)) return;
  window->colorKeyed = true;
  window->colorKey = key;
  if (window->hwnd == nullptr) return;
  if (core::IsClassTopLevel(window)) {
    // Windows' colour key: the key-coloured pixels are neither drawn nor hit. It needs the
    // native window to be layered, whatever the launcher's style says.
    SetWindowLongPtrW(window->hwnd, GWL_EXSTYLE,
                      NativeTopLevelExStyle(window->exStyle) | WS_EX_LAYERED);
    const COLORREF colour = RGB((key >> 16) & 0xFF, (key >> 8) & 0xFF, key & 0xFF);
    SetLayeredWindowAttributes(window->hwnd, colour, 255, LWA_COLORKEY);
    return;
  }
  // A real child leaves its key-coloured background unpainted (WM_PAINT's default processing),
  // so its parent shows there; a popup-form child keeps only its children (see the header).
  UpdateKeyRegion(window);
  InvalidateRect(window->hwnd, nullptr, TRUE);
}

bool UpdateLayeredWindow(Window handle, Point position, const Surface& surface,
                         const BlendFunction& blend) {
  core::AssertMainThread("UpdateLayeredWindow");
  WindowObject* window = Find(handle);
  if (!core::TakesLayeredSurface(window, surface, blend) || window->hwnd == nullptr) return false;
  // The window's logical size is the surface's over its scale; the screen's device pixels are
  // that times the display scale. The surface is drawn one to one where the two scales agree
  // (2 and 2, 1 and 1) and resampled otherwise.
  const int s = Scale();
  const int logicalWidth = surface.width / surface.scale;
  const int logicalHeight = surface.height / surface.scale;
  const int width = logicalWidth * s;
  const int height = logicalHeight * s;
  if (width <= 0 || height <= 0) return false;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap == nullptr || bits == nullptr) {
    if (bitmap != nullptr) DeleteObject(bitmap);
    ReleaseDC(nullptr, screen);
    return false;
  }
  // Premultiplied ARGB in a 32-bit word is B, G, R, A in memory on little-endian Windows: the
  // byte order of a 32-bit DIB with per-pixel alpha, so rows copy as they are.
  auto* target = static_cast<std::uint32_t*>(bits);
  if (width == surface.width && height == surface.height) {
    std::memcpy(target, surface.pixels.data(), surface.pixels.size() * sizeof(std::uint32_t));
  } else {
    // Each target pixel takes the average of the source pixels it covers (nearest when enlarged);
    // premultiplied channels average correctly.
    for (int y = 0; y < height; ++y) {
      const int sy0 = y * surface.height / height;
      const int sy1 = std::max(sy0 + 1, (y + 1) * surface.height / height);
      for (int x = 0; x < width; ++x) {
        const int sx0 = x * surface.width / width;
        const int sx1 = std::max(sx0 + 1, (x + 1) * surface.width / width);
        unsigned sum[4] = {0, 0, 0, 0};
        unsigned count = 0;
        for (int sy = sy0; sy < sy1 && sy < surface.height; ++sy) {
          for (int sx = sx0; sx < sx1 && sx < surface.width; ++sx) {
            const std::uint32_t pixel = surface.At(sx, sy);
            for (int c = 0; c < 4; ++c) sum[c] += (pixel >> (8 * c)) & 0xFF;
            ++count;
          }
        }
        std::uint32_t averaged = 0;
        for (int c = 0; c < 4; ++c) averaged |= (count > 0 ? sum[c] / count : 0) << (8 * c);
        target[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x)] = averaged;
      }
    }
  }
  HRGN opaque = OpaqueRegion(target, width, height);
  HDC memory = CreateCompatibleDC(screen);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  POINT destination{position.x * s, position.y * s};
  SIZE size{width, height};
  POINT source{0, 0};
  BLENDFUNCTION native{AC_SRC_OVER, 0, blend.constantAlpha, AC_SRC_ALPHA};
  const BOOL pushed = ::UpdateLayeredWindow(window->hwnd, screen, &destination, &size, memory,
                                            &source, 0, &native, ULW_ALPHA);
  SelectObject(memory, previous);
  DeleteDC(memory);
  DeleteObject(bitmap);
  ReleaseDC(nullptr, screen);
  if (!pushed) {
    std::fprintf(stderr, "velk-launcher: the layered window refused its surface (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    if (opaque != nullptr) DeleteObject(opaque);
    return false;
  }
  // The region changes only when the surface's outline does (a new skin, not a button's state).
  if (opaque != nullptr) {
    HRGN current = CreateRectRgn(0, 0, 0, 0);
    const bool same = GetWindowRgn(window->hwnd, current) != ERROR && EqualRgn(current, opaque);
    DeleteObject(current);
    if (same) {
      DeleteObject(opaque);
    } else {
      // The system owns the region from here on.
      SetWindowRgn(window->hwnd, opaque, FALSE);
    }
  }
  window->surfacePushed = true;
  window->rect =
      Rect{position.x, position.y, position.x + logicalWidth, position.y + logicalHeight};
  PlacePopupChildren(window);
  ReleaseAfterFrame(window, false);
  return true;
}

void ShowWindow(Window handle, ShowCommand command) {
  core::AssertMainThread("ShowWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr || window->hwnd == nullptr) return;
  const bool visible = command != ShowCommand::Hide && command != ShowCommand::Minimize;
  if (!core::IsClassTopLevel(window)) {
    if (window->kind == core::WindowKind::Child || window->kind == core::WindowKind::NativeChild) {
      window->shown = visible;
      window->style = visible ? (window->style | WS_VISIBLE) : (window->style & ~WS_VISIBLE);
    }
    if (window->popupForm) {
      PlacePopupChildren(Find(window->parent));
    } else {
      ::ShowWindow(window->hwnd, visible ? SW_SHOWNA : SW_HIDE);
    }
    WindowObject* parent = Find(window->parent);
    UpdateKeyRegion(parent);
    // The keyboard focus of a top-level window that has none in its children yet goes to the
    // child's first native descendant, the browser say, as it would when the top-level first
    // shows.
    WindowObject* top = core::IsClassChild(window) ? AsObject(core::TopLevelOf(window)) : nullptr;
    if (visible && top != nullptr && !FocusIsInAChildOf(top)) {
      if (WindowObject* first = FirstNativeDescendant(window)) SetFocus(first->hwnd);
    }
    return;
  }
  switch (command) {
    case ShowCommand::Hide:
      ::ShowWindow(window->hwnd, SW_HIDE);
      break;
    case ShowCommand::Show:
    case ShowCommand::ShowNormal:
    case ShowCommand::ShowMaximized: {
      // Whichever way it shows, a minimised window is restored, and its owned windows with it.
      const bool wasIconic = window->iconic || IsIconic(window->hwnd);
      int native = command == ShowCommand::ShowMaximized ? SW_SHOWMAXIMIZED
                   : command == ShowCommand::ShowNormal  ? SW_SHOWNORMAL
                                                         : SW_SHOW;
      if (wasIconic && command == ShowCommand::Show) native = SW_RESTORE;
      ::ShowWindow(window->hwnd, native);
      if (Find(handle) != nullptr && (wasIconic || window->iconic)) {
        core::RestoreOwnedWindows(window);
      }
      break;
    }
    case ShowCommand::Minimize:
      // Owned windows are hidden first, so that they remember it and show again with the owner.
      if (!window->iconic) core::HideOwnedWindows(window);
      ::ShowWindow(window->hwnd, SW_MINIMIZE);
      break;
  }
  if ((window = Find(handle)) != nullptr) {
    PlacePopupChildren(window);
    if (IsWindowVisible(window->hwnd)) ReleaseAfterFrame(window, false);
  }
}

bool IsWindowVisible(Window handle) {
  return core::IsShownWithParents(Find(handle));
}

bool IsIconic(Window handle) {
  WindowObject* window = Find(handle);
  return window != nullptr && window->iconic;
}

void UpdateWindow(Window handle) {
  core::AssertMainThread("UpdateWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr || window->hwnd == nullptr) return;
  if (::IsWindowVisible(window->hwnd)) {
    // WM_PAINT comes now, inside this call, through the native window's paint.
    RedrawWindow(window->hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  } else {
    platform::SendMessage(handle, WM_PAINT, 0, 0);
  }
}

Rect GetWindowRect(Window handle) {
  WindowObject* window = Find(handle);
  if (window == nullptr) return Rect{};
  if (window->kind == core::WindowKind::Adopted || window->kind == core::WindowKind::Dialog) {
    RECT native{};
    if (window->hwnd == nullptr || !::GetWindowRect(window->hwnd, &native)) return Rect{};
    const int s = Scale();
    return Rect{native.left / s, native.top / s, native.right / s, native.bottom / s};
  }
  return core::ScreenRect(window);
}

void MoveWindow(Window handle, int x, int y, int width, int height) {
  core::AssertMainThread("MoveWindow");
  WindowObject* window = Find(handle);
  if (window == nullptr || window->hwnd == nullptr || width < 0 || height < 0) return;
  window->rect = Rect{x, y, x + width, y + height};
  if (window->parent == NO_WINDOW) {
    const RECT place = DeviceRect(window->rect);
    SetWindowPos(window->hwnd, nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
    // Windows reports the move back; the rectangle asked for stays the record's.
    window = Find(handle);
    if (window != nullptr) window->rect = Rect{x, y, x + width, y + height};
    PlacePopupChildren(window);
    return;
  }
  if (window->popupForm) {
    PlacePopupChildren(Find(window->parent));
  } else {
    PlaceRealChild(window);
  }
  UpdateKeyRegion(Find(window->parent));
  UpdateKeyRegion(window);
}

Point GetPrimaryScreenSize() {
  const int s = Scale();
  return Point{GetSystemMetrics(SM_CXSCREEN) / s, GetSystemMetrics(SM_CYSCREEN) / s};
}

int GetDisplayScale() {
  return Scale();
}

}  // namespace platform
