#pragma once

// The pages the benchmark server serves: a login page as the launcher's browser area shows it,
// in three variants, and the game page of the hand-off.

#include <string>

namespace bench {

// Where the launcher looks for its pages.
constexpr const char* LOGIN_PATH = "/zivoziz/velk/login/index.php";
constexpr const char* GAME_PATH = "/velk-comm-new/index.html";
// A request that the server holds until the driver releases it, so a page can wait for the
// driver's word before it acts.
constexpr const char* WAIT_PATH = "/bench/wait";
// The large download.
constexpr const char* DOWNLOAD_PATH = "/bench/big.bin";
constexpr const char* DOWNLOAD_NAME = "big.bin";

enum class LoginVariant {
  // The login page alone, for painting, memory and idle figures.
  Plain,
  // The login page, which leads to the game page half a second after it has loaded.
  HandOff,
  // The login page, which waits for the driver's release and then opens the large download.
  Download,
  // The plain login page, held back by the server until the driver releases its waits: the
  // page is still loading for as long as the driver wants.
  Held,
  // The login page of a long session: it builds a list and draws a chart from a script, ticks a
  // clock every half second, and five seconds after it loaded goes on to itself again.
  Long,
};

// The login page of the variant: a dark backdrop with a titled card, two text fields and a
// button, filling the launcher's browser area with no white left, so a blank view never passes
// for the painted page.
std::string LoginPage(LoginVariant variant);

// The game page: a plain card.
std::string GamePage();

}  // namespace bench
