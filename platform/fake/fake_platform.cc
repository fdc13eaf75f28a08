#include "platform/fake/fake_platform.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace platform {
namespace {

struct FakeWindow {
  fake::WindowRecord record;
  // The class's procedure; null for a native child window and a dialog.
  WindowProc procedure = nullptr;
  // The procedure of a running dialog; null for every other window.
  DialogProc dialogProcedure = nullptr;
  // A native child window's messages get default processing only.
  bool native = false;
  std::vector<Window> owned;
  std::vector<Window> children;
  // An owned window that its owner's minimising hid, to be shown again when the owner is.
  bool hiddenWithOwner = false;
  // The native child holding a top-level window's keyboard focus.
  Window focus = NO_WINDOW;
  bool destroying = false;
};

struct State {
  std::map<std::string, WindowClass> classes;
  std::unordered_map<Window, std::unique_ptr<FakeWindow>> windows;
  Window nextHandle = 1;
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
  bool quitReceived = false;
  int quitExitCode = 0;
  bool drawing = false;                         // set while DrawFrame sends WM_PAINT
  const KeyMessageFilter* keyFilter = nullptr;  // set while RunMessageLoop runs
  std::deque<WPARAM> dialogCommands;
  std::vector<fake::DialogRecord> dialogs;
  std::vector<std::size_t> runningDialogs;  // indexes into dialogs, innermost last
  std::uint32_t userId = 1000;
  bool claimResult = true;
  std::vector<std::string> claimedIdentities;
  Window instanceWindow = NO_WINDOW;
  std::vector<fake::MessageBoxRecord> messageBoxes;
};

// The window table is touched by the test's main thread only; the queue may be posted to from
// any thread, so it has a lock of its own, which also guards the handles that accept posts.
State g_state;
std::mutex g_queueMutex;
std::deque<fake::PostedMessage> g_queue;
std::unordered_set<Window> g_live;
// The thread that called InitializePlatform, as in the real backend.
std::atomic<bool> g_mainThreadSet{false};
std::thread::id g_mainThread;

FakeWindow* Find(Window window) {
  auto it = g_state.windows.find(window);
  return it == g_state.windows.end() ? nullptr : it->second.get();
}

// A top-level or child window of a registered class, as opposed to a native child or a dialog.
bool IsClassWindow(const FakeWindow* window) {
  return window != nullptr && window->procedure != nullptr;
}

bool IsClassTopLevel(const FakeWindow* window) {
  return IsClassWindow(window) && window->record.parent == NO_WINDOW;
}

Window Register(std::unique_ptr<FakeWindow> window) {
  const Window handle = g_state.nextHandle++;
  g_state.windows.emplace(handle, std::move(window));
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_live.insert(handle);
  return handle;
}

void Forget(Window handle) {
  g_state.windows.erase(handle);
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_live.erase(handle);
}

// The top-level window that a window lies in, itself for a top-level.
FakeWindow* TopLevelOf(FakeWindow* window) {
  while (window != nullptr && window->record.parent != NO_WINDOW) {
    window = Find(window->record.parent);
  }
  return window;
}

// The first visible native child among a window's descendants, in creation order, depth first.
Window FirstNativeDescendant(const FakeWindow* window) {
  for (Window childHandle : window->children) {
    const FakeWindow* child = Find(childHandle);
    if (child == nullptr || !child->record.visible) continue;
    if (child->native) return childHandle;
    const Window below = FirstNativeDescendant(child);
    if (below != NO_WINDOW) return below;
  }
  return NO_WINDOW;
}

void RestoreOwnedWindows(FakeWindow* window) {
  window->record.iconic = false;
  for (Window ownedHandle : window->owned) {
    FakeWindow* owned = Find(ownedHandle);
    if (owned != nullptr && owned->hiddenWithOwner) {
      owned->hiddenWithOwner = false;
      owned->record.visible = true;
    }
  }
}

void HideOwnedWindows(FakeWindow* window) {
  window->record.iconic = true;
  for (Window ownedHandle : window->owned) {
    FakeWindow* owned = Find(ownedHandle);
    if (owned != nullptr && owned->record.visible) {
      owned->hiddenWithOwner = true;
      owned->record.visible = false;
    }
  }
}

// Sends WM_PAINT to a visible window of a class and then to its children, as a frame draws them.
void DrawWindow(Window handle) {
  FakeWindow* window = Find(handle);
  if (!IsClassWindow(window) || !window->record.visible) return;
  window->record.paintedBackground.reset();
  SendMessage(handle, WM_PAINT, 0, 0);
  window = Find(handle);
  if (window == nullptr) return;
  const std::vector<Window> children = window->children;
  for (Window child : children) DrawWindow(child);
}

// A dialog's window: a live window with no class, owned by `owner` when that is a live window.
Window CreateDialogWindow(Window owner, DialogProc procedure) {
  auto window = std::make_unique<FakeWindow>();
  window->dialogProcedure = procedure;
  FakeWindow* ownerWindow = Find(owner);
  if (ownerWindow != nullptr) window->record.owner = owner;
  const Window handle = Register(std::move(window));
  if (ownerWindow != nullptr) ownerWindow->owned.push_back(handle);
  return handle;
}

// The desktop's modal loop keeps delivering posted messages while a dialog waits for the user,
// and ends when the dialog or its owner goes away or the quit message comes. True while the
// dialog still waits after the messages posted so far.
bool DialogStillWaits(Window dialog) {
  if (IsWindow(dialog) && !g_state.quitReceived) fake::DeliverPostedMessages();
  return IsWindow(dialog) && !g_state.quitReceived;
}

}  // namespace

