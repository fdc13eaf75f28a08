// The status panel on the Windows API: a child window of a class of its own holding, for each
// row, three static controls (the lead, the text shortened in its middle, the figures), a
// progress bar of common controls 6 and, when the row has one, a push button. The panel paints
// its frame in the skin's night blue and gold; the controls take the same colours.

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/platform.h"
#include "platform/status_panel.h"
#include "platform/win32/native_window.h"
#include "platform/win32/ui_font_win32.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"
// clang-format off
#include <commctrl.h>
#include <uxtheme.h>
// clang-format on

namespace platform {
namespace {

constexpr const char* PANEL_CLASS = "VelkStatusPanel";

// The skin's colours (platform/gtk/status_panel_gtk.cc has the same).
constexpr COLORREF PANEL_BACKGROUND = RGB(0x0e, 0x10, 0x1c);
constexpr COLORREF PANEL_BORDER = RGB(0x8a, 0x6d, 0x3b);
constexpr COLORREF PANEL_TEXT = RGB(0xe8, 0xc9, 0x8a);
constexpr COLORREF BAR_TROUGH = RGB(0x2a, 0x2c, 0x3a);
constexpr COLORREF BAR_FILL = RGB(0xd9, 0xa9, 0x3f);

// Pixels (before the display scale): the frame and padding around the rows, the gaps between a
// row's parts, the bar's width and height and the button's padding beside its label.
constexpr int FRAME = 1;
constexpr int PADDING_X = 6;
constexpr int PADDING_Y = 2;
constexpr int GAP = 8;
constexpr int BAR_WIDTH = 80;
constexpr int BAR_HEIGHT = 6;
constexpr int BUTTON_PADDING = 8;
constexpr int BUTTON_HEIGHT = 18;
constexpr int FONT_PIXELS = 12;
// What the panel's rows say, for a font that has its glyphs: a file name may hold anything, but
// the rows' own words are these.
constexpr const wchar_t* PANEL_SAMPLE =
    L"正在下载完成失败打开文件夹知道了另有个进行已保存到没整 MB/s 0123456789%：，";

struct RowControls {
  HWND lead = nullptr;
  HWND text = nullptr;
  HWND figures = nullptr;
  HWND bar = nullptr;
  HWND button = nullptr;
  std::uint16_t command = 0;
};

struct Panel {
  Window handle = NO_WINDOW;
  Window parent = NO_WINDOW;
  int x = 0;
  int y = 0;
  int width = 0;
  std::vector<RowControls> rows;
};

// Every panel, by its native window. Main thread only.
std::unordered_map<HWND, Panel> g_panels;

HBRUSH g_backgroundBrush = nullptr;
HFONT g_font = nullptr;

int Scale() {
  return std::max(1, GetDisplayScale());
}

// The panel's font and brush live as long as the process: every panel shares them.
void MakeShared() {
  if (g_backgroundBrush != nullptr) return;
  // The progress bar's class is common controls' own, registered once they are initialised.
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES;
  ::InitCommonControlsEx(&controls);
  g_backgroundBrush = ::CreateSolidBrush(PANEL_BACKGROUND);
  if (g_font == nullptr) {
    g_font = ::CreateFontW(-FONT_PIXELS * Scale(), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                           CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                           win32::FamilyWithGlyphs(L"Microsoft YaHei UI", PANEL_SAMPLE).c_str());
  }
}

HWND MakeControl(HWND panel, const wchar_t* className, DWORD style) {
  HWND control = ::CreateWindowExW(0, className, L"", WS_CHILD | style, 0, 0, 0, 0, panel, nullptr,
                                   win32::ModuleInstance(), nullptr);
  ::SendMessageW(control, WM_SETFONT, reinterpret_cast<::WPARAM>(g_font), FALSE);
  return control;
}

RowControls MakeRow(HWND panel) {
  RowControls row;
  row.lead = MakeControl(panel, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE);
  row.text =
      MakeControl(panel, L"STATIC", SS_LEFT | SS_NOPREFIX | SS_CENTERIMAGE | SS_PATHELLIPSIS);
  row.figures = MakeControl(panel, L"STATIC", SS_RIGHT | SS_NOPREFIX | SS_CENTERIMAGE);
  row.bar = MakeControl(panel, PROGRESS_CLASSW, PBS_SMOOTH);
  // A themed bar draws in the theme's colours; without its theme it takes the skin's. A class list
  // of one space is the documented way to match no theme.
  ::SetWindowTheme(row.bar, L" ", L" ");
  ::SendMessageW(row.bar, PBM_SETRANGE32, 0, 100);
  ::SendMessageW(row.bar, PBM_SETBKCOLOR, 0, static_cast<::LPARAM>(BAR_TROUGH));
  ::SendMessageW(row.bar, PBM_SETBARCOLOR, 0, static_cast<::LPARAM>(BAR_FILL));
  return row;
}

void DestroyRow(RowControls& row) {
  for (HWND control : {row.lead, row.text, row.figures, row.bar, row.button}) {
    if (control != nullptr) ::DestroyWindow(control);
  }
}

int TextWidth(HWND control, const std::wstring& text) {
  if (text.empty()) return 0;
  HDC dc = ::GetDC(control);
  HGDIOBJ previous = ::SelectObject(dc, g_font);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(dc, previous);
  ::ReleaseDC(control, dc);
  return size.cx;
}

void Place(HWND control, bool shown, int x, int y, int width, int height) {
  ::SetWindowPos(control, nullptr, x, y, std::max(0, width), std::max(0, height),
                 SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

// Fills the row's controls and lays them out from the left: the lead and the figures take their
// whole width, the bar and the button theirs, and the text what is left.
void FillRow(HWND panel, Panel& record, RowControls& row, const StatusRow& status, int index) {
  const int scale = Scale();
  const std::wstring lead = win32::WidenReplacing(status.lead);
  const std::wstring text = win32::WidenReplacing(status.text);
  const std::wstring figures = win32::WidenReplacing(status.figures);
  ::SetWindowTextW(row.lead, lead.c_str());
  ::SetWindowTextW(row.text, text.c_str());
  ::SetWindowTextW(row.figures, figures.c_str());
  // A screen reader names the bar by what it measures.
  ::SetWindowTextW(row.bar, text.c_str());
  if (status.percent >= 0) {
    ::SendMessageW(row.bar, PBM_SETPOS, static_cast<::WPARAM>(std::min(status.percent, 100)), 0);
  }
  // The button exists only while the row offers one: a hidden button would still reach
  // assistive technologies.
  if (status.buttonText.empty()) {
    if (row.button != nullptr) ::DestroyWindow(row.button);
    row.button = nullptr;
  } else {
    if (row.button == nullptr)
      row.button = MakeControl(panel, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON);
    ::SetWindowTextW(row.button, win32::WidenReplacing(status.buttonText).c_str());
  }
  row.command = status.buttonCommand;

  const int top = (FRAME + PADDING_Y + index * STATUS_ROW_HEIGHT) * scale;
  const int height = STATUS_ROW_HEIGHT * scale;
  int left = (FRAME + PADDING_X) * scale;
  int right = (record.width - FRAME - PADDING_X) * scale;
  const int gap = GAP * scale;
  if (row.button != nullptr) {
    const int buttonWidth = TextWidth(row.button, win32::WidenReplacing(status.buttonText)) +
                            2 * BUTTON_PADDING * scale;
    const int buttonHeight = BUTTON_HEIGHT * scale;
    Place(row.button, true, right - buttonWidth, top + (height - buttonHeight) / 2, buttonWidth,
          buttonHeight);
    right -= buttonWidth + gap;
  }
  const bool hasBar = status.percent >= 0;
  if (hasBar) {
    const int barWidth = BAR_WIDTH * scale;
    const int barHeight = BAR_HEIGHT * scale;
    Place(row.bar, true, right - barWidth, top + (height - barHeight) / 2, barWidth, barHeight);
    right -= barWidth + gap;
  } else {
    Place(row.bar, false, 0, 0, 0, 0);
  }
  if (!figures.empty()) {
    const int figuresWidth = TextWidth(row.figures, figures);
    Place(row.figures, true, right - figuresWidth, top, figuresWidth, height);
    right -= figuresWidth + gap;
  } else {
    Place(row.figures, false, 0, 0, 0, 0);
  }
  if (!lead.empty()) {
    const int leadWidth = TextWidth(row.lead, lead);
    Place(row.lead, true, left, top, leadWidth, height);
    left += leadWidth + gap;
  } else {
    Place(row.lead, false, 0, 0, 0, 0);
  }
  Place(row.text, true, left, top, right - left, height);
}

Panel* FindPanel(HWND native) {
  const auto found = g_panels.find(native);
  return found != g_panels.end() ? &found->second : nullptr;
}

void PaintPanel(HWND native) {
  PAINTSTRUCT paint{};
  HDC dc = ::BeginPaint(native, &paint);
  RECT area{};
  ::GetClientRect(native, &area);
  ::FillRect(dc, &area, g_backgroundBrush);
  HBRUSH border = ::CreateSolidBrush(PANEL_BORDER);
  ::FrameRect(dc, &area, border);
  ::DeleteObject(border);
  ::EndPaint(native, &paint);
}

bool StatusPanelHook(HWND hwnd, UINT message, ::WPARAM wParam, ::LPARAM lParam, ::LRESULT* result) {
  Panel* panel = FindPanel(hwnd);
  if (panel == nullptr) return false;
  switch (message) {
    case WM_PAINT:
      PaintPanel(hwnd);
      *result = 0;
      return true;
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      ::SetTextColor(dc, PANEL_TEXT);
      ::SetBkColor(dc, PANEL_BACKGROUND);
      *result = reinterpret_cast<::LRESULT>(g_backgroundBrush);
      return true;
    }
    case WM_COMMAND:
      if (HIWORD(wParam) != BN_CLICKED || lParam == 0) return false;
      for (const RowControls& row : panel->rows) {
        if (reinterpret_cast<HWND>(lParam) == row.button) {
          PostMessage(panel->parent, WM_COMMAND, MakeCommandParam(row.command, 0), 0);
          *result = 0;
          return true;
        }
      }
      return false;
    case WM_NCDESTROY:
      g_panels.erase(hwnd);
      return false;
    default:
      return false;
  }
}

LRESULT StatusPanelProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(window, message, wParam, lParam);
}

}  // namespace

Window CreateStatusPanel(Window parent, int x, int y, int width) {
  if (!IsWindow(parent)) return NO_WINDOW;
  static const bool registered = [] {
    WindowClass panelClass;
    panelClass.name = PANEL_CLASS;
    panelClass.procedure = StatusPanelProc;
    return RegisterWindowClass(panelClass);
  }();
  if (!registered) return NO_WINDOW;
  MakeShared();
  win32::AddNativeMessageHook(StatusPanelHook);
  const Window handle = CreateChildWindow(PANEL_CLASS, "", WS_CHILD | WS_CLIPCHILDREN, x, y, width,
                                          STATUS_ROW_HEIGHT, parent);
  HWND native = win32::NativeWindow(handle);
  if (handle == NO_WINDOW || native == nullptr) return NO_WINDOW;
  Panel& panel = g_panels[native];
  panel.handle = handle;
  panel.parent = parent;
  panel.x = x;
  panel.y = y;
  panel.width = width;
  return handle;
}

void SetStatusRows(Window window, const std::vector<StatusRow>& rows) {
  HWND native = win32::NativeWindow(window);
  Panel* panel = native != nullptr ? FindPanel(native) : nullptr;
  if (panel == nullptr) return;
  while (panel->rows.size() > rows.size()) {
    DestroyRow(panel->rows.back());
    panel->rows.pop_back();
  }
  while (panel->rows.size() < rows.size()) panel->rows.push_back(MakeRow(native));
  if (rows.empty()) {
    ShowWindow(window, ShowCommand::Hide);
    return;
  }
  // The frame and padding above and below the rows, as on the other desktops.
  const int height = static_cast<int>(rows.size()) * STATUS_ROW_HEIGHT + 2 * (FRAME + PADDING_Y);
  MoveWindow(window, panel->x, panel->y, panel->width, height);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FillRow(native, *panel, panel->rows[i], rows[i], static_cast<int>(i));
  }
  ShowWindow(window, ShowCommand::Show);
  ::InvalidateRect(native, nullptr, TRUE);
}

}  // namespace platform
