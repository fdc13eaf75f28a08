// Painted buttons on the Windows API. The top-level window keeps the keyboard focus itself while
// one of its painted buttons is focused; which one is this file's record. Tab and Shift+Tab move
// through the buttons and the window's tab-stop children, Enter and Space click, and the window
// answers WM_GETOBJECT for its client area with an MSAA object of its own whose children are the
// buttons. MSAA rather than UI Automation: every screen reader reads MSAA objects (Windows' own
// UI Automation clients through its MSAA proxy), and Wine's oleacc serves them to clients in
// this process and in others, so what a client reads is tested under Wine.

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/utf_conversion.h"
#include "platform/core/window_system.h"
#include "platform/platform.h"
#include "platform/win32/native_window.h"
#include "platform/win32/windows_api.h"
// clang-format off
#include <oleacc.h>
// clang-format on

namespace platform {
namespace {

class ButtonsAccessible;

struct ButtonSet {
  Window window = NO_WINDOW;
  std::vector<PaintedButton> buttons;
  // The focused button's index, or -1. It stays while the window is inactive, so the button has
  // the focus again when the window has.
  int focused = -1;
  // The object handed to assistive technologies, made on their first request.
  ButtonsAccessible* accessible = nullptr;
};

// Every top-level window that has painted buttons, by its native window. Main thread only.
std::unordered_map<HWND, ButtonSet> g_sets;

ButtonSet* FindSet(HWND window) {
  const auto found = g_sets.find(window);
  return found != g_sets.end() ? &found->second : nullptr;
}

void Notify(const ButtonSet& set, int index, std::uint16_t code) {
  PostMessage(set.window, WM_COMMAND, MakeCommandParam(set.buttons[index].id, code), 0);
}

// Screen pixels of a rectangle in window coordinates.
RECT ToScreen(HWND window, const Rect& rect) {
  RECT frame{};
  ::GetWindowRect(window, &frame);
  const int scale = std::max(1, GetDisplayScale());
  return RECT{frame.left + rect.left * scale, frame.top + rect.top * scale,
              frame.left + rect.right * scale, frame.top + rect.bottom * scale};
}

BSTR Text(const std::string& utf8) {
  std::u16string units;
  Utf8ToUtf16(utf8, units);
  return ::SysAllocStringLen(reinterpret_cast<const OLECHAR*>(units.data()),
                             static_cast<UINT>(units.size()));
}

// The client area's accessible object. Child 0 (CHILDID_SELF) is the client area, children 1 to
// n are the buttons in the order they were given, as simple elements. It reads the window's
// current buttons at every call, so it follows SetPaintedButtons, and answers
// CO_E_OBJNOTCONNECTED once the window has gone. COM calls it on the main thread: clients
// elsewhere reach it through oleacc's marshalling.
class ButtonsAccessible final : public IAccessible {
 public:
  explicit ButtonsAccessible(HWND window) : window_(window) {}