bool InitializePlatform() {
  g_mainThread = std::this_thread::get_id();
  g_mainThreadSet.store(true, std::memory_order_release);
  return true;
}

bool RegisterWindowClass(const WindowClass& windowClass) {
  if (windowClass.name.empty() || windowClass.procedure == nullptr ||
      g_state.classes.count(windowClass.name) != 0) {
    return false;
  }
  g_state.classes.emplace(windowClass.name, windowClass);
  return true;
}

Window CreateTopLevelWindow(const std::string& className, const std::string& title,
                            std::uint32_t style, int x, int y, int width, int height,
                            Window owner) {
  auto classIt = g_state.classes.find(className);
  if (classIt == g_state.classes.end() || width < 0 || height < 0) return NO_WINDOW;
  auto window = std::make_unique<FakeWindow>();
  window->procedure = classIt->second.procedure;
  window->record.className = className;
  window->record.title = title;
  window->record.style = style;
  window->record.rect = Rect{x, y, x + width, y + height};
  window->record.cursor = classIt->second.cursor;
  FakeWindow* ownerWindow = Find(owner);
  if (ownerWindow != nullptr) window->record.owner = owner;
  const Window handle = Register(std::move(window));
  if (ownerWindow != nullptr) ownerWindow->owned.push_back(handle);
  if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return NO_WINDOW;
  }
  return handle;
}

Window CreateChildWindow(const std::string& className, const std::string& title,
                         std::uint32_t style, int x, int y, int width, int height, Window parent) {
  auto classIt = g_state.classes.find(className);
  FakeWindow* parentWindow = Find(parent);
  if (classIt == g_state.classes.end() || !IsClassWindow(parentWindow) || width < 0 || height < 0) {
    return NO_WINDOW;
  }
  auto window = std::make_unique<FakeWindow>();
  window->procedure = classIt->second.procedure;
  window->record.className = className;
  window->record.title = title;
  window->record.style = style;
  window->record.rect = Rect{x, y, x + width, y + height};
  window->record.cursor = classIt->second.cursor;
  window->record.parent = parent;
  window->record.visible = (style & WS_VISIBLE) != 0;
  const Window handle = Register(std::move(window));
  parentWindow->children.push_back(handle);
  if (SendMessage(handle, WM_CREATE, 0, 0) == -1) {
    DestroyWindow(handle);
    return NO_WINDOW;
  }
  return handle;
}

Window GetParent(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr ? window->record.parent : NO_WINDOW;
}

void DestroyWindow(Window handle) {
  FakeWindow* window = Find(handle);
  if (window == nullptr || window->destroying) return;
  window->destroying = true;
  const std::vector<Window> owned = window->owned;
  for (Window ownedHandle : owned) DestroyWindow(ownedHandle);
  window = Find(handle);
  if (IsClassWindow(window)) SendMessage(handle, WM_DESTROY, 0, 0);
  // Child windows go after their parent has had its WM_DESTROY, as is customary.
  window = Find(handle);
  const std::vector<Window> children = window->children;
  for (Window childHandle : children) DestroyWindow(childHandle);
  window = Find(handle);
  if (FakeWindow* ownerWindow = Find(window->record.owner)) std::erase(ownerWindow->owned, handle);
  if (FakeWindow* parentWindow = Find(window->record.parent)) {
    std::erase(parentWindow->children, handle);
  }
  if (FakeWindow* top = TopLevelOf(Find(window->record.parent)); top != nullptr) {
    if (top->focus == handle) top->focus = NO_WINDOW;
  }
  if (g_state.capture == handle) g_state.capture = NO_WINDOW;
  Forget(handle);
}

