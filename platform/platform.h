#pragma once

// The thin layer between the launcher and the desktop. Windows have a procedure that switches on
// message numbers; messages are dispatched on the main thread only; posting is safe from any
// thread. One backend implements this header per platform (platform/gtk for GTK 3 on X11) and a
// fake (platform/fake) stands in for it in unit tests. CMake chooses which one is linked. Both
// keep their windows and queue in the same core (platform/core/window_system.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/image.h"

namespace platform {

// A window handle is a number that stays unique for the whole process, so a message posted to a
// window that has gone away is dropped instead of reaching a stale object.
using Window = std::uintptr_t;
constexpr Window NO_WINDOW = 0;

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
using WindowProc = LRESULT (*)(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Message numbers. The values are the customary ones of this message model, so traces and
// tests read the same everywhere.
constexpr std::uint32_t WM_CREATE = 0x0001;
constexpr std::uint32_t WM_DESTROY = 0x0002;
constexpr std::uint32_t WM_SETFOCUS = 0x0007;
constexpr std::uint32_t WM_PAINT = 0x000F;
constexpr std::uint32_t WM_CLOSE = 0x0010;
constexpr std::uint32_t WM_QUIT = 0x0012;
constexpr std::uint32_t WM_KEYDOWN = 0x0100;
constexpr std::uint32_t WM_CHAR = 0x0102;
constexpr std::uint32_t WM_SYSCHAR = 0x0106;
constexpr std::uint32_t WM_INITDIALOG = 0x0110;
constexpr std::uint32_t WM_COMMAND = 0x0111;
constexpr std::uint32_t WM_SYSCOMMAND = 0x0112;
constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
// The first number free for a program's own messages.
constexpr std::uint32_t WM_USER = 0x0400;

// System commands carried in wParam of WM_SYSCOMMAND.
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_CLOSE = 0xF060;

// Command identifiers of the customary dialog answers, carried in WM_COMMAND.
constexpr std::uint16_t IDOK = 1;
constexpr std::uint16_t IDCANCEL = 2;

// Window styles. A window is decorated by the desktop only while its style holds WS_CAPTION.
constexpr std::uint32_t WS_POPUP = 0x80000000u;
constexpr std::uint32_t WS_CHILD = 0x40000000u;
constexpr std::uint32_t WS_VISIBLE = 0x10000000u;
constexpr std::uint32_t WS_CLIPSIBLINGS = 0x04000000u;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000u;
constexpr std::uint32_t WS_CAPTION = 0x00C00000u;
constexpr std::uint32_t WS_SYSMENU = 0x00080000u;
constexpr std::uint32_t WS_TABSTOP = 0x00010000u;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000u;

// Extended styles. WS_EX_TOOLWINDOW keeps a window out of the taskbar and the pager.
// WS_EX_LAYERED marks a window whose look comes from a pushed surface or a colour key.
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080u;
constexpr std::uint32_t WS_EX_LAYERED = 0x00080000u;

// Show commands.
enum class ShowCommand { Hide, Show, ShowNormal, Minimize, ShowMaximized };

enum class Cursor { Arrow, Hand };

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  bool operator==(const Rect&) const = default;
};

// An RGB colour as 0x00RRGGBB.
using Color = std::uint32_t;

// A window whose class has a menu keeps the menu's place at the top of the window, although the
// menu is never drawn: its client area starts this many pixels below the window's top edge, and
// mouse positions are reported relative to that client origin.
constexpr int MENU_BAR_HEIGHT = 30;

struct WindowClass {
  std::string name;
  WindowProc procedure = nullptr;
  // The large and the small icon, each as PNG files of the sizes it is drawn at; the window's
  // icon list holds every one of them, and the desktop picks a size. Empty means no icon.
  std::vector<std::vector<std::uint8_t>> largeIcon;
  std::vector<std::vector<std::uint8_t>> smallIcon;
  Cursor cursor = Cursor::Arrow;
  // Default processing of WM_PAINT fills the window with this colour when hasBackground is set.
  bool hasBackground = false;
  Color background = 0;
  bool hasMenu = false;
};

// Connects to the desktop. On X11 desktops GDK's X11 backend is forced, because the launcher
// places its own windows, which Wayland forbids; a Wayland session runs it through XWayland.
// Returns false, with a line on standard error, when no display can be opened.
bool InitializePlatform();

// Makes ready, ahead of the first window, what creating a window takes of the main thread's time
// apart from the window itself: on GTK the desktop theme's style sheets, read and parsed (some
// 10 ms). A first window made without it does that work then; calling it first lets the main
// thread do it while another thread works (the skin's images decode meanwhile). Does nothing on
// Windows, whose theme is the system's. Main thread, after InitializePlatform; later calls do
// nothing.
void PrepareWindowCreation();

// Registers a window class. Fails (false) for an empty name, a missing procedure or a name that
// is already registered.
bool RegisterWindowClass(const WindowClass& windowClass);

// Creates a top-level window of a registered class, hidden, at a screen position. The class's
// procedure receives WM_CREATE inside this call, before it returns; the handle is already valid
// then. An owned window stays above its owner, has no taskbar entry of its own once it is a tool
// window, is hidden while its owner is minimised and is destroyed with it. The desktop sees the
// class name as the window's class (WM_CLASS) and the title as its caption.
// Returns NO_WINDOW when the class is unknown or the size is negative.
Window CreateTopLevelWindow(const std::string& className, const std::string& title,
                            std::uint32_t style, int x, int y, int width, int height, Window owner);

// Creates a child window of a registered class inside a window (its parent: a top-level window
// or another child window), at a position in the parent's window coordinates (from its top-left
// corner, whatever menu band the parent's class keeps), hidden unless the style holds WS_VISIBLE.
// The class's procedure receives WM_CREATE inside this call, as for a top-level window. A child
// window lies inside its parent's top-level window on the desktop: it has no caption, frame,
// taskbar entry or shadow of its own, it moves, hides and goes away with its parent, and the
// desktop never sees it as a window of its own. Pointer input over its own pixels (outside its
// children) reaches its top-level window. GetWindowRect gives its screen rectangle; MoveWindow
// takes the parent's window coordinates. A child window shown in a top-level window whose
// keyboard focus is nowhere yet takes that focus for its first focusable descendant.
// Returns NO_WINDOW when the class or the parent is unknown or the size is negative.
Window CreateChildWindow(const std::string& className, const std::string& title,
                         std::uint32_t style, int x, int y, int width, int height, Window parent);

// The window that a child window lies in, NO_WINDOW for a top-level window or an unknown handle.
Window GetParent(Window window);

// Destroys a window: its owned windows first, then the window itself; each receives WM_DESTROY
// while its handle is still valid. Destroying an unknown handle does nothing.
void DestroyWindow(Window window);

// True while the handle names a live window.
bool IsWindow(Window window);

std::uint32_t GetWindowStyle(Window window);
void SetWindowStyle(Window window, std::uint32_t style);
std::uint32_t GetWindowExStyle(Window window);
void SetWindowExStyle(Window window, std::uint32_t exStyle);

// Makes every pixel of the key colour transparent and click-through. For a top-level window,
// realised as a shape that keeps only the window's children, because the key colour is the
// background around them. For a child window, its key-coloured background is never painted, so
// its parent shows there, and clicks there reach its top-level window.
void SetLayeredColorKey(Window window, Color key);

// How a pushed surface is blended onto the screen: source-over with per-pixel alpha, scaled by
// a constant alpha.
constexpr std::uint8_t AC_SRC_OVER = 0;
constexpr std::uint8_t AC_SRC_ALPHA = 1;
struct BlendFunction {
  std::uint8_t operation = AC_SRC_OVER;
  std::uint8_t flags = 0;
  std::uint8_t constantAlpha = 255;
  std::uint8_t alphaFormat = AC_SRC_ALPHA;
};

// A top-level window that has WS_EX_LAYERED shows nothing at all, its child windows included,
// until a surface has been pushed to it (or it has a colour key).
// Pushes a premultiplied ARGB surface as the window's whole look, with the window's top-left
// corner at a screen position. A surface of scale 2 is drawn at twice the density: the window's
// size is the surface's divided by its scale. Pixels of alpha 0 are invisible and pass clicks to
// whatever lies beneath. The window keeps the image and moves with it. Fails for an empty surface
// or an unknown window, for a window without WS_EX_LAYERED, and for a blend other than per-pixel
// alpha over; the window then keeps what it showed before.
bool UpdateLayeredWindow(Window window, Point position, const Surface& surface,
                         const BlendFunction& blend);

// Shows or hides a window. For a top-level window, Minimize minimises it (a window manager
// iconifies it; with none, it hides) and hides its owned windows; Show, ShowNormal and
// ShowMaximized show it, restore it when it was minimised and show again the owned windows that
// hid with it; ShowMaximized maximises it as well. A child window hides for Hide and Minimize and
// shows for the others.
void ShowWindow(Window window, ShowCommand command);
// True while the window and every window it lies in are shown.
bool IsWindowVisible(Window window);
// True while a top-level window is minimised.
bool IsIconic(Window window);

// Dispatches WM_PAINT to the window's procedure at once, before returning.
void UpdateWindow(Window window);

// The window's rectangle in screen coordinates.
Rect GetWindowRect(Window window);
void MoveWindow(Window window, int x, int y, int width, int height);

// Replaces the cursor of the window's class. It shows from the next cursor update.
void SetClassCursor(Window window, Cursor cursor);

// Hands the moving of a top-level window to the desktop's window manager while the left button
// stays held, as a drag that started at `pressedAt` (screen coordinates; the window moves by the
// pointer's offset from there). Where a compositor forbids a client to move its own window (a
// Wayland compositor's XWayland, say), only the window manager can move it. The window's capture
// ends. When the button is released, wherever that is, the window receives WM_LBUTTONUP at the
// pointer's client position, as it would have without the hand-over, and GetWindowRect tells
// where the window manager put the window. Returns false, doing nothing, where no window manager
// moves windows for their clients: the caller then moves the window itself.
bool BeginWindowMoveDrag(Window window, Point pressedAt);

// True while a move handed over with BeginWindowMoveDrag is the window manager's. A window
// manager that does not take it (the window keeps seeing the pointer move with the button held)
// leaves it with the window, which takes its capture back: false from then on.
bool IsWindowMoveDragHanded(Window window);

// Pointer capture: while a window holds it, every pointer event reaches that window.
void SetCapture(Window window);
void ReleaseCapture();
Window GetCapture();

Point GetCursorPos();
// Width and height of the primary screen in pixels.
Point GetPrimaryScreenSize();

// The display scale of the primary screen: how many device pixels make one pixel of a window's
// coordinates (GDK_SCALE, say); 1 on an ordinary screen. Screen and window coordinates are
// always in these logical pixels.
int GetDisplayScale();

// Sends a message to the window's procedure now, on the calling (main) thread.
LRESULT SendMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// The main thread has one queue. Messages posted with PostMessage, PostMessageWithPayload and
// PostQuitMessage and tasks posted with PostTask all wait in it, and are delivered or run on the
// main thread in the order they were posted, whichever thread posted them: a task posted after a
// message runs after that message's procedure has returned.

// True when the calling thread is the main thread: the one that called InitializePlatform. False
// on every thread before that call. Safe from any thread.
bool IsMainThread();

// Queues a task to run on the main thread, in the same queue and order as posted messages. Safe
// from any thread, the main thread included; the task never runs inside this call, so a caller
// may hold whatever state the task changes. The task is destroyed on the main thread after it
// ran; one still queued when the process ends is destroyed with the queue, without running.
void PostTask(std::function<void()> task);

// Queues a message for a window. Safe from any thread. Messages are delivered later, on the main
// thread, in posting order. Returns false when the window is unknown at posting time.
bool PostMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Queues a message that owns what it carries, in the same queue and order as PostMessage. The
// procedure receives the payload's address as lParam and may use it only during that call. The
// platform destroys the payload whatever becomes of the message: after the procedure returns,
// when the message is dropped because its window went away first, when the queue is discarded
// with the message still in it (the quit message came first), or at once when this refuses it.
// Safe from any thread. Returns false when the window is unknown at posting time.
bool PostMessageWithPayload(Window window, std::uint32_t message, WPARAM wParam,
                            std::shared_ptr<const void> payload);

// Queues a message for a window, to be delivered on the main thread once a frame of that window
// has been drawn and handed to the display after this call: the frame that first shows it, when
// it is not on screen yet. Work that the message starts therefore cannot hold back that frame.
// Main thread only. Returns false when the window is unknown or is not a top-level window of a
// registered class.
bool PostMessageAfterFrame(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Queues the quit message. The message loop returns its exit code once the messages posted
// before it have been delivered.
void PostQuitMessage(int exitCode);

// What must happen before the process ends in a way the launcher did not choose, run on the main
// thread: when it is asked to end from outside (SIGTERM, SIGINT or SIGHUP: the desktop session
// ends, the terminal closes, a user or a service manager stops it), the handler runs and then the
// quit message is posted with 128 plus the signal's number as its exit code; when its connection
// to the display is lost, the handler runs and the process exits with code 1 as soon as it
// returns, since no window call can work any more. On Windows, which has no signals and no
// display connection to lose, the requests are the session's end (log-off, shut-down: exit code
// 143, and Windows may end the process as soon as the handler has returned) and, for a launcher
// started from a console, Ctrl+C or Ctrl+Break (130) and the console's closing (143).
// The handler must not call into the desktop.
// Installed at most once, after InitializePlatform; a null handler only ends the loop or the
// process.
void SetEndingHandler(void (*ending)());

// A message as the loop fetched it.
struct Message {
  Window window = NO_WINDOW;
  std::uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Key messages. A key press that types a character reaches the loop as WM_CHAR, or as WM_SYSCHAR
// while Alt is held, with the character's Unicode code point in wParam and lParam 0. It is
// addressed to the window that has the keyboard focus: the child window holding it (the browser,
// say) or else the top-level window itself. Keys that type no character are not key messages;
// they only take their native course. Key messages posted with PostMessage pass the loop in the
// same way.

// The loop's key step: it sees every key message before it is dispatched and returns true when
// it consumed the message. A message it does not consume is dispatched to its window and then
// takes its native course (a key typed into the browser reaches the page).
using KeyMessageFilter = std::function<bool(const Message& message)>;

// Runs the main thread's loop until the quit message arrives and returns its exit code. Every
// key message is first offered to `keyFilter`, when one is given.
int RunMessageLoop(const KeyMessageFilter& keyFilter = {});

// A character typed with Alt held (WM_SYSCHAR) or without (WM_CHAR) that gives a command.
struct Accelerator {
  char32_t character = 0;
  bool alt = false;
  std::uint16_t command = 0;
};
using AcceleratorTable = std::vector<Accelerator>;

// The wParam of a WM_COMMAND message: the command in the low word and its source in the high
// word (0 for a menu or a control, 1 for an accelerator).
constexpr WPARAM MakeCommandParam(std::uint16_t command, std::uint16_t source) {
  return static_cast<WPARAM>(command) | (static_cast<WPARAM>(source) << 16);
}

// Offers a key message to an accelerator table. When it is one of the table's accelerators,
// sends WM_COMMAND with the accelerator's command (source 1) to `window`, which need not be the
// window that would act on the command, and returns true: the key is consumed. Any other message
// returns false and sends nothing.
inline bool TranslateAccelerator(Window window, const AcceleratorTable& table,
                                 const Message& message) {
  if (message.message != WM_CHAR && message.message != WM_SYSCHAR) return false;
  const bool alt = message.message == WM_SYSCHAR;
  for (const Accelerator& accelerator : table) {
    if (accelerator.alt == alt && static_cast<WPARAM>(accelerator.character) == message.wParam) {
      SendMessage(window, WM_COMMAND, MakeCommandParam(accelerator.command, 1), 0);
      return true;
    }
  }
  return false;
}

// The ordinary meaning of a message: WM_CLOSE destroys the window; WM_SYSCOMMAND minimises
// (SC_MINIMIZE) or sends WM_CLOSE (SC_CLOSE); WM_PAINT fills the class background; WM_SETFOCUS
// gives the keyboard focus to the window's native content. Everything else returns 0.
LRESULT DefWindowProc(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Packs a client position into lParam the customary way: x in the low 16 bits, y in the high 16
// bits, each a signed 16-bit number.
constexpr LPARAM MakePointParam(int x, int y) {
  return static_cast<LPARAM>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(x)) |
                             (static_cast<std::uint32_t>(static_cast<std::uint16_t>(y)) << 16));
}
constexpr int PointXFromParam(LPARAM lParam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lParam & 0xFFFF));
}
constexpr int PointYFromParam(LPARAM lParam) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>((lParam >> 16) & 0xFFFF));
}
constexpr std::uint16_t LowWord(WPARAM value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}

