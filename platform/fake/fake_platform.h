#pragma once

// Controls and observations of the fake platform that unit tests link instead of the desktop
// backend. The fake keeps windows as plain records, runs procedures synchronously like the real
// backend, queues posted messages (from any thread) until a test delivers them, and records what
// would have reached the desktop. Where platform.h leaves room, it answers as the desktop backend
// does, so a unit test cannot pass on behaviour the launcher does not have; the platform contract
// tests run the same cases against both.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/window_system.h"
#include "platform/platform.h"

namespace platform::fake {

// The record of a window: the core's bookkeeping (its kind, style, rectangle, owner and parent,
// colour key, minimised state) and what the fake desktop shows of it.
struct WindowRecord : core::WindowEntry {
  std::string className;
  std::string title;
  bool visible = false;
  Cursor cursor = Cursor::Arrow;
  // What default processing of WM_PAINT filled the window with in the last frame that drew it
  // (DrawFrame); nothing when it filled nothing. As on the desktop, a WM_PAINT outside a frame
  // (UpdateWindow, say) fills nothing.
  std::optional<Color> paintedBackground;
  int layeredUpdates = 0;
  Surface lastSurface;  // the last surface pushed successfully
  // The painted buttons as SetPaintedButtons last gave them.
  std::vector<PaintedButton> paintedButtons;
};

// Forgets every window, class, queued message and recording, and restores the defaults:
// a 1280 x 800 screen, the cursor at (0, 0), no process arguments.
void Reset();

void SetPrimaryScreenSize(Point size);
// What GetDisplayScale answers; the default is 1.
void SetDisplayScale(int scale);
// Whether a window manager takes over moves (BeginWindowMoveDrag); the default is no.
void SetWindowManagerMoves(bool moves);
// Every window handed to BeginWindowMoveDrag while a window manager takes moves, with its point.
struct MoveDrag {
  Window window = NO_WINDOW;
  Point pressedAt;
};
std::vector<MoveDrag> MoveDrags();
void SetCursorPos(Point position);
void SetProcessArguments(std::vector<std::string> arguments);
void SetExecutableDirectory(std::string folder);
// An empty folder makes GetDocumentsFolder fail.
void SetDocumentsFolder(std::string folder);
// What GetUserCacheFolder answers; the default is "/home/player/.cache", empty makes it fail.
void SetUserCacheFolder(std::string folder);
// CreatePrivateFolder fails for these folders and everything below them, as it would where the
// user may not write; it succeeds everywhere else. The default is none.
void SetReadOnlyFolders(std::vector<std::string> folders);
// Every path handed to CreatePrivateFolder, in order, whatever it answered.
std::vector<std::string> PrivateFolderRequests();
// What GetUserId answers; the default is 1000.
void SetUserId(std::uint32_t userId);
// What CountUsableProcessors answers; the default is 4.
void SetUsableProcessors(int count);
// What ClaimOnlyInstance answers; the default is true, as for the first launcher.
void SetClaimResult(bool result);
// Every identity handed to ClaimOnlyInstance, in order.
std::vector<std::string> ClaimedIdentities();
// The window SetInstanceWindow named last, or NO_WINDOW.
Window InstanceWindow();
// What the next StartProgram and ShellOpen calls answer.
void SetStartProgramResult(bool result);
void SetShellOpenResult(bool result);

// The record of a live window, or nullptr.
const WindowRecord* FindWindow(Window window);
// The child windows of a window, in creation order: a later one lies above an earlier one.
std::vector<Window> ChildWindows(Window window);

// Places a native widget as a child window of a window of a registered class, at a rectangle in
// the parent's window coordinates, as the engine binding places the browser. It has no procedure:
// its messages get default processing, and default processing of WM_SETFOCUS gives it the
// keyboard focus of its top-level window. It receives no WM_CREATE or WM_DESTROY, and goes away
// with its parent. Returns NO_WINDOW when the parent is unknown or is a native child itself.
Window CreateNativeChildWindow(Window parent, Rect rect, bool visible);

// The child window that holds the keyboard focus of a top-level window, or NO_WINDOW when none
// does (the top-level itself then gets the keys). Only a native child takes the focus: given it
// by default processing of WM_SETFOCUS, or as the first visible native descendant of a child
// window shown while the top-level's focus is nowhere.
Window KeyboardFocus(Window topLevel);

// Stands for a frame of the desktop: every visible window of a registered class receives
// WM_PAINT, each top-level before its children, and what default processing fills is recorded in
// paintedBackground.
void DrawFrame();

// Every address handed to ShellOpen and every argument vector handed to StartProgram, in order.
std::vector<std::string> OpenedAddresses();
std::vector<std::vector<std::string>> StartedPrograms();

// A message or a task waiting in the queue; a task of PostTask has window NO_WINDOW, message 0.
using PostedMessage = core::PostedMessage;
// The messages queued and not yet delivered, oldest first; the quit message has window NO_WINDOW.
std::vector<PostedMessage> PendingMessages();

// Delivers queued messages, and runs queued tasks, in order until the queue is empty or the quit
// message is taken. Returns true when the quit message was taken; its exit code is then in
// QuitExitCode(). A message whose window has gone since it was posted is dropped, key filter
// included. Inside
// RunMessageLoop, key messages are offered to the loop's key filter first; RunMessageLoop returns
// once the queue is empty, as if the quit message had come. As on the desktop, the first quit
// message taken ends the loop for good: a later one changes nothing, and RunMessageLoop then
// returns the first one's exit code at once.
bool DeliverPostedMessages();
int QuitExitCode();

// A dialog that DialogBox ran. The fake shows nothing: after WM_INITDIALOG it hands the dialog
// the queued commands (see QueueDialogCommands) as WM_COMMAND messages, one at a time, until the
// procedure ends it or none is left; a dialog left running then returns 0, as if its owner had
// gone away. As on the desktop, the dialog is a live window owned by `owner` while it runs,
// messages sent to it reach its procedure, the messages posted meanwhile are delivered before
// each command, and it returns 0 once it or its owner is destroyed or the quit message arrives.
struct DialogRecord {
  Window dialog = NO_WINDOW;
  DialogTemplate dialogTemplate;
  Window owner = NO_WINDOW;
  LPARAM parameter = 0;
  // What the procedure answered to WM_INITDIALOG.
  LRESULT initResult = 0;
  // The commands handed to it, and what the procedure answered to each.
  std::vector<WPARAM> commands;
  std::vector<LRESULT> commandResults;
  bool ended = false;
  // What DialogBox returned.
  LRESULT result = 0;
};

// Commands for the next dialogs, in order, as a user's clicks and keys would give them.
void QueueDialogCommands(std::vector<WPARAM> commands);
// Every dialog run so far, oldest first.
std::vector<DialogRecord> Dialogs();

// A message that MessageBox showed. The fake shows nothing: it delivers the messages posted
// before it, as the desktop's modal loop does while the user reads, and then answers IDOK as if
// the user had dismissed it, or 0 when its owner went away or the quit message came meanwhile.
struct MessageBoxRecord {
  MessageBoxTemplate messageTemplate;
  Window owner = NO_WINDOW;
};
// Every message shown so far, oldest first.
std::vector<MessageBoxRecord> MessageBoxes();

}  // namespace platform::fake