bool IsWindow(Window window) {
  return Find(window) != nullptr;
}

std::uint32_t GetWindowStyle(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr ? window->record.style : 0;
}

void SetWindowStyle(Window handle, std::uint32_t style) {
  if (FakeWindow* window = Find(handle)) window->record.style = style;
}

std::uint32_t GetWindowExStyle(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr ? window->record.exStyle : 0;
}

void SetWindowExStyle(Window handle, std::uint32_t exStyle) {
  FakeWindow* window = Find(handle);
  if (IsClassWindow(window)) window->record.exStyle = exStyle;
}

void SetLayeredColorKey(Window handle, Color key) {
  if (FakeWindow* window = Find(handle); IsClassWindow(window)) {
    window->record.colorKeyed = true;
    window->record.colorKey = key;
  }
}

bool UpdateLayeredWindow(Window handle, Point position, const Surface& surface,
                         const BlendFunction& blend) {
  FakeWindow* window = Find(handle);
  if (!IsClassTopLevel(window) || surface.width <= 0 || surface.height <= 0 || surface.scale < 1 ||
      (window->record.exStyle & WS_EX_LAYERED) == 0 || blend.operation != AC_SRC_OVER ||
      blend.alphaFormat != AC_SRC_ALPHA) {
    return false;
  }
  window->record.layeredUpdates++;
  window->record.lastSurface = surface;
  window->record.rect = Rect{position.x, position.y, position.x + surface.width / surface.scale,
                             position.y + surface.height / surface.scale};
  return true;
}

void ShowWindow(Window handle, ShowCommand command) {
  FakeWindow* window = Find(handle);
  if (window == nullptr) return;
  const bool shows = command != ShowCommand::Hide && command != ShowCommand::Minimize;
  if (window->record.parent != NO_WINDOW) {
    // A child window is not minimised on its own: it hides. One that shows in a top-level whose
    // keyboard focus is nowhere yet gives that focus to its first native descendant.
    window->record.visible = shows;
    FakeWindow* top = TopLevelOf(window);
    if (shows && !window->native && top != nullptr && top->focus == NO_WINDOW) {
      top->focus = FirstNativeDescendant(window);
    }
    return;
  }
  switch (command) {
    case ShowCommand::Hide:
      window->record.visible = false;
      break;
    case ShowCommand::Minimize:
      // The window manager iconifies the window, which stays shown; its owned windows hide.
      HideOwnedWindows(window);
      break;
    case ShowCommand::Show:
    case ShowCommand::ShowNormal:
    case ShowCommand::ShowMaximized:
      if (window->record.iconic) RestoreOwnedWindows(window);
      window->record.visible = true;
      break;
  }
}

bool IsWindowVisible(Window handle) {
  FakeWindow* window = Find(handle);
  if (window == nullptr || !window->record.visible) return false;
  return window->record.parent == NO_WINDOW || IsWindowVisible(window->record.parent);
}

bool IsIconic(Window handle) {
  FakeWindow* window = Find(handle);
  return window != nullptr && window->record.iconic;
}

void UpdateWindow(Window handle) {
  if (Find(handle) != nullptr) SendMessage(handle, WM_PAINT, 0, 0);
}

Rect GetWindowRect(Window handle) {
  FakeWindow* window = Find(handle);
  if (window == nullptr) return Rect{};
  if (window->record.parent == NO_WINDOW) return window->record.rect;
  // A child's rectangle is kept in its parent's window coordinates.
  const Rect parent = GetWindowRect(window->record.parent);
  const Rect& own = window->record.rect;
  return Rect{parent.left + own.left, parent.top + own.top, parent.left + own.right,
              parent.top + own.bottom};
}

void MoveWindow(Window handle, int x, int y, int width, int height) {
  FakeWindow* window = Find(handle);
  if (window == nullptr || width < 0 || height < 0) return;
  window->record.rect = Rect{x, y, x + width, y + height};
}