  void Disconnect() { window_ = nullptr; }

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // __uuidof, not IID_IAccessible: MinGW's oleacc import library gives that name to an import
    // thunk, whose bytes are no interface identifier.
    if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(IAccessible)) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: no type information; clients call the IAccessible methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                   UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (parent == nullptr) return E_POINTER;
    *parent = nullptr;
    if (Set() == nullptr) return CO_E_OBJNOTCONNECTED;
    return ::AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                        reinterpret_cast<void**>(parent));
  }
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (count == nullptr) return E_POINTER;
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    *count = static_cast<long>(set->buttons.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
    if (object == nullptr) return E_POINTER;
    *object = nullptr;
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    // The buttons are simple elements, with no object of their own.
    return ButtonIndex(set, child) >= 0 ? S_FALSE : E_INVALIDARG;
  }
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    if (name == nullptr) return E_POINTER;
    *name = nullptr;
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) {
      const int length = ::GetWindowTextLengthW(window_);
      std::wstring title(static_cast<std::size_t>(length) + 1, L'\0');
      ::GetWindowTextW(window_, title.data(), length + 1);
      *name = ::SysAllocString(title.c_str());
      return S_OK;
    }
    const int index = ButtonIndex(set, child);
    if (index < 0) return E_INVALIDARG;
    *name = Text(set->buttons[index].name);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return NoText(child, value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return NoText(child, description);
  }
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    if (role == nullptr) return E_POINTER;
    ::VariantInit(role);
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(child) && ButtonIndex(set, child) < 0) return E_INVALIDARG;
    role->vt = VT_I4;
    role->lVal = IsSelf(child) ? ROLE_SYSTEM_CLIENT : ROLE_SYSTEM_PUSHBUTTON;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    if (state == nullptr) return E_POINTER;
    ::VariantInit(state);
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    const bool hasFocus = ::GetFocus() == window_;
    long bits = STATE_SYSTEM_FOCUSABLE;
    if (!::IsWindowVisible(window_)) bits |= STATE_SYSTEM_INVISIBLE;
    if (IsSelf(child)) {
      if (hasFocus && set->focused < 0) bits |= STATE_SYSTEM_FOCUSED;
    } else {
      const int index = ButtonIndex(set, child);
      if (index < 0) return E_INVALIDARG;
      if (hasFocus && set->focused == index) bits |= STATE_SYSTEM_FOCUSED;
    }
    state->vt = VT_I4;
    state->lVal = bits;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    return NoText(child, help);
  }
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file != nullptr) *file = nullptr;
    if (topic != nullptr) *topic = 0;
    return Set() == nullptr ? CO_E_OBJNOTCONNECTED : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return NoText(child, shortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (focus == nullptr) return E_POINTER;
    ::VariantInit(focus);
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    if (::GetFocus() != window_) return S_FALSE;
    focus->vt = VT_I4;
    focus->lVal = set->focused >= 0 ? set->focused + 1 : CHILDID_SELF;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (selection == nullptr) return E_POINTER;
    ::VariantInit(selection);
    return Set() == nullptr ? CO_E_OBJNOTCONNECTED : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    if (action == nullptr) return E_POINTER;
    *action = nullptr;
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return S_FALSE;
    if (ButtonIndex(set, child) < 0) return E_INVALIDARG;
    *action = ::SysAllocString(L"click");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                        VARIANT child) override {
    if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) {
      return E_POINTER;
    }
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    RECT area{};
    if (IsSelf(child)) {
      ::GetClientRect(window_, &area);
      ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&area), 2);
    } else {
      const int index = ButtonIndex(set, child);
      if (index < 0) return E_INVALIDARG;
      area = ToScreen(window_, set->buttons[index].rect);
    }
    *left = area.left;
    *top = area.top;
    *width = area.right - area.left;
    *height = area.bottom - area.top;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (end == nullptr) return E_POINTER;
    ::VariantInit(end);
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    const long count = static_cast<long>(set->buttons.size());
    long target = 0;
    if (IsSelf(start)) {
      if (direction == NAVDIR_FIRSTCHILD) target = 1;
      if (direction == NAVDIR_LASTCHILD) target = count;
      if (direction != NAVDIR_FIRSTCHILD && direction != NAVDIR_LASTCHILD) return S_FALSE;
    } else {
      const int index = ButtonIndex(set, start);
      if (index < 0) return E_INVALIDARG;
      if (direction == NAVDIR_NEXT) target = index + 2;
      if (direction == NAVDIR_PREVIOUS) target = index;
    }
    if (target < 1 || target > count) return S_FALSE;
    end->vt = VT_I4;
    end->lVal = target;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (hit == nullptr) return E_POINTER;
    ::VariantInit(hit);
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    const POINT point{x, y};
    for (std::size_t i = 0; i < set->buttons.size(); ++i) {
      const RECT area = ToScreen(window_, set->buttons[i].rect);
      if (::PtInRect(&area, point)) {
        hit->vt = VT_I4;
        hit->lVal = static_cast<long>(i) + 1;
        return S_OK;
      }
    }
    RECT client{};
    ::GetClientRect(window_, &client);
    ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    if (!::PtInRect(&client, point)) return S_FALSE;
    hit->vt = VT_I4;
    hit->lVal = CHILDID_SELF;
    return S_OK;
  }
  // The click is posted and the call answers at once: the assistive technology waits for the
  // answer, and what the click starts (a dialog) may run a while.
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    if (IsSelf(child)) return DISP_E_MEMBERNOTFOUND;
    const int index = ButtonIndex(set, child);
    if (index < 0) return E_INVALIDARG;
    Notify(*set, index, BN_CLICKED);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

 private:
  ~ButtonsAccessible() = default;

  ButtonSet* Set() const { return window_ != nullptr ? FindSet(window_) : nullptr; }

  static bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
  }
  static int ButtonIndex(const ButtonSet* set, const VARIANT& child) {
    if (child.vt != VT_I4 || child.lVal < 1 ||
        child.lVal > static_cast<long>(set->buttons.size())) {
      return -1;
    }
    return static_cast<int>(child.lVal) - 1;
  }
  HRESULT NoText(const VARIANT& child, BSTR* text) {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    const ButtonSet* set = Set();
    if (set == nullptr) return CO_E_OBJNOTCONNECTED;
    if (!IsSelf(child) && ButtonIndex(set, child) < 0) return E_INVALIDARG;
    return S_FALSE;
  }

  HWND window_;
  std::atomic<ULONG> count_{1};
};

