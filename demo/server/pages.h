#pragma once

// The HTML of the demo deployment, in the look of the game. Every page is complete UTF-8 HTML
// with its style inline, so the server needs no files of its own. Texts that came from a
// request are escaped before they are placed in a page.

#include <string>
#include <string_view>

namespace demo {

// Returns `text` with "&", "<", ">", double and single quotes replaced by character
// references, safe inside element text and quoted attribute values.
std::string HtmlEscape(std::string_view text);

// The login page, laid out to fill the launcher's browser area (artwork/skin_layout.h) exactly,
// without scrollbars. `account` is filled into the account field. A non-empty `error` is shown
// above the form.
std::string LoginPage(std::string_view account, std::string_view error);

// The page the game client opens after a login; it greets `account`.
std::string GamePage(std::string_view account);

// The game's home page.
std::string HomePage();

// The payment page, showing the payment method and the game named in its query.
std::string PaymentPage(std::string_view payway, std::string_view name);

// A page with a link to the 1 MiB patch download.
std::string DownloadPage();

// A page whose button opens the home page in a new window.
std::string PopupPage();

// A page with a link to an address where nothing listens.
std::string DeadLinkPage();

// A page whose button asks the browser to close its window.
std::string ClosePage();

// A small page for an error status, with `title` as heading and `text` below it.
std::string ErrorPage(std::string_view title, std::string_view text);

}  // namespace demo