void SetClassCursor(Window handle, Cursor cursor) {
  FakeWindow* window = Find(handle);
  if (!IsClassWindow(window)) return;
  g_state.classes[window->record.className].cursor = cursor;
  for (auto& [other, record] : g_state.windows) {
    if (record->record.className == window->record.className) record->record.cursor = cursor;
  }
}

bool BeginWindowMoveDrag(Window window, Point pressedAt) {
  if (!g_state.windowManagerMoves || !IsClassTopLevel(Find(window))) return false;
  if (g_state.capture == window) g_state.capture = NO_WINDOW;
  g_state.moveDrags.push_back(fake::MoveDrag{window, pressedAt});
  return true;
}

bool IsWindowMoveDragHanded(Window window) {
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
  FakeWindow* window = Find(handle);
  if (window == nullptr) return 0;
  if (window->dialogProcedure != nullptr) {
    return window->dialogProcedure(handle, message, wParam, lParam);
  }
  if (window->procedure != nullptr) return window->procedure(handle, message, wParam, lParam);
  return DefWindowProc(handle, message, wParam, lParam);
}

bool IsMainThread() {
  return g_mainThreadSet.load(std::memory_order_acquire) &&
         std::this_thread::get_id() == g_mainThread;
}

void PostTask(std::function<void()> task) {
  if (!task) return;
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(fake::PostedMessage{NO_WINDOW, 0, 0, 0, nullptr, std::move(task)});
}

bool PostMessage(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (g_live.count(window) == 0) return false;
  g_queue.push_back(fake::PostedMessage{window, message, wParam, lParam, nullptr, {}});
  return true;
}

// Queues like PostMessage above; a message for a window gone by delivery is dropped there, and
// its payload with it. A refused payload goes when this returns.
bool PostMessageWithPayload(Window window, std::uint32_t message, WPARAM wParam,
                            std::shared_ptr<const void> payload) {
  const LPARAM lParam = reinterpret_cast<LPARAM>(payload.get());
  std::lock_guard<std::mutex> lock(g_queueMutex);
  if (g_live.count(window) == 0) return false;
  g_queue.push_back(fake::PostedMessage{window, message, wParam, lParam, std::move(payload), {}});
  return true;
}

// The fake draws no frames on its own: the message is queued at once, and a test delivering the
// queue stands for the frame having reached the screen.
bool PostMessageAfterFrame(Window window, std::uint32_t message, WPARAM wParam, LPARAM lParam) {
  if (!IsClassTopLevel(Find(window))) return false;
  return PostMessage(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.push_back(
      fake::PostedMessage{NO_WINDOW, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nullptr, {}});
}

// The fake receives no signals and has no display connection to lose, so the handler is only
// kept; a test ends the fake's loop with PostQuitMessage as a signal would.
void SetEndingHandler(void (*)()) {}

int RunMessageLoop(const KeyMessageFilter& keyFilter) {
  if (g_state.quitReceived) return g_state.quitExitCode;
  g_state.keyFilter = keyFilter ? &keyFilter : nullptr;
  fake::DeliverPostedMessages();
  g_state.keyFilter = nullptr;
  return g_state.quitExitCode;
}

LRESULT DefWindowProc(Window handle, std::uint32_t message, WPARAM wParam, LPARAM) {
  FakeWindow* window = Find(handle);
  if (window == nullptr) return 0;
  switch (message) {
    case WM_CLOSE:
      DestroyWindow(handle);
      return 0;
    case WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == SC_MINIMIZE) ShowWindow(handle, ShowCommand::Minimize);
      if ((wParam & 0xFFF0) == SC_CLOSE) SendMessage(handle, WM_CLOSE, 0, 0);
      return 0;
    case WM_PAINT: {
      // Only a frame fills anything; a colour-keyed child's key-coloured background would be
      // transparent, so it is not filled and its parent shows there.
      const auto classIt = g_state.classes.find(window->record.className);
      if (!g_state.drawing || !IsClassWindow(window) || classIt == g_state.classes.end() ||
          !classIt->second.hasBackground) {
        return 0;
      }
      const Color background = classIt->second.background;
      if (window->record.parent != NO_WINDOW && window->record.colorKeyed &&
          window->record.colorKey == background) {
        return 0;
      }
      window->record.paintedBackground = background;
      return 0;
    }
    case WM_SETFOCUS:
      if (window->native) {
        if (FakeWindow* top = TopLevelOf(window)) top->focus = handle;
      }
      return 0;
    default:
      return 0;
  }
}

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
  while (!g_state.dialogs[index].ended && DialogStillWaits(dialog) &&
         !g_state.dialogCommands.empty()) {
    const WPARAM command = g_state.dialogCommands.front();
    g_state.dialogCommands.pop_front();
    g_state.dialogs[index].commands.push_back(command);
    const LRESULT answer = procedure(dialog, WM_COMMAND, command, 0);
    g_state.dialogs[index].commandResults.push_back(answer);
  }
  g_state.runningDialogs.pop_back();
  DestroyWindow(dialog);
  if (!g_state.dialogs[index].ended) g_state.dialogs[index].result = 0;
  return g_state.dialogs[index].result;
}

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
  const Window box =
      CreateDialogWindow(owner, [](Window, std::uint32_t, WPARAM, LPARAM) { return LRESULT{0}; });
  const bool dismissed = DialogStillWaits(box);
  DestroyWindow(box);
  return dismissed ? IDOK : 0;
}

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

