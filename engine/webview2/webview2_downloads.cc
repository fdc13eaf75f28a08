#include "engine/webview2/webview2_downloads.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/cef_download_handler.h"
#include "engine/cef_ref_counted.h"
#include "engine/cef_request_handler.h"
#include "engine/cef_task.h"
#include "engine/webview2/com_object.h"
#include "engine/webview2/engine_module.h"
#include "engine/webview2/environment_options.h"
#include "engine/webview2/runtime_loader.h"

namespace engine_webview2 {

namespace {

// How much of the staging file one ReceivedData hands over.
constexpr DWORD CHUNK_BYTES = 64 * 1024;

class FunctionTask final : public CefTask, public CefRefCounted {
 public:
  explicit FunctionTask(std::function<void()> function) : function(std::move(function)) {}
  void Execute(CefThreadId) override { function(); }

 private:
  const std::function<void()> function;
};

void OnFileThread(std::function<void()> function) {
  engine_binding::PostTask(TID_FILE, new FunctionTask(std::move(function)));
}

std::wstring& StagingFolder() {
  static std::wstring folder;
  return folder;
}

// Makes `folder` and its missing parents; true when it exists afterwards.
bool MakeFolders(const std::wstring& folder) {
  if (folder.empty()) return false;
  const DWORD attributes = ::GetFileAttributesW(folder.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const std::size_t cut = folder.find_last_of(L"\\/");
  if (cut != std::wstring::npos && cut > 0 && folder[cut - 1] != L':') {
    MakeFolders(folder.substr(0, cut));
  }
  return ::CreateDirectoryW(folder.c_str(), nullptr) != 0 ||
         ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// A new staging path, unique to this process and download; empty when its folder cannot be
// made.
std::wstring NewStagingPath() {
  std::wstring folder = StagingFolder();
  if (folder.empty()) {
    wchar_t temporary[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH) return std::wstring();
    folder = std::wstring(temporary, length) + L"velk-downloads";
  }
  while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  if (!MakeFolders(folder)) return std::wstring();
  static std::atomic<unsigned> next{0};
  return folder + L"\\download-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
         std::to_wstring(++next);
}

// The file-thread side of one download: where WebView2 writes it, how much was handed on, and
// the handler, released on the file thread once the download ended.
struct StagedDownload {
  std::wstring path;
  std::uint64_t handedOn = 0;
  CefRefPtr<CefDownloadHandler> handler;
  bool cancelled = false;

  // Hands what WebView2 has written past what was handed on to the handler, in order. False when
  // the handler cancelled the download. A file that is not there yet has nothing to hand on.
  bool HandOn() {
    if (!handler || cancelled) return !cancelled;
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return true;
    LARGE_INTEGER offset;
    offset.QuadPart = static_cast<LONGLONG>(handedOn);
    if (::SetFilePointerEx(file, offset, nullptr, FILE_BEGIN)) {
      std::vector<char> chunk(CHUNK_BYTES);
      DWORD read = 0;
      while (::ReadFile(file, chunk.data(), CHUNK_BYTES, &read, nullptr) && read > 0) {
        handedOn += read;
        if (!handler->ReceivedData(chunk.data(), static_cast<int>(read))) {
          cancelled = true;
          break;
        }
      }
    }
    ::CloseHandle(file);
    return !cancelled;
  }

  // The download ended: the rest handed on and, when it completed, Complete; the handler is let
  // go either way and the staging file removed.
  void Finish(bool completed) {
    if (HandOn() && completed && handler) handler->Complete();
    handler = nullptr;
    if (!path.empty()) ::DeleteFileW(path.c_str());
  }
};

// The main-thread side: WebView2's operation and the tokens of the handlers on it, kept until the
// download ended.
struct WatchedDownload {
  ComPtr<ICoreWebView2DownloadOperation> operation;
  EventRegistrationToken bytesToken{};
  EventRegistrationToken stateToken{};
  std::shared_ptr<StagedDownload> staged;
  bool ended = false;
};

const char* InterruptReasonName(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason) {
  switch (reason) {
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_FAILED:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_TIMEOUT:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_DISCONNECTED:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_SERVER_DOWN:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NETWORK_INVALID_REQUEST:
      return "the network failed";
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_FAILED:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_ACCESS_DENIED:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NO_SPACE:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_NAME_TOO_LONG:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_FILE_TOO_LARGE:
      return "its staging file could not be written";
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_CANCELED:
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_USER_SHUTDOWN:
      return "it was cancelled";
    case COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_DOWNLOAD_PROCESS_CRASHED:
      return "the browser process ended";
    default:
      return "the server or the engine refused it";
  }
}

void OnStateChanged(const std::shared_ptr<WatchedDownload>& watched) {
  if (watched->ended) return;
  COREWEBVIEW2_DOWNLOAD_STATE state = COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS;
  watched->operation->get_State(&state);
  if (state == COREWEBVIEW2_DOWNLOAD_STATE_IN_PROGRESS) return;
  watched->ended = true;
  const bool completed = state == COREWEBVIEW2_DOWNLOAD_STATE_COMPLETED;
  if (!completed) {
    COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON reason = COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_NONE;
    watched->operation->get_InterruptReason(&reason);
    std::fprintf(stderr, "velk-launcher: engine: a download stopped: %s (%d)\n",
                 InterruptReasonName(reason), static_cast<int>(reason));
  }
  // WebView2 may have put the file elsewhere than it was asked to; its last word counts.
  LPWSTR where = nullptr;
  std::wstring path;
  if (SUCCEEDED(watched->operation->get_ResultFilePath(&where))) path = TakeString(where);
  std::shared_ptr<StagedDownload> staged = watched->staged;
  OnFileThread([staged, path, completed] {
    if (!path.empty()) staged->path = path;
    staged->Finish(completed);
  });
  // Dropping the handlers drops their references to this record.
  ComPtr<ICoreWebView2DownloadOperation> operation = std::move(watched->operation);
  operation->remove_BytesReceivedChanged(watched->bytesToken);
  operation->remove_StateChanged(watched->stateToken);
}

}  // namespace

void SetDownloadStagingFolder(const std::wstring& folder) {
  StagingFolder() = folder;
  if (folder.empty()) return;
  // What a launcher that ended mid-download left. A staging file WebView2 still writes for a
  // launcher that runs is open without leave to delete it, and stays.
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW((folder + L"\\download-*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

std::wstring FileNameOf(const std::wstring& path) {
  const std::size_t cut = path.find_last_of(L"\\/");
  return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

HRESULT StartDownload(ICoreWebView2DownloadStartingEventArgs* args, CefRefPtr<CefBrowser> browser,
                      const CefRefPtr<CefClient>& client) {
  // Whatever happens below, WebView2 shows nothing of its own.
  args->put_Handled(TRUE);
  ComPtr<ICoreWebView2DownloadOperation> operation;
  if (FAILED(args->get_DownloadOperation(operation.Receive())) || !operation) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  LPWSTR text = nullptr;
  std::wstring proposed;
  if (SUCCEEDED(args->get_ResultFilePath(&text))) proposed = TakeString(text);
  text = nullptr;
  std::wstring mimeType;
  if (SUCCEEDED(operation->get_MimeType(&text))) mimeType = TakeString(text);
  INT64 total = -1;
  operation->get_TotalBytesToReceive(&total);

  CefRefPtr<CefDownloadHandler> handler;
  CefRefPtr<CefRequestHandler> requests = client->GetRequestHandler();
  if (!requests ||
      !requests->GetDownloadHandler(browser, CefString(mimeType), CefString(FileNameOf(proposed)),
                                    total > 0 ? total : 0, handler) ||
      !handler) {
    args->put_Cancel(TRUE);
    return S_OK;
  }
  auto staged = std::make_shared<StagedDownload>();
  staged->path = NewStagingPath();
  staged->handler = handler;
  if (staged->path.empty() || FAILED(args->put_ResultFilePath(staged->path.c_str()))) {
    std::fprintf(stderr, "velk-launcher: engine: a download has no staging file; cancelled\n");
    args->put_Cancel(TRUE);
    // The handler ends without its Complete, on the file thread as its other calls.
    OnFileThread([staged] { staged->Finish(false); });
    return S_OK;
  }

  auto watched = std::make_shared<WatchedDownload>();
  watched->operation = operation;
  watched->staged = staged;
  operation->add_BytesReceivedChanged(
      MakeHandler<ICoreWebView2BytesReceivedChangedEventHandler, ICoreWebView2DownloadOperation*,
                  IUnknown*>(IID_ICoreWebView2BytesReceivedChangedEventHandler,
                             [watched](ICoreWebView2DownloadOperation*, IUnknown*) {
                               if (watched->ended) return S_OK;
                               std::shared_ptr<StagedDownload> staged = watched->staged;
                               // Only a weak reference leaves the main thread, so WebView2's
                               // operation is released where it lives.
                               std::weak_ptr<WatchedDownload> weak = watched;
                               OnFileThread([staged, weak] {
                                 if (staged->HandOn()) return;
                                 // The handler refused more: WebView2 stops too.
                                 platform::PostTask([weak] {
                                   if (auto held = weak.lock(); held && held->operation) {
                                     held->operation->Cancel();
                                   }
                                 });
                               });
                               return S_OK;
                             })
          .get(),
      &watched->bytesToken);
  operation->add_StateChanged(
      MakeHandler<ICoreWebView2StateChangedEventHandler, ICoreWebView2DownloadOperation*,
                  IUnknown*>(IID_ICoreWebView2StateChangedEventHandler,
                             [watched](ICoreWebView2DownloadOperation*, IUnknown*) {
                               OnStateChanged(watched);
                               return S_OK;
                             })
          .get(),
      &watched->stateToken);
  return S_OK;
}

}  // namespace engine_webview2
