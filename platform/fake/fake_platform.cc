#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "platform/core/window_system.h"

namespace platform {
namespace {

// A window of the fake desktop: its record, and what the desktop does with it.
struct FakeWindow final : fake::WindowRecord {
  // The native child holding a top-level window's keyboard focus.
  Window focus = NO_WINDOW;

  bool IsShown() const override { return visible; }
  void SetShown(bool shown) override { visible = shown; }
  void PaintDefaultBackground() override;
  void FocusNativeContent() override;
  void ReleaseNative(core::WindowEntry* parentEntry) override;
  void GoneWithParent() override;
};

struct State {
  Window capture = NO_WINDOW;
  Point screen{1280, 800};
  int displayScale = 1;
  bool windowManagerMoves = false;
  std::vector<fake::MoveDrag> moveDrags;
  Point cursor{0, 0};
  std::vector<std::string> arguments;
  std::string executableDirectory = "/opt/velk";
  std::string documentsFolder = "/home/player/Documents";
  std::string userCacheFolder = "/home/player/.cache";
  std::vector<std::string> readOnlyFolders;
  std::vector<std::string> privateFolderRequests;
  bool startResult = true;
  bool openResult = true;
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;
  bool drawing = false;  // set while DrawFrame sends WM_PAINT
  std::deque<WPARAM> dialogCommands;
  std::vector<fake::DialogRecord> dialogs;
  std::vector<std::size_t> runningDialogs;  // indexes into dialogs, innermost last
  std::uint32_t userId = 1000;
  int usableProcessors = 4;
  bool claimResult = true;
  std::vector<std::string> claimedIdentities;
  Window instanceWindow = NO_WINDOW;
  std::vector<fake::MessageBoxRecord> messageBoxes;
};

// The desktop's state; the window table and the queue are the core's.
State g_state;

FakeWindow* Find(Window window) {
  return static_cast<FakeWindow*>(core::Find(window));
}

// A top-level or child window of a registered class, as opposed to a native child or a dialog.
bool IsClassWindow(const FakeWindow* window) {
  return core::IsClassWindow(window);
}

bool IsClassTopLevel(const FakeWindow* window) {
  return core::IsClassTopLevel(window);
}

// The top-level window that a window lies in, itself for a top-level.
FakeWindow* TopLevelOf(FakeWindow* window) {
  return static_cast<FakeWindow*>(core::TopLevelOf(window));
}

// The first visible native child among a window's descendants, in creation order, depth first.
Window FirstNativeDescendant(const FakeWindow* window) {
  for (Window childHandle : window->children) {
    const FakeWindow* child = Find(childHandle);
    if (child == nullptr || !child->visible) continue;
    if (child->kind == core::WindowKind::NativeChild) return childHandle;
    const Window below = FirstNativeDescendant(child);
    if (below != NO_WINDOW) return below;
  }
  return NO_WINDOW;
}

// Sends WM_PAINT to a visible window of a class and then to its children, as a frame draws them.
void DrawWindow(Window handle) {
  FakeWindow* window = Find(handle);
  if (!IsClassWindow(window) || !window->visible) return;
  window->paintedBackground.reset();
  SendMessage(handle, WM_PAINT, 0, 0);
  window = Find(handle);
  if (window == nullptr) return;
  const std::vector<Window> children = window->children;
  for (Window child : children) DrawWindow(child);
}

// A dialog's window: a live window with no class, owned by `owner` when that is a live window.
Window CreateDialogWindow(Window owner, DialogProc procedure) {
  auto window = std::make_unique<FakeWindow>();
  window->handle = core::NextHandle();
  window->kind = core::WindowKind::Dialog;
  window->dialogProcedure = procedure;
  window->owner = owner;
  return core::Register(std::move(window));
}

// The desktop's modal loop keeps delivering posted messages while a dialog waits for the user,
// and ends when the dialog or its owner goes away or the quit message comes. True while the
// dialog still waits after the messages posted so far.
bool DialogStillWaits(Window dialog) {
  if (IsWindow(dialog) && !core::QuitMessageArrived()) fake::DeliverPostedMessages();
  return IsWindow(dialog) && !core::QuitMessageArrived();
}

// Only a frame fills anything.
void FakeWindow::PaintDefaultBackground() {
  Color background = 0;
  if (g_state.drawing && core::BackgroundToFill(this, &background)) {
    paintedBackground = background;
  }
}

void FakeWindow::FocusNativeContent() {
  if (kind != core::WindowKind::NativeChild) return;
  if (FakeWindow* top = TopLevelOf(this)) top->focus = handle;
}

void FakeWindow::ReleaseNative(core::WindowEntry* parentEntry) {
  if (FakeWindow* top = TopLevelOf(static_cast<FakeWindow*>(parentEntry)); top != nullptr) {
    if (top->focus == handle) top->focus = NO_WINDOW;
  }
  if (g_state.capture == handle) g_state.capture = NO_WINDOW;
}

void FakeWindow::GoneWithParent() {
  ReleaseNative(core::Find(parent));
}

}  // namespace

bool InitializePlatform() {
  core::RecordMainThread();
  return true;
}

// The fake has no theme to read.
void PrepareWindowCreation() {}

bool RegisterWindowClass(const WindowClass& windowClass) {
  auto entry = std::make_unique<core::ClassEntry>();
  entry->definition = windowClass;
  return core::RegisterClass(std::move(entry));
}

namespace {

// A window of a registered class, of the given kind, not yet registered in the table.
std::unique_ptr<FakeWindow> NewClassWindow(core::WindowKind kind, core::ClassEntry* windowClass,
                                           const std::string& className, const std::string& title,
                                           std::uint32_t style, int x, int y, int width,
                                           int height) {
  auto window = std::make_unique<FakeWindow>();
  window->handle = core::NextHandle();
  window->kind = kind;
  window->windowClass = windowClass;
  window->className = className;
  window->title = title;
  window->style = style;
  window->rect = Rect{x, y, x + width, y + height};
  window->cursor = windowClass->definition.cursor;
  return window;
}

}  // namespace

Window CreateTopLevelWindow(const std::string& className, const std::string& title,
                            std::uint32_t style, int x, int y, int width, int height,
                            Window owner) {
  core::ClassEntry* windowClass = core::FindClass(className);
  if (windowClass == nullptr || width < 0 || height < 0) return NO_WINDOW;
  auto window = NewClassWindow(core::WindowKind::TopLevel, windowClass, className, title, style, x,
                               y, width, height);
  window->owner = owner;
  return core::RegisterAndCreate(std::move(window));
}

Window CreateChildWindow(const std::string& className, const std::string& title,
                         std::uint32_t style, int x, int y, int width, int height, Window parent) {
  core::ClassEntry* windowClass = core::FindClass(className);
  if (windowClass == nullptr || !IsClassWindow(Find(parent)) || width < 0 || height < 0) {
    return NO_WINDOW;
  }
  auto window = NewClassWindow(core::WindowKind::Child, windowClass, className, title, style, x, y,
                               width, height);
  window->parent = parent;
  window->visible = (style & WS_VISIBLE) != 0;
  return core::RegisterAndCreate(std::move(window));
}

Window GetParent(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr ? window->parent : NO_WINDOW;
}

void DestroyWindow(Window handle) {
  core::DestroyWindowTree(handle);
}

bool IsWindow(Window window) {
  return Find(window) != nullptr;
}

std::uint32_t GetWindowStyle(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr ? window->style : 0;
}

void SetWindowStyle(Window handle, std::uint32_t style) {
  if (FakeWindow* window = Find(handle)) window->style = style;
}

std::uint32_t GetWindowExStyle(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr ? window->exStyle : 0;
}

void SetWindowExStyle(Window handle, std::uint32_t exStyle) {
  FakeWindow* window = Find(handle);
  if (IsClassWindow(window)) window->exStyle = exStyle;
}

void SetLayeredColorKey(Window handle, Color key) {
  if (FakeWindow* window = Find(handle); IsClassWindow(window)) {
    window->colorKeyed = true;
    window->colorKey = key;
  }
}

bool UpdateLayeredWindow(Window handle, Point position, const Surface& surface,
                         const BlendFunction& blend) {
  FakeWindow* window = Find(handle);
  if (!core::TakesLayeredSurface(window, surface, blend)) return false;
  window->layeredUpdates++;
  window->lastSurface = surface;
  window->rect = Rect{position.x, position.y, position.x + surface.width / surface.scale,
                      position.y + surface.height / surface.scale};
  return true;
}

void ShowWindow(Window handle, ShowCommand command) {
  FakeWindow* window = Find(handle);
  if (window == nullptr) return;
  const bool shows = command != ShowCommand::Hide && command != ShowCommand::Minimize;
  if (window->parent != NO_WINDOW) {
    // A child window is not minimised on its own: it hides. One that shows in a top-level whose
    // keyboard focus is nowhere yet gives that focus to its first native descendant.
    window->visible = shows;
    FakeWindow* top = TopLevelOf(window);
    if (shows && window->kind != core::WindowKind::NativeChild && top != nullptr &&
        top->focus == NO_WINDOW) {
      top->focus = FirstNativeDescendant(window);
    }
    return;
  }
  switch (command) {
    case ShowCommand::Hide:
      window->visible = false;
      break;
    case ShowCommand::Minimize:
      // The window manager iconifies the window, which stays shown; its owned windows hide.
      core::HideOwnedWindows(window);
      break;
    case ShowCommand::Show:
    case ShowCommand::ShowNormal:
    case ShowCommand::ShowMaximized:
      if (window->iconic) core::RestoreOwnedWindows(window);
      window->visible = true;
      break;
  }
}

bool IsWindowVisible(Window handle) {
  return core::IsShownWithParents(Find(handle));
}

bool IsIconic(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr && window->iconic;
}

// Paints this one window only, even a hidden one, and does not go on to its children as DrawWindow
// does.
void UpdateWindow(Window handle) {
  if (Find(handle) != nullptr) SendMessage(handle, WM_PAINT, 0, 0);
}

Rect GetWindowRect(Window handle) {
  return core::ScreenRect(Find(handle));
}

void MoveWindow(Window handle, int x, int y, int width, int height) {
  FakeWindow* window = Find(handle);
  if (window == nullptr || width < 0 || height < 0) return;
  window->rect = Rect{x, y, x + width, y + height};
}

void SetClassCursor(Window handle, Cursor cursor) {
  FakeWindow* window = Find(handle);
  if (!IsClassWindow(window)) return;
  window->windowClass->definition.cursor = cursor;
  for (auto& [otherHandle, other] : core::Windows()) {
    auto* record = static_cast<FakeWindow*>(other.get());
    if (record->className == window->className) record->cursor = cursor;
  }
}

bool BeginWindowMoveDrag(Window window, Point pressedAt) {
  if (!g_state.windowManagerMoves || !IsClassTopLevel(Find(window))) return false;
  // Once the window manager has the drag, the window gives up the pointer, so GetCapture no longer
  // names it.
  if (g_state.capture == window) g_state.capture = NO_WINDOW;
  g_state.moveDrags.push_back(fake::MoveDrag{window, pressedAt});
  return true;
}

bool IsWindowMoveDragHanded(Window window) {
  // Looks at the latest drag only: after another window has been handed over, the answer for the
  // earlier one is false.
  return g_state.windowManagerMoves && Find(window) != nullptr && !g_state.moveDrags.empty() &&
         g_state.moveDrags.back().window == window;
}

// As on the desktop, only a shown top-level window of a class can hold the pointer.
void SetCapture(Window window) {
  if (IsClassTopLevel(Find(window)) && IsWindowVisible(window)) g_state.capture = window;
}
void ReleaseCapture() {
  g_state.capture = NO_WINDOW;
}
Window GetCapture() {
  return g_state.capture;
}
Point GetCursorPos() {
  return g_state.cursor;
}
Point GetPrimaryScreenSize() {
  return g_state.screen;
}
int GetDisplayScale() {
  return g_state.displayScale;
}

LRESULT SendMessage(Window handle, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  return core::Dispatch(handle, message, wParam, lParam);
}

bool IsMainThread() {
  return core::IsMainThread();
}

// The fake schedules nothing: a test delivers the queue (DeliverPostedMessages).
void PostTask(std::function<void()> task) {
  if (!task) return;
  core::Queue().Push(core::PostedMessage{NO_WINDOW, 0, 0, 0, nullptr, std::move(task)});
}

bool PostMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  bool schedule = false;
  return core::PostToWindow(core::PostedMessage{window, message, wParam, lParam, nullptr, {}},
                            &schedule);
}