// Moves the keyboard focus to button `index` of the window's set: the window itself takes the
// focus, and the button's BN_SETFOCUS and focus event follow once it has it.
void FocusButton(HWND window, ButtonSet& set, int index) {
  if (::GetFocus() == window) {
    if (set.focused == index) return;
    if (set.focused >= 0) Notify(set, set.focused, BN_KILLFOCUS);
    set.focused = index;
    Notify(set, index, BN_SETFOCUS);
    ::NotifyWinEvent(EVENT_OBJECT_FOCUS, window, OBJID_CLIENT, index + 1);
    return;
  }
  set.focused = index;
  // WM_SETFOCUS (below) tells the window and assistive technologies.
  ::SetFocus(window);
}

HRESULT ButtonsAccessible::accSelect(long flags, VARIANT child) {
  ButtonSet* set = Set();
  if (set == nullptr) return CO_E_OBJNOTCONNECTED;
  const int index = ButtonIndex(set, child);
  if (index < 0) return IsSelf(child) ? S_FALSE : E_INVALIDARG;
  // Buttons take the focus; there is nothing to select among them.
  if ((flags & SELFLAG_TAKEFOCUS) == 0) return S_FALSE;
  FocusButton(window_, *set, index);
  return S_OK;
}

// One stop of the keyboard order: a painted button or a tab-stop child window.
struct FocusStop {
  Rect rect;  // in the top-level window's coordinates
  int button = -1;
  HWND child = nullptr;
};

// The tab-stop windows inside the top-level window, from the window table, whichever form the
// backend gives a child; the inside of a tab stop is its own (the browser orders its page).
void CollectTabStops(const core::WindowEntry* parent, const Rect& topLevel,
                     std::vector<FocusStop>& stops) {
  for (Window handle : parent->children) {
    const core::WindowEntry* child = core::Find(handle);
    if (child == nullptr || !core::IsShownWithParents(child)) continue;
    HWND native = win32::NativeWindow(handle);
    if ((child->style & WS_TABSTOP) == 0 || native == nullptr || !::IsWindowEnabled(native)) {
      CollectTabStops(child, topLevel, stops);
      continue;
    }
    const Rect screen = GetWindowRect(handle);
    FocusStop stop;
    stop.rect = Rect{screen.left - topLevel.left, screen.top - topLevel.top,
                     screen.right - topLevel.left, screen.bottom - topLevel.top};
    stop.child = native;
    stops.push_back(stop);
  }
}

// The keyboard order: reading order, top to bottom, then left to right.
std::vector<FocusStop> FocusOrder(const ButtonSet& set) {
  std::vector<FocusStop> stops;
  for (std::size_t i = 0; i < set.buttons.size(); ++i) {
    FocusStop stop;
    stop.rect = set.buttons[i].rect;
    stop.button = static_cast<int>(i);
    stops.push_back(stop);
  }
  if (const core::WindowEntry* window = core::Find(set.window)) {
    CollectTabStops(window, GetWindowRect(set.window), stops);
  }
  std::stable_sort(stops.begin(), stops.end(), [](const FocusStop& a, const FocusStop& b) {
    return a.rect.top != b.rect.top ? a.rect.top < b.rect.top : a.rect.left < b.rect.left;
  });
  return stops;
}