// Painted buttons: parts of a window's own pushed look that act as push buttons for the keyboard
// and for assistive technology (screen readers), as a window of its own would, while the pointer
// keeps reaching the window itself exactly as before. A painted button draws nothing: the window
// paints it, its focus ring included.
struct PaintedButton {
  // The command it gives, in the low word of its WM_COMMAND notifications.
  std::uint16_t id = 0;
  // What a player hears and reads for it.
  std::string name;
  // Where it is painted, in window coordinates (from the window's top-left corner).
  Rect rect;
};

// Notifications of painted buttons, in the high word of WM_COMMAND with the button's id in the
// low word and lParam 0.
constexpr std::uint16_t BN_CLICKED = 0;
constexpr std::uint16_t BN_SETFOCUS = 6;
constexpr std::uint16_t BN_KILLFOCUS = 7;

// Gives a top-level window its painted buttons, replacing any it had; an empty list removes them.
// Tab and Shift+Tab move the keyboard focus through them and the window's focusable children in
// reading order (top to bottom, then left to right), and an assistive technology sees each as a
// push button with its name, its rectangle and one action, "click". Enter or Space on the focused
// button, and that action, post BN_CLICKED to the window. BN_SETFOCUS is posted to the window
// when a button gets the keyboard focus of the active window, BN_KILLFOCUS when it loses it. A
// button never takes the focus on its own: only Tab, Shift+Tab or an assistive technology move
// it there, and the pointer never does. Key messages go on reaching the window (its accelerators)
// while a button has the focus.
void SetPaintedButtons(Window window, const std::vector<PaintedButton>& buttons);