// Queues like PostMessage above; a message for a window gone by delivery is dropped there, and
// its payload with it. A refused payload goes when this returns.
bool PostMessageWithPayload(Window window, std::uint32_t message, WPARAM wParam,
                            std::shared_ptr<const void> payload) {
  const LPARAM lParam = reinterpret_cast<LPARAM>(payload.get());
  bool schedule = false;
  return core::PostToWindow(
      core::PostedMessage{window, message, wParam, lParam, std::move(payload), {}}, &schedule);
}

// The fake draws no frames on its own: the message is queued at once, and a test delivering the
// queue stands for the frame having reached the screen.
bool PostMessageAfterFrame(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  // Reads the window table, so unlike PostMessage this call belongs on the main thread.
  if (!IsClassTopLevel(Find(window))) return false;
  return PostMessage(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  core::Queue().Push(
      core::PostedMessage{NO_WINDOW, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr, {}});
}

// The fake receives no signals and has no display connection to lose, so the handler is only
// kept; a test ends the fake's loop with PostQuitMessage as a signal would.
void SetEndingHandler(void (*)()) {}

int RunMessageLoop(const KeyMessageFilter& keyFilter) {
  if (core::QuitMessageArrived()) return core::QuitExitCode();
  core::SetKeyFilter(keyFilter ? &keyFilter : nullptr);
  fake::DeliverPostedMessages();
  core::SetKeyFilter(nullptr);
  return core::QuitExitCode();
}

LRESULT DefWindowProc(Window handle, std::uint32_t message, WPARAM wParam, LPARAM) {
  return core::DefaultProcessing(handle, message, wParam);
}

// Runs a dialog to its end on the caller's stack, feeding it queued commands. With commands 1, 2
// and 3 queued, if the outer procedure answers 1 by opening a second dialog that ends on 2, the
// outer one goes on with 3.
LRESULT DialogBox(const DialogTemplate& dialogTemplate, Window owner, DialogProc procedure,
                  LPARAM parameter) {
  if (procedure == nullptr) return -1;
  fake::DialogRecord record;
  record.dialog = CreateDialogWindow(owner, procedure);
  record.dialogTemplate = dialogTemplate;
  record.owner = owner;
  record.parameter = parameter;
  const std::size_t index = g_state.dialogs.size();
  g_state.dialogs.push_back(record);
  g_state.runningDialogs.push_back(index);
  // The procedure may run a dialog of its own, which grows the list: look the record up anew.
  const Window dialog = record.dialog;
  const LRESULT initResult = procedure(dialog, WM_INITDIALOG, 0, parameter);
  g_state.dialogs[index].initResult = initResult;
  // The order of the tests matters: an ended dialog triggers no further delivery, and posted
  // messages are delivered before the command queue is examined, so they may queue commands, end
  // the dialog or destroy it.
  while (!g_state.dialogs[index].ended && DialogStillWaits(dialog) &&
         !g_state.dialogCommands.empty()) {
    const WPARAM command = g_state.dialogCommands.front();
    // Taken off before the procedure runs, so a nested dialog does not receive the same command
    // again.
    g_state.dialogCommands.pop_front();
    g_state.dialogs[index].commands.push_back(command);
    const LRESULT answer = procedure(dialog, WM_COMMAND, command, 0);
    g_state.dialogs[index].commandResults.push_back(answer);
  }
  // Removed before the window is destroyed, so that EndDialog calls made during the teardown no
  // longer change the result.
  g_state.runningDialogs.pop_back();
  DestroyWindow(dialog);
  // A dialog ended through EndDialog keeps its result even if its window has gone since.
  if (!g_state.dialogs[index].ended) g_state.dialogs[index].result = 0;
  return g_state.dialogs[index].result;
}

// Only notes the result; the window lives on until the loop in DialogBox sees the flag and
// destroys it. The first call counts, and a dialog that is not running is ignored.
void EndDialog(Window dialog, LRESULT result) {
  for (std::size_t index : g_state.runningDialogs) {
    fake::DialogRecord& record = g_state.dialogs[index];
    if (record.dialog == dialog && !record.ended) {
      record.ended = true;
      record.result = result;
    }
  }
}

LRESULT MessageBox(const MessageBoxTemplate& messageTemplate, Window owner) {
  g_state.messageBoxes.push_back(fake::MessageBoxRecord{messageTemplate, owner});
  // A live window stands in for the box, so destroying the owner takes it down too and
  // DialogStillWaits can notice. Its procedure answers 0 to every message.
  const Window box =
      CreateDialogWindow(owner, [](Window, std::uint32_t, WPARAM, LPARAM) { return LRESULT{0}; });
  const bool dismissed = DialogStillWaits(box);
  DestroyWindow(box);
  return dismissed ? IDOK : 0;
}

// The address is recorded whatever the answer, so a test can also check an attempt that was set to
// fail.
bool ShellOpen(const std::string& address) {
  g_state.opened.push_back(address);
  return g_state.openResult;
}

bool StartProgram(const std::vector<std::string>& argv) {
  g_state.started.push_back(argv);
  return g_state.startResult;
}

std::string GetExecutableDirectory() {
  return g_state.executableDirectory;
}
std::string GetDocumentsFolder() {
  return g_state.documentsFolder;
}
std::string GetUserCacheFolder() {
  return g_state.userCacheFolder;
}

bool CreatePrivateFolder(const std::string& path) {
  g_state.privateFolderRequests.push_back(path);
  if (path.empty()) return false;
  for (const std::string& folder : g_state.readOnlyFolders) {
    // The slash test keeps siblings with a common beginning apart: with "/data" read-only,
    // "/data/x" fails but "/database" succeeds.
    const bool below = path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                       path[folder.size()] == '/';
    if (path == folder || below) return false;
  }
  return true;
}

std::vector<std::string> GetProcessArguments() {
  return g_state.arguments;
}

std::uint32_t GetUserId() {
  return g_state.userId;
}

int CountUsableProcessors() {
  return g_state.usableProcessors;
}

bool ClaimOnlyInstance(const std::string& identity) {
  g_state.claimedIdentities.push_back(identity);
  return g_state.claimResult;
}

void SetInstanceWindow(Window window) {
  g_state.instanceWindow = window;
}

void SetPaintedButtons(Window window, const std::vector<PaintedButton>& buttons) {
  FakeWindow* found = Find(window);
  if (IsClassTopLevel(found)) found->paintedButtons = buttons;
}

namespace fake {

void Reset() {
  g_state = State{};
  core::ResetWindowSystem();
}

void SetPrimaryScreenSize(Point size) {
  g_state.screen = size;
}
void SetDisplayScale(int scale) {
  g_state.displayScale = scale;
}
void SetWindowManagerMoves(bool moves) {
  g_state.windowManagerMoves = moves;
}
std::vector<MoveDrag> MoveDrags() {
  return g_state.moveDrags;
}
void SetCursorPos(Point position) {
  g_state.cursor = position;
}
void SetProcessArguments(std::vector<std::string> arguments) {
  g_state.arguments = std::move(arguments);
}
void SetExecutableDirectory(std::string folder) {
  g_state.executableDirectory = std::move(folder);
}
void SetDocumentsFolder(std::string folder) {
  g_state.documentsFolder = std::move(folder);
}
void SetUserCacheFolder(std::string folder) {
  g_state.userCacheFolder = std::move(folder);
}
void SetReadOnlyFolders(std::vector<std::string> folders) {
  g_state.readOnlyFolders = std::move(folders);
}
std::vector<std::string> PrivateFolderRequests() {
  return g_state.privateFolderRequests;
}
void SetStartProgramResult(bool result) {
  g_state.startResult = result;
}
void SetShellOpenResult(bool result) {
  g_state.openResult = result;
}
void SetUserId(std::uint32_t userId) {
  g_state.userId = userId;
}

void SetUsableProcessors(int count) {
  g_state.usableProcessors = count;
}
void SetClaimResult(bool result) {
  g_state.claimResult = result;
}
std::vector<std::string> ClaimedIdentities() {
  return g_state.claimedIdentities;
}
Window InstanceWindow() {
  return g_state.instanceWindow;
}

const WindowRecord* FindWindow(Window window) {
  return Find(window);
}

std::vector<Window> ChildWindows(Window window) {
  FakeWindow* found = Find(window);
  return found != nullptr ? found->children : std::vector<Window>{};
}

Window CreateNativeChildWindow(Window parent, Rect rect, bool visible) {
  if (!IsClassWindow(Find(parent))) return NO_WINDOW;
  auto window = std::make_unique<FakeWindow>();
  window->handle = core::NextHandle();
  window->kind = core::WindowKind::NativeChild;
  window->style = WS_CHILD | (visible ? WS_VISIBLE : 0);
  window->rect = rect;
  window->parent = parent;
  window->visible = visible;
  return core::Register(std::move(window));
}

Window KeyboardFocus(Window topLevel) {
  FakeWindow* window = Find(topLevel);
  return window != nullptr && window->parent == NO_WINDOW ? window->focus : NO_WINDOW;
}

void DrawFrame() {
  g_state.drawing = true;
  std::vector<Window> topLevels;
  for (const auto& [handle, window] : core::Windows()) {
    if (window->parent == NO_WINDOW) topLevels.push_back(handle);
  }
  std::sort(topLevels.begin(), topLevels.end());
  for (Window handle : topLevels) DrawWindow(handle);
  g_state.drawing = false;
}

std::vector<std::string> OpenedAddresses() {
  return g_state.opened;
}
std::vector<std::vector<std::string>> StartedPrograms() {
  return g_state.started;
}

std::vector<PostedMessage> PendingMessages() {
  return core::Queue().Pending();
}

bool DeliverPostedMessages() {
  for (;;) {
    PostedMessage posted;
    if (!core::Queue().Pop(posted)) return false;
    if (core::DeliverPosted(posted) != core::Delivery::Done) return true;
  }
}

int QuitExitCode() {
  return core::QuitExitCode();
}

void QueueDialogCommands(std::vector<WPARAM> commands) {
  // Appended behind commands that earlier dialogs left unused; those are handed out first.
  g_state.dialogCommands.insert(g_state.dialogCommands.end(), commands.begin(), commands.end());
}

std::vector<DialogRecord> Dialogs() {
  return g_state.dialogs;
}

std::vector<MessageBoxRecord> MessageBoxes() {
  return g_state.messageBoxes;
}

}  // namespace fake
}  // namespace platform
