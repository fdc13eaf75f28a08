#pragma once

// The paths of the demo deployment. The server routes on them and the pages link to them, so a
// link can never point at a path the server does not answer.

#include <string_view>

namespace demo {

constexpr std::string_view LOGIN_PATH = "/zivoziz/velk/login/index.php";
constexpr std::string_view GAME_PATH = "/velk-comm-new/index.html";
constexpr std::string_view HOME_PATH = "/velk";
constexpr std::string_view PAYMENT_PATH = "/";
constexpr std::string_view DOWNLOAD_PAGE_PATH = "/demo/download";
constexpr std::string_view POPUP_PAGE_PATH = "/demo/popup";
constexpr std::string_view DEAD_LINK_PAGE_PATH = "/demo/dead";
constexpr std::string_view CLOSE_PAGE_PATH = "/demo/close";
// Followed by the file name; the query may carry "size=N".
constexpr std::string_view FILES_PREFIX = "/demo/files/";
// Followed by a path inside the extra folder.
constexpr std::string_view EXTRA_PREFIX = "/extra/";

// The patch that the download page offers, with its size in bytes.
constexpr std::string_view PATCH_NAME = "velk-patch.bin";
constexpr unsigned long long PATCH_SIZE = 1024 * 1024;

// An address where nothing listens. Port 2 is not a well-known service, and unlike the discard
// port 9 the engine does not refuse to try it, so the attempt fails and shows as a failed load.
constexpr std::string_view DEAD_ADDRESS = "http://127.0.0.1:2/";

}  // namespace demo