bool ClaimOnlyInstance(const std::string& identity) {
  g_state.claimedIdentities.push_back(identity);
  return g_state.claimResult;
}

void SetInstanceWindow(Window window) {
  g_state.instanceWindow = window;
}

void SetPaintedButtons(Window window, const std::vector<PaintedButton>& buttons) {
  FakeWindow* found = Find(window);
  if (IsClassTopLevel(found)) found->record.paintedButtons = buttons;
}

namespace fake {

void Reset() {
  g_state = State{};
  std::lock_guard<std::mutex> lock(g_queueMutex);
  g_queue.clear();
  g_live.clear();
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
  FakeWindow* found = Find(window);
  return found != nullptr ? &found->record : nullptr;
}

std::vector<Window> ChildWindows(Window window) {
  FakeWindow* found = Find(window);
  return found != nullptr ? found->children : std::vector<Window>{};
}

Window CreateNativeChildWindow(Window parent, Rect rect, bool visible) {
  FakeWindow* parentWindow = Find(parent);
  if (!IsClassWindow(parentWindow)) return NO_WINDOW;
  auto window = std::make_unique<FakeWindow>();
  window->native = true;
  window->record.style = WS_CHILD | (visible ? WS_VISIBLE : 0);
  window->record.rect = rect;
  window->record.parent = parent;
  window->record.visible = visible;
  const Window handle = Register(std::move(window));
  parentWindow->children.push_back(handle);
  return handle;
}

Window KeyboardFocus(Window topLevel) {
  FakeWindow* window = Find(topLevel);
  return window != nullptr && window->record.parent == NO_WINDOW ? window->focus : NO_WINDOW;
}

void DrawFrame() {
  g_state.drawing = true;
  std::vector<Window> topLevels;
  for (const auto& [handle, window] : g_state.windows) {
    if (window->record.parent == NO_WINDOW) topLevels.push_back(handle);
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
  std::lock_guard<std::mutex> lock(g_queueMutex);
  return std::vector<PostedMessage>(g_queue.begin(), g_queue.end());
}

bool DeliverPostedMessages() {
  for (;;) {
    PostedMessage posted;
    {
      std::lock_guard<std::mutex> lock(g_queueMutex);
      if (g_queue.empty()) return false;
      posted = std::move(g_queue.front());
      g_queue.pop_front();
    }
    if (posted.task) {
      posted.task();
      continue;
    }
    if (posted.window == NO_WINDOW && posted.message == WM_QUIT) {
      if (!g_state.quitReceived) {
        g_state.quitReceived = true;
        g_state.quitExitCode = static_cast<int>(posted.wParam);
      }
      return true;
    }
    if (Find(posted.window) == nullptr) continue;
    const bool key = posted.message == WM_CHAR || posted.message == WM_SYSCHAR;
    if (key && g_state.keyFilter != nullptr &&
        (*g_state.keyFilter)(
            Message{posted.window, posted.message, posted.wParam, posted.lParam})) {
      continue;
    }
    SendMessage(posted.window, posted.message, posted.wParam, posted.lParam);
  }
}

int QuitExitCode() {
  return g_state.quitExitCode;
}

void QueueDialogCommands(std::vector<WPARAM> commands) {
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