// A modal dialog, described in dialog units: a horizontal unit is a quarter of the dialog font's
// average character width, a vertical unit an eighth of its height, so the layout keeps its
// proportions whatever the font's size on screen. A dialog is a captioned window of fixed size
// whose client area is `width` x `height` units.
struct DialogControl {
  // A Button is a push button that is not the default one.
  enum class Kind { StaticText, DefaultButton, Button };
  Kind kind = Kind::StaticText;
  // The command a button sends; texts have no identifier.
  std::uint16_t id = 0;
  std::string text;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
struct DialogTemplate {
  std::string caption;
  // The font of every control, and the measure of the dialog units.
  std::string fontFamily;
  int fontPoints = 0;
  int width = 0;
  int height = 0;
  std::vector<DialogControl> controls;
};

// A dialog's procedure: returns nonzero when it handled the message.
using DialogProc = LRESULT (*)(Window dialog, std::uint32_t message, WPARAM wParam, LPARAM lParam);

// Runs a dialog modally over its owner and returns the result handed to EndDialog. The dialog is
// made from the description and centred over the owner; its procedure receives WM_INITDIALOG
// with `parameter` in lParam, and when it returns nonzero the default button takes the keyboard
// focus. While the dialog runs, posted messages keep being delivered, but no other window of the
// launcher gets input. A click on a button sends WM_COMMAND with the button's id; Enter sends the
// default button's id (IDOK when there is none); Escape and the desktop's close request send
// IDCANCEL. The dialog is owned by `owner`, so it goes away when its owner is destroyed; it then
// returns 0, as it does when the quit message arrives meanwhile. Returns -1 when the dialog
// cannot be made.
LRESULT DialogBox(const DialogTemplate& dialogTemplate, Window owner, DialogProc procedure,
                  LPARAM parameter);

// Ends a dialog that DialogBox runs, with the result DialogBox returns once the procedure has
// returned. Does nothing for any other window.
void EndDialog(Window dialog, LRESULT result);

// A message for the user: a short text, which may hold line ends and is wrapped to the box's
// width, over one default button.
struct MessageBoxTemplate {
  std::string caption;
  std::string text;
  std::string buttonText;
  // The font of the text and the button.
  std::string fontFamily;
  int fontPoints = 0;
};

// Shows a message modally over `owner` (or centred on the screen without one) and returns IDOK
// once the user has dismissed it: with its button, Enter, Escape or the desktop's close request.
// Like DialogBox, it keeps posted messages flowing meanwhile, holds back input to the launcher's
// other windows, and returns 0 when its owner is destroyed or the quit message arrives; -1 when
// it cannot be made. The text can be selected and copied.
LRESULT MessageBox(const MessageBoxTemplate& messageTemplate, Window owner);

// Opens an address with the desktop's default handler for it. Returns false when no handler
// accepted it. On Windows only http and https addresses are opened (anything else is refused
// with a line), with spaces, quotes and control characters percent-encoded.
bool ShellOpen(const std::string& address);

// Starts a program from an argument vector (the program's path first), without a shell, in the
// launcher's current working folder. Returns false when it could not be started. On Windows the
// program must be an .exe; it is shown maximised and gets back each argument exactly.
bool StartProgram(const std::vector<std::string>& argv);

// The folder of the running executable, without a trailing separator.
std::string GetExecutableDirectory();

// The user's Documents folder, created if missing. Empty when it cannot be obtained.
std::string GetDocumentsFolder();

// The user's own folder for cached data: $XDG_CACHE_HOME when it is an absolute path, else
// ".cache" in the home folder; on Windows the user's local application data. Nothing is created.
// Empty when it cannot be obtained.
std::string GetUserCacheFolder();

// Creates a folder and its missing parents, each new one private to the user (mode 0700), and
// tells whether the user can make files in it: true when the folder exists afterwards, new or
// old, and the user may write and search it. Folders that existed keep their modes. On Windows
// each new folder gets an access list of its own: the user and the system alone.
bool CreatePrivateFolder(const std::string& path);

// The whole process command line as its argument vector, program included.
std::vector<std::string> GetProcessArguments();

// The number of the user the launcher runs as. Windows has no user numbers: there it is a 32-bit
// digest of the user's security identifier, the same on every start.
std::uint32_t GetUserId();

// How many CPUs this process may run on (its CPU affinity, which taskset and cgroups narrow),
// not how many the machine has; at least 1.
int CountUsableProcessors();

// One launcher per identity on the desktop session. Claims `identity` (dot-separated elements
// of letters, digits, "_" and "-", none starting with a digit) on the session bus. Returns true
// when this process now holds it, and also when no session bus can be reached or it does not
// answer within about two seconds: the launcher then runs alone, with a line on standard error.
// Returns false when a running launcher (a process of this same executable) holds it: that
// launcher has answered the request to bring its instance window to the front, and this one
// should end with exit code 0 without showing anything. When another program holds the name, or
// the running launcher does not answer the request within about two seconds, a line says so and
// this one runs alone (true). Call once, before any window exists. On Windows the identity is a
// mutex in the session's namespace, open to the user alone, and the running launcher is found
// through a message-only window named after it and checked to run this same executable.
bool ClaimOnlyInstance(const std::string& identity);

// The window that a later start of the same identity brings to the front: shown and restored
// when it was minimised, raised above the other windows and given the keyboard focus.
void SetInstanceWindow(Window window);

}  // namespace platform
