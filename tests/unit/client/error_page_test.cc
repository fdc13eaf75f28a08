// The pages shown for failed loads, built directly and through the browser client.

#include "client/error_page.h"

#include <gtest/gtest.h>

#include <climits>
#include <locale>
#include <string>

#include "client/client_handler.h"
#include "tests/unit/fake_engine/fake_engine.h"

namespace {

const std::string EXPIRED_FORM =
    "<html><head><title>Expired Form Data</title></head><body><h1>Expired Form Data</h1><h2>Your "
    "form request has expired. Click reload to re-submit the form data.</h2></body></html>";

std::string LoadFailed(const std::string& shownUrl, const std::string& code) {
  return "<html><head><title>Load Failed</title></head><body><h1>Load Failed</h1><h2>Load of URL " +
         shownUrl + " failed with error code " + code + ".</h2></body></html>";
}

TEST(ErrorPageTest, BuildsEachPageByteForByte) {
  struct Case {
    int code;
    std::string url;
    std::string page;
  };
  const Case cases[] = {
      // A cache miss always gives the expired-form page, which never quotes the address.
      {-400, "http://login.example.com/zivoziz/velk/login/index.php", EXPIRED_FORM},
      {-400, "", EXPIRED_FORM},
      {-400, "http://x/<script>", EXPIRED_FORM},
      // Every other code quotes the address and the code.
      {-105, "http://no-such-host.invalid/", LoadFailed("http://no-such-host.invalid/", "-105")},
      {-102, "http://127.0.0.1:9/", LoadFailed("http://127.0.0.1:9/", "-102")},
      // An empty address leaves two blanks in a row between "URL" and "failed".
      {-105, "", LoadFailed("", "-105")},
      // The four markup characters become references; the single quote and the rest stay.
      {-3, "http://x/?a=1&b=<i>\"q\"</i>'z'",
       LoadFailed("http://x/?a=1&amp;b=&lt;i&gt;&quot;q&quot;&lt;/i&gt;'z'", "-3")},
      {-2, "&amp;", LoadFailed("&amp;amp;", "-2")},
      // Codes in signed decimal: no plus sign, no grouping, no leading zeros.
      {0, "u", LoadFailed("u", "0")},
      {-399, "u", LoadFailed("u", "-399")},
      {-401, "u", LoadFailed("u", "-401")},
      {400, "u", LoadFailed("u", "400")},
      {-1234567, "u", LoadFailed("u", "-1234567")},
      {INT_MIN, "u", LoadFailed("u", "-2147483648")},
      {INT_MAX, "u", LoadFailed("u", "2147483647")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildErrorPage(c.code, c.url), c.page) << c.code << " " << c.url;
  }
  EXPECT_EQ(EXPIRED_FORM.size(), 177u);
}

// A global locale that groups thousands must not reach the error code.
TEST(ErrorPageTest, WritesTheCodeTheSameWayUnderAGroupingLocale) {
  struct Grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
  };
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new Grouping));
  const std::string page = BuildErrorPage(-1234567, "u");
  std::locale::global(previous);
  EXPECT_EQ(page, LoadFailed("u", "-1234567"));
}

class LoadErrorTest : public ::testing::Test {
 protected:
  CefRefPtr<ClientHandler> handler = new ClientHandler();
  CefRefPtr<fake_engine::FakeBrowser> browser = new fake_engine::FakeBrowser(7002);
};

TEST_F(LoadErrorTest, ReplacesTheErrorTextAndLeavesTheEngineInCharge) {
  CefString errorText("the engine's own text, which must go");
  EXPECT_FALSE(
      handler->OnLoadError(browser.get(), nullptr, -105, CefString("http://a.test/"), errorText));
  EXPECT_EQ(errorText.ToString(), LoadFailed("http://a.test/", "-105"));

  EXPECT_FALSE(handler->OnLoadError(nullptr, nullptr, LOAD_ERROR_CACHE_MISS,
                                    CefString("http://a.test/form"), errorText));
  EXPECT_EQ(errorText.ToString(), EXPIRED_FORM);
}

TEST_F(LoadErrorTest, FillsAnEngineRecordField) {
  // The engine may hand over a string attached to a field of its own.
  cef_string_t field{};
  {
    CefString attached(&field);
    attached = CefString("old");
    handler->OnLoadError(browser.get(), nullptr, -6, CefString("file:///missing"), attached);
  }
  EXPECT_EQ(CefString(&field).ToString(), LoadFailed("file:///missing", "-6"));
  cef_string_utf16_clear(&field);
}

TEST_F(LoadErrorTest, CarriesANonAsciiAddressUnchangedInTheEngineString) {
  const std::u16string url = u"http://\u4F8B\u3048.jp/\u00FCber?q=\U0001F600&x=\u00E9";
  CefString errorText;
  handler->OnLoadError(browser.get(), nullptr, -105, CefString(url), errorText);
  const std::u16string expected =
      u"Load of URL http://\u4F8B\u3048.jp/\u00FCber?q=\U0001F600"
      u"&amp;x=\u00E9 failed with error code -105.";
  EXPECT_NE(errorText.view().find(expected), std::u16string_view::npos) << errorText.ToString();
}

}  // namespace
