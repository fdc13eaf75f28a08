/*
 * Builds every page of the demo site as one string, joining constant HTML fragments, paths from
 * routes.h and the few texts that vary. Each page function hands a title, its own style and a body
 * to Document, which wraps them in the common head and base look; the four pages linked from the
 * login footer pass through AreaPage on the way. Document and AreaPage insert their arguments
 * unchanged, so a page function has to run request text through HtmlEscape first. No state is kept
 * between calls.
 */
#include "demo/server/pages.h"

#include <string>

#include "artwork/skin_layout.h"
#include "demo/server/routes.h"

namespace demo {
namespace {

// The look shared by every page: night-black stone, a blood-red glow, and tarnished gold for
// headings, borders and buttons.
constexpr std::string_view BASE_STYLE = R"css(
html,body{margin:0;padding:0}
body{background:radial-gradient(ellipse at 30% 25%,#4a1324 0%,#1a0a12 50%,#070509 100%) fixed;
color:#e9dfc7;font:13px/1.5 "Noto Sans CJK SC","Noto Sans SC","WenQuanYi Micro Hei",sans-serif}
a{color:#e0bb6b}
h1,h2,h3{font-family:"Noto Serif CJK SC","Noto Serif SC",serif;color:#e0bb6b;font-weight:700}
.rune{color:#b3262f;text-shadow:0 0 6px #b3262f}
.button{display:inline-block;box-sizing:border-box;padding:0 22px;height:32px;line-height:30px;
border:1px solid #e0bb6b;background:linear-gradient(#9b2333,#5a0f1b);color:#f7e6be;
font-size:14px;letter-spacing:2px;text-decoration:none;cursor:pointer;font-family:inherit}
.button:hover{background:linear-gradient(#b32b3d,#6d1322)}
)css";

// The rule that sizes a page to the launcher's browser area exactly, on a line of its own.
std::string AreaSizeStyle() {
  // The numbers come from the skin layout, so the pages follow when the browser area changes size.
  // With overflow:hidden, content that sticks out is cut off instead of bringing up scrollbars.
  return "\nhtml,body{width:" + std::to_string(artwork::BROWSER_WIDTH) +
         "px;height:" + std::to_string(artwork::BROWSER_HEIGHT) + "px;overflow:hidden}";
}

// Pages reached from the login page stay inside its browser area (after AreaSizeStyle).
constexpr std::string_view AREA_STYLE = R"css(
body{position:relative}
.card{position:absolute;left:70px;top:70px;width:400px;padding:24px 20px 28px;
background:rgba(12,8,12,.82);border:1px solid rgba(216,180,106,.5);text-align:center;
box-shadow:0 0 18px rgba(0,0,0,.8),inset 0 0 24px rgba(120,20,30,.35)}
.card h2{margin:0 0 6px;font-size:20px;letter-spacing:4px}
.card p{margin:0 0 18px;color:#cbbd9c}
.back{position:absolute;left:0;right:0;bottom:14px;text-align:center;font-size:12px}
.back a{color:#bfae8a;text-decoration:none}
)css";

// Wraps the three parts without escaping any of them: `style` and `body` are finished CSS and
// HTML, and a `title` with request text must arrive escaped. `style` goes after BASE_STYLE
// because, between rules of equal specificity, the later one wins; in the reverse order a page
// could not override the base look.
std::string Document(std::string_view title, std::string_view style, std::string_view body) {
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"zh-CN\"><head><meta charset=\"utf-8\"><title>";
  page += title;
  page += "</title><style>";
  page += BASE_STYLE;
  page += style;
  page += "</style></head><body>";
  page += body;
  page += "</body></html>\n";
  return page;
}

// A page of the login area with a heading, a line of text, one action and a way back.
std::string AreaPage(std::string_view title, std::string_view text, std::string_view action) {
  // `action` is markup for a link or button, so it must not be escaped here. `title` and `text`
  // are inserted raw as well, which holds as long as callers pass constants. The " - Velkaran"
  // suffix goes into the document title only, not into the card's heading.
  std::string body = "<div class=\"card\"><h2>";
  body += title;
  body += "</h2><p>";
  body += text;
  body += "</p>";
  body += action;
  body += "</div><div class=\"back\"><a href=\"";
  body += LOGIN_PATH;
  body += "\">返回登录</a></div>";
  return Document(std::string(title) + " - Velkaran", AreaSizeStyle() + std::string(AREA_STYLE),
                  body);
}

}  // namespace

// Works byte by byte, which is sound for UTF-8 because the bytes of a multi-byte character are all
// 0x80 or above and never match one of the five cases. For example, <b> becomes &lt;b&gt;. Text
// must be escaped exactly once: a second pass would turn &lt; into &amp;lt; and the reader would
// see the reference itself.
std::string HtmlEscape(std::string_view text) {
  std::string escaped;
  // This is only the lower bound of the result's size; the string grows further when something is
  // replaced.
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&#39;";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

// The form posts back to LOGIN_PATH, the path of this page, with the fields "account" and
// "password"; those names are what the handler of the post receives. When the form is shown again,
// the account is filled in but the password field is always empty, since no password is passed in
// here.
std::string LoginPage(std::string_view account, std::string_view error) {
  constexpr std::string_view style = R"css(
body{position:relative}
.crest{position:absolute;left:22px;top:52px;width:262px;text-align:center}
.crest h1{margin:0;font-size:42px;line-height:1;letter-spacing:3px;
text-shadow:0 0 14px #b3262f,0 2px 0 #000}
.crest .name{margin:8px 0 0;font-size:18px;letter-spacing:12px;color:#cfa85c}
.crest .motto{margin:22px 0 0;color:#bfae8a;font-size:13px}
.crest .sigil{margin-top:14px;font-size:22px;letter-spacing:14px}
form{position:absolute;right:24px;top:22px;width:232px;padding:14px 20px 12px;
background:rgba(12,8,12,.84);border:1px solid rgba(216,180,106,.5);
box-shadow:0 0 18px rgba(0,0,0,.8),inset 0 0 24px rgba(120,20,30,.35)}
form h2{margin:0 0 4px;font-size:16px;letter-spacing:8px;text-align:center}
label{display:block;margin:6px 0 2px;font-size:12px;color:#bfae8a}
input{box-sizing:border-box;width:100%;height:28px;padding:0 8px;background:#1b1218;
border:1px solid #5b4630;color:#f3ead6;font-size:13px;font-family:inherit;outline:none}
input:focus{border-color:#e0bb6b;box-shadow:0 0 6px rgba(224,187,107,.6)}
form .button{width:100%;margin-top:12px;font-size:15px;letter-spacing:10px}
.error{margin:2px 0 0;padding:2px 8px;font-size:12px;color:#ffb3a6;
background:rgba(140,20,30,.4);border:1px solid #a3323c}
.hint{margin:8px 0 0;font-size:11px;color:#9d8f74;text-align:center}
.hint b{color:#e0bb6b;font-weight:400}
footer{position:absolute;left:0;right:0;bottom:0;height:26px;line-height:26px;text-align:center;
font-size:11px;background:rgba(0,0,0,.6);border-top:1px solid rgba(216,180,106,.25)}
footer a{margin:0 10px;color:#bfae8a;text-decoration:none}
footer a:hover{color:#e0bb6b}
)css";
  std::string body = R"html(<div class="crest"><h1>Velkaran</h1><p class="name">维尔卡兰</p>
<p class="motto">永夜将临，唯持剑者得见黎明。</p><div class="sigil rune">✠ ✦ ✠</div></div>
<form method="post" action=")html";
  body += LOGIN_PATH;
  body += R"html(" autocomplete="off"><h2>账号登录</h2>)html";
  // Without an error the paragraph is left out entirely, so its red box takes no room and an
  // element with the id "error" exists only after a failure.
  if (!error.empty()) {
    body += "<p class=\"error\" id=\"error\">";
    body += HtmlEscape(error);
    body += "</p>";
  }
  body +=
      R"html(<label for="account">账号</label><input id="account" name="account" autofocus value=")html";
  // The value sits inside a double-quoted attribute, so the quote has to be escaped too: an
  // account of a"b is written as a&quot;b, where a bare quote would end the attribute early.
  body += HtmlEscape(account);
  body += R"html(">
<label for="password">密码</label><input id="password" name="password" type="password">
<button class="button" type="submit">登录</button>
<p class="hint">演示账号 <b>demo</b>　密码 <b>velk2026</b></p></form>
<footer>)html";
  // The footer shows these links in this order. Both columns are constants free of HTML special
  // characters, which is why the loop below appends them without escaping.
  const std::pair<std::string_view, std::string_view> links[] = {
      {DOWNLOAD_PAGE_PATH, "补丁下载"},
      {POPUP_PAGE_PATH, "新窗口"},
      {DEAD_LINK_PAGE_PATH, "失效链接"},
      {CLOSE_PAGE_PATH, "关闭窗口"},
  };
  for (const auto& [path, text] : links) {
    body += "<a href=\"";
    body += path;
    body += "\">";
    body += text;
    body += "</a>";
  }
  // The script looks the field up by its id and focuses it after loading, in addition to the
  // autofocus attribute. Renaming the id would break both this lookup and the label's "for".
  body += R"html(</footer>
<script>window.addEventListener("load",function(){document.getElementById("account").focus();});</script>)html";
  return Document("Velkaran 登录", AreaSizeStyle() + std::string(style), body);
}

// Fills whatever window it is opened in, using percentages instead of the fixed browser area. The
// progress bar measures nothing: a CSS animation moves it between 12% and 96% and back without
// end, and the page neither loads nor redirects to anything afterwards.
std::string GamePage(std::string_view account) {
  constexpr std::string_view style = R"css(
html,body{height:100%;overflow:hidden}
.stage{position:absolute;left:0;right:0;top:50%;transform:translateY(-50%);text-align:center}
.stage h1{margin:0;font-size:46px;letter-spacing:6px;text-shadow:0 0 16px #b3262f,0 2px 0 #000}
.stage .who{margin:10px 0 26px;color:#cbbd9c;font-size:15px}
.stage .who b{color:#e0bb6b}
.bar{width:360px;height:10px;margin:0 auto;border:1px solid #7a5f36;background:#140c10}
.bar div{height:100%;width:35%;background:linear-gradient(90deg,#5a0f1b,#d14a3a,#e0bb6b);
animation:fill 2.4s ease-in-out infinite alternate}
@keyframes fill{from{width:12%}to{width:96%}}
.tip{margin-top:14px;font-size:12px;color:#9d8f74}
)css";
  std::string body =
      R"html(<div class="stage"><h1>进入游戏…</h1><p class="who">欢迎归来，<b id="account">)html";
  body += HtmlEscape(account);
  body += R"html(</b></p><div class="bar"><div></div></div>
<p class="tip">正在唤醒沉睡的王座，请稍候</p></div>)html";
  return Document("Velkaran", style, body);
}

std::string HomePage() {
  constexpr std::string_view style = R"css(
header{padding:26px 40px 18px;border-bottom:1px solid rgba(216,180,106,.3);
background:rgba(0,0,0,.45)}
header h1{margin:0;font-size:34px;letter-spacing:4px;text-shadow:0 0 12px #b3262f}
header nav{margin-top:8px}
header nav a{margin-right:22px;color:#bfae8a;text-decoration:none}
main{padding:18px 40px}
.news{max-width:620px;padding:12px 18px;margin-bottom:12px;background:rgba(12,8,12,.8);
border-left:3px solid #9b2333}
.news h3{margin:0 0 4px;font-size:16px}
.news p{margin:0;color:#cbbd9c}
)css";
  std::string body = R"html(<header><h1>Velkaran 官方网站</h1><nav><a href=")html";
  body += HOME_PATH;
  // The payment link is spelled out here and not taken from PAYMENT_PATH, so it must be edited by
  // hand if that path changes. Inside the attribute &amp; stands for a plain ampersand, so the
  // browser requests /?payway=10&name=velk.
  body += R"html(">首页</a><a href="/?payway=10&amp;name=velk">充值中心</a><a href=")html";
  body += LOGIN_PATH;
  body += R"html(">登录</a></nav></header><main>
<div class="news"><h3>新赛季「血月之誓」开启</h3><p>深渊之门再度开启，全新团队副本与传说武器等待勇者。</p></div>
<div class="news"><h3>版本更新公告</h3><p>修复了若干已知问题，优化了暗影峡谷的战斗体验。</p></div>
<div class="news"><h3>客服与论坛</h3><p>遇到问题？前往论坛与其他冒险者交流，或联系客服。</p></div>
</main>)html";
  return Document("Velkaran 官方网站", style, body);
}

// Both arguments are shown as text only, escaped, and an empty one leaves its <dd> empty. They
// select nothing: the three amounts are the same for every payment method and are plain spans
// without a link or form.
std::string PaymentPage(std::string_view payway, std::string_view name) {
  constexpr std::string_view style = R"css(
.panel{width:460px;margin:40px auto;padding:22px 28px;background:rgba(12,8,12,.84);
border:1px solid rgba(216,180,106,.5);box-shadow:0 0 18px rgba(0,0,0,.8)}
.panel h1{margin:0 0 12px;font-size:26px;letter-spacing:6px;text-align:center}
dl{display:grid;grid-template-columns:90px 1fr;margin:0 0 16px;color:#cbbd9c}
dt{color:#bfae8a}dd{margin:0}
.amounts{display:grid;grid-template-columns:repeat(3,1fr);gap:10px}
.amounts span{padding:10px 0;text-align:center;border:1px solid #5b4630;background:#1b1218}
.amounts b{display:block;color:#e0bb6b;font-size:18px}
)css";
  std::string body =
      R"html(<div class="panel"><h1>充值中心</h1><dl><dt>支付方式</dt><dd id="payway">)html";
  body += HtmlEscape(payway);
  body += R"html(</dd><dt>游戏</dt><dd id="game">)html";
  body += HtmlEscape(name);
  body += R"html(</dd></dl><div class="amounts">
<span><b>60</b>血晶</span><span><b>300</b>血晶</span><span><b>980</b>血晶</span>
</div></div>)html";
  return Document("Velkaran 充值中心", style, body);
}

std::string DownloadPage() {
  std::string action = "<a class=\"button\" id=\"patch\" href=\"";
  // Gives /demo/files/velk-patch.bin, with no size in the query. The "1 MiB" in the text below is
  // written by hand and has to be kept in step with PATCH_SIZE.
  action += FILES_PREFIX;
  action += PATCH_NAME;
  action += "\">下载 ";
  action += PATCH_NAME;
  action += "</a>";
  return AreaPage("补丁下载", "最新补丁约 1 MiB，下载后会保存到文档文件夹。", action);
}

std::string PopupPage() {
  // Two kinds of quotes are nested here: the attribute uses double quotes and the script string
  // inside it single ones, giving window.open('/velk'). HOME_PATH must therefore contain neither
  // kind.
  std::string action =
      "<button class=\"button\" id=\"open\" type=\"button\" onclick=\"window.open('";
  action += HOME_PATH;
  action += "')\">打开官网</button>";
  return AreaPage("新窗口", "这个按钮会在新窗口中打开游戏官网。", action);
}

std::string DeadLinkPage() {
  std::string action = "<a class=\"button\" id=\"dead\" href=\"";
  // This address is absolute, unlike the paths on the other pages, so the link leaves this server
  // and its port.
  action += DEAD_ADDRESS;
  action += "\">访问失效地址</a>";
  return AreaPage("失效链接", "这个链接指向一个无人应答的地址。", action);
}

std::string ClosePage() {
  return AreaPage("关闭窗口", "这个按钮会请求浏览器关闭当前窗口。",
                  "<button class=\"button\" id=\"close\" type=\"button\" "
                  "onclick=\"window.close()\">关闭窗口</button>");
}

// Takes plain text, not markup. The title is used in two places, and each time the original is
// escaped afresh, because Document adds it to the head unchanged. The page has no fixed area size,
// so it can appear in a window of any size.
std::string ErrorPage(std::string_view title, std::string_view text) {
  constexpr std::string_view style =
      ".error{width:400px;margin:60px auto;text-align:center}.error h1{font-size:26px}";
  std::string body = "<div class=\"error\"><h1>";
  body += HtmlEscape(title);
  body += "</h1><p>";
  body += HtmlEscape(text);
  body += "</p></div>";
  return Document(HtmlEscape(title), style, body);
}

}  // namespace demo
