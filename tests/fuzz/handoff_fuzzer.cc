// Fuzzes the game hand-off: the detection of the game page among a browser's addresses and the
// buffer that carries the address to the host window. The input is the run of addresses one
// fresh browser client sees, separated by 0xFF bytes (which UTF-8 never holds). After each
// address the fake desktop's queue is read: the first address that contains the game page and
// fits hands off, and nothing after it does. The posted buffer must be the sanitizer's own heap
// block of exactly 2048 bytes, so any write past its end is caught where it happens, and it
// must hold exactly "--url=" and the address, then zeros to its end.

#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "client/client_handler.h"
#include "common/commands.h"
#include "common/endpoints.h"
#include "platform/fake/fake_platform.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {

constexpr char URL_ARGUMENT[] = "--url=";

// The desktop takes posts only for a live window, so the host is one; it keeps what reaches it
// to itself.
platform::LRESULT QuietProc(platform::Window, std::uint32_t, platform::WPARAM, platform::LPARAM) {
  return 0;
}

// Takes the one posted hand-off for the host window and checks its buffer against `address`;
// delivering it frees it.
void CheckHandOff(platform::Window hostWindow, const std::string& address) {
  const auto posted = platform::fake::PendingMessages();
  FUZZ_CHECK(posted.size() == 1, std::to_string(posted.size()) + " messages for one hand-off");
  const auto& message = posted[0];
  FUZZ_CHECK(message.window == hostWindow && message.message == platform::WM_COMMAND &&
                 message.wParam == CMD_LAUNCH_GAME,
             "the hand-off went to the wrong window or as the wrong command");
  const char* buffer = reinterpret_cast<const char*>(message.lParam);
  FUZZ_CHECK(buffer == message.payload.get(), "the hand-off message does not own its buffer");
  FUZZ_CHECK(__sanitizer_get_ownership(buffer) &&
                 __sanitizer_get_allocated_size(buffer) == HANDOFF_BUFFER_SIZE,
             "the hand-off buffer is not a heap block of exactly 2048 bytes");
  std::string expected = URL_ARGUMENT + address;
  expected.resize(HANDOFF_BUFFER_SIZE, '\0');
  FUZZ_CHECK(
      std::memcmp(buffer, expected.data(), HANDOFF_BUFFER_SIZE) == 0,
      "the buffer does not hold exactly \"--url=\" and the address " + fuzz::Quoted(address));
  platform::fake::DeliverPostedMessages();
}

}  // namespace

// The game page is the built-in one whatever hosts the build was configured with, so the seed
// corpus finds it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  GAME_PAGE_URL = "http://game.example.com/velk-comm-new/index.html";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  platform::fake::Reset();
  platform::WindowClass hostClass;
  hostClass.name = "Host";
  hostClass.procedure = QuietProc;
  platform::RegisterWindowClass(hostClass);
  const platform::Window hostWindow =
      platform::CreateTopLevelWindow("Host", "host", 0, 0, 0, 10, 10, platform::NO_WINDOW);
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  handler->SetHostWindow(hostWindow);
  CefRefPtr<fake_engine::FakeBrowser> browser = new fake_engine::FakeBrowser(7002);

  bool launched = false;
  std::size_t start = 0;
  while (start <= size) {
    std::size_t end = start;
    while (end < size && data[end] != 0xFF) ++end;
    const CefString url(std::string(reinterpret_cast<const char*>(data) + start, end - start));
    start = end + 1;

    handler->OnAddressChange(browser.get(), nullptr, url);
    // The address as the engine text carries it, which is what the game must receive.
    const std::string address = url.ToString();
    const bool game = address.find(GAME_PAGE_URL) != std::string::npos;
    const bool fits = std::strlen(URL_ARGUMENT) + address.size() + 1 <= HANDOFF_BUFFER_SIZE;
    // A zero byte would end the argument early and start the game on a cut address.
    const bool whole = address.find('\0') == std::string::npos;
    if (!launched && game && fits && whole) {
      CheckHandOff(hostWindow, address);
      launched = true;
      continue;
    }
    const std::size_t pending = platform::fake::PendingMessages().size();
    FUZZ_CHECK(pending == 0, std::string(launched ? "a second address"
                                         : !game  ? "an address without the game page"
                                         : !fits  ? "an address too long for the buffer"
                                                  : "an address with a zero byte") +
                                 " was handed off: " + fuzz::Quoted(address));
  }
  return 0;
}
