/*
 * Builds the benchmark's pages as complete HTML strings, with style and script inline, so no page
 * asks for a separate stylesheet or script file. LoginPage joins the size rule, the fixed style,
 * the card and whatever Script returns for the variant. The look of the card is thus common to the
 * variants, and they differ only in what is added at the end of the body.
 */
#include "bench/driver/pages.h"

#include <string>

#include "artwork/skin_layout.h"

namespace bench {
namespace {

// The rule that sizes the page to the launcher's browser area exactly, on a line of its own.
std::string AreaSizeStyle() {
  return "\nhtml,body{margin:0;padding:0;width:" + std::to_string(artwork::BROWSER_WIDTH) +
         "px;height:" + std::to_string(artwork::BROWSER_HEIGHT) + "px;overflow:hidden}";
}

// The rest of the page's style, after AreaSizeStyle.
constexpr const char* STYLE = R"css(
body{background:radial-gradient(ellipse at 30% 25%,#4a1324 0%,#1a0a12 50%,#070509 100%);
color:#e9dfc7;font:13px/1.5 "Noto Sans CJK SC",sans-serif;position:relative}
h2{margin:0 0 10px;font-size:20px;letter-spacing:4px;color:#e0bb6b}
.card{position:absolute;left:90px;top:40px;width:360px;padding:20px 20px 24px;
background:rgba(12,8,12,.82);border:1px solid rgba(216,180,106,.5);text-align:center;
box-shadow:0 0 18px rgba(0,0,0,.8)}
label{display:block;text-align:left;margin:8px 0 2px;color:#cbbd9c}
input{box-sizing:border-box;width:100%;height:28px;background:#1b1116;color:#f7e6be;
border:1px solid #6d5a3a}
button{margin-top:16px;height:32px;padding:0 22px;border:1px solid #e0bb6b;
background:linear-gradient(#9b2333,#5a0f1b);color:#f7e6be;font-size:14px;letter-spacing:2px}
.foot{position:absolute;left:0;right:0;bottom:12px;text-align:center;font-size:12px;color:#bfae8a}
)css";

// Returns the markup that goes after the card. The navigating variants start from the load event,
// so their delays count from the finished page and not from the start of the request.
std::string Script(LoginVariant variant) {
  switch (variant) {
    case LoginVariant::Plain:
    // Held has the same page as Plain; the difference lies in when the server answers.
    case LoginVariant::Held:
      return "";
    // The scores are sines, from -1 to 1, so a bar is 30*(1+score) high, 0 to 60, and 40 bars 4
    // pixels apart fill the 160 by 60 canvas. The visit count survives the page change in local
    // storage and also goes into the next address, so each round has a new query and new titles.
    case LoginVariant::Long:
      // A little of what a publisher's page does: news items built from data, a chart on a
      // canvas, a visit count in local storage, a clock; then the next page.
      return std::string(
                 "<canvas id=\"chart\" width=\"160\" height=\"60\" "
                 "style=\"position:absolute;right:8px;top:8px\"></canvas>"
                 "<ul id=\"news\" style=\"position:absolute;left:8px;top:8px;margin:0;"
                 "padding:0;list-style:none;font-size:9px;color:#8a7a5a;height:30px;"
                 "overflow:hidden\"></ul><div id=\"clock\" style=\"position:absolute;"
                 "left:8px;bottom:8px;font-size:10px\"></div><script>"
                 "const visit=Number(localStorage.getItem('visits')||0)+1;"
                 "localStorage.setItem('visits',String(visit));"
                 "const items=[];for(let i=0;i<400;i++)items.push({id:i,title:'公告 '+visit+'-'+i,"
                 "score:Math.sin(i*visit)});"
                 "const data=JSON.parse(JSON.stringify(items));const news=document.getElementById("
                 "'news');for(const item of data){const li=document.createElement('li');"
                 "li.textContent=item.title+' '+item.score.toFixed(3);news.appendChild(li);}"
                 "const c=document.getElementById('chart').getContext('2d');c.fillStyle="
                 "'#e0bb6b';for(let i=0;i<40;i++)c.fillRect(i*4,60-30*(1+data[i].score),3,"
                 "30*(1+data[i].score));"
                 "setInterval(()=>{document.getElementById('clock').textContent=new Date()."
                 "toISOString()+' #'+visit;},500);"
                 "addEventListener('load',()=>setTimeout(()=>{location.href='") +
             LOGIN_PATH + "?visit='+visit;},5000));</script>";
    case LoginVariant::HandOff:
      return std::string("<script>addEventListener('load',()=>setTimeout(()=>{location.href='") +
             GAME_PATH + "';},500));</script>";
    // The no-store option makes the fetch go to the server instead of being answered from the
    // cache. The download starts once the response arrives, whatever its status; if the connection
    // fails, the promise rejects and the page stays where it is.
    case LoginVariant::Download:
      return std::string("<script>addEventListener('load',()=>{fetch('") + WAIT_PATH +
             "',{cache:'no-store'}).then(()=>{location.href='" + DOWNLOAD_PATH +
             "';});});</script>";
  }
  // Reached only by a value outside the enumerators, which then gets no script.
  return "";
}

}  // namespace

std::string LoginPage(LoginVariant variant) {
  // The charset is declared ahead of the title because the text of the page holds Chinese
  // characters in UTF-8.
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\" translate=\"no\"><head><meta charset=\"utf-8\">"
      "<meta name=\"google\" content=\"notranslate\"><title>登录 - Velkaran</title><style>";
  page += AreaSizeStyle();
  // This adds a second body rule to the one from AreaSizeStyle, and the two combine. Its
  // position:relative makes the body the frame for the absolutely placed card, footer and chart.
  page += STYLE;
  page +=
      "</style></head><body><div class=\"card\"><h2>账号登录</h2>"
      "<label>账号</label><input name=\"account\"><label>密码</label>"
      "<input name=\"password\" type=\"password\"><button>进入游戏</button></div>"
      "<div class=\"foot\">Velkaran · 忘记密码 · 注册账号</div>";
  // The script comes after the elements it looks up, so getElementById finds them while the body
  // is still being parsed.
  page += Script(variant);
  page += "</body></html>\n";
  return page;
}

std::string GamePage() {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Velkaran</title></head>"
         "<body style=\"margin:0;background:#102030;color:#e0bb6b\"><h2>游戏</h2></body></html>\n";
}

}  // namespace bench