// Where the keyboard focus is in the order, or -1.
int CurrentStop(HWND topLevel, const ButtonSet& set, const std::vector<FocusStop>& stops) {
  HWND focus = ::GetFocus();
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const FocusStop& stop = stops[i];
    if (stop.button >= 0 && focus == topLevel && stop.button == set.focused) {
      return static_cast<int>(i);
    }
    if (stop.child != nullptr && focus != nullptr &&
        (focus == stop.child || ::IsChild(stop.child, focus))) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

void MoveFocus(HWND topLevel, ButtonSet& set, bool backwards) {
  const std::vector<FocusStop> stops = FocusOrder(set);
  if (stops.empty()) return;
  const int count = static_cast<int>(stops.size());
  const int current = CurrentStop(topLevel, set, stops);
  int next = 0;
  if (current < 0) {
    next = backwards ? count - 1 : 0;
  } else {
    next = (current + (backwards ? count - 1 : 1)) % count;
  }
  const FocusStop& stop = stops[next];
  if (stop.button >= 0) {
    FocusButton(topLevel, set, stop.button);
    return;
  }
  const int left = set.focused;
  set.focused = -1;
  if (left >= 0 && ::GetFocus() == topLevel) Notify(set, left, BN_KILLFOCUS);
  ::SetFocus(stop.child);
}

// The native window of the launcher's top-level window that a class window lies in.
HWND TopLevelOf(HWND window) {
  core::WindowEntry* entry = core::Find(win32::WindowFromNative(window));
  core::WindowEntry* topLevel = entry != nullptr ? core::TopLevelOf(entry) : nullptr;
  return topLevel != nullptr ? win32::NativeWindow(topLevel->handle) : nullptr;
}

bool PaintedButtonsHook(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam,
                        ::LRESULT* result) {
  switch (message) {
    case WM_GETOBJECT: {
      ButtonSet* set = FindSet(hwnd);
      // A window whose buttons were all removed answers as a plain window again.
      if (set == nullptr || set->buttons.empty() || static_cast<LONG>(lParam) != OBJID_CLIENT) {
        return false;
      }
      if (set->accessible == nullptr) set->accessible = new ButtonsAccessible(hwnd);
      *result = ::LresultFromObject(__uuidof(IAccessible), wParam, set->accessible);
      return true;
    }
    case WM_SETFOCUS: {
      ButtonSet* set = FindSet(hwnd);
      if (set != nullptr && set->focused >= 0) {
        Notify(*set, set->focused, BN_SETFOCUS);
        ::NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd, OBJID_CLIENT, set->focused + 1);
      }
      return false;
    }
    case WM_KILLFOCUS: {
      ButtonSet* set = FindSet(hwnd);
      if (set != nullptr && set->focused >= 0) Notify(*set, set->focused, BN_KILLFOCUS);
      return false;
    }
    case WM_KEYDOWN: {
      HWND topLevel = TopLevelOf(hwnd);
      ButtonSet* set = FindSet(topLevel);
      if (set == nullptr) return false;
      if (wParam == VK_TAB) {
        const bool backwards = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
        MoveFocus(topLevel, *set, backwards);
        *result = 0;
        return true;
      }
      // Enter and Space click the focused button; a key held down clicks once.
      if ((wParam == VK_RETURN || wParam == VK_SPACE) && hwnd == topLevel && set->focused >= 0) {
        if ((lParam & (1 << 30)) == 0) Notify(*set, set->focused, BN_CLICKED);
        *result = 0;
        return true;
      }
      return false;
    }
    case WM_NCDESTROY: {
      ButtonSet* set = FindSet(hwnd);
      if (set != nullptr) {
        if (set->accessible != nullptr) {
          set->accessible->Disconnect();
          set->accessible->Release();
        }
        g_sets.erase(hwnd);
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

void SetPaintedButtons(Window window, const std::vector<PaintedButton>& buttons) {
  HWND native = win32::NativeWindow(window);
  if (native == nullptr || GetParent(window) != NO_WINDOW) return;
  win32::AddNativeMessageHook(PaintedButtonsHook);
  // LresultFromObject marshals the object through COM, which this thread needs once; a thread
  // already in an apartment (the browser's) keeps its own.
  static const bool comReady = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  static_cast<void>(comReady);

  ButtonSet& set = g_sets[native];
  set.window = window;
  // A focused button that the new list keeps by its command keeps the focus; one that goes
  // loses it.
  int focused = -1;
  if (set.focused >= 0) {
    const std::uint16_t id = set.buttons[set.focused].id;
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      if (buttons[i].id == id) focused = static_cast<int>(i);
    }
    if (focused < 0 && ::GetFocus() == native) Notify(set, set.focused, BN_KILLFOCUS);
  }
  set.buttons = buttons;
  set.focused = focused;
  if (buttons.empty() && set.accessible == nullptr) g_sets.erase(native);
  // Assistive technologies read the children again.
  ::NotifyWinEvent(EVENT_OBJECT_REORDER, native, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace platform
