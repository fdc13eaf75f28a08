// Speech synthesis with the stand-ins in flite's place: a page lists the voices and speaks, its
// utterance's events reach its script, and the real flite libraries are loaded only then, only in
// the page's web process: the launcher's own process and the network process never load them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/gui/launcher_session.h"
#include "tests/gui/running_processes.h"
#include "tests/support/scripted_server.h"

namespace gui {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The flite libraries the process maps, by path, as /proc/<pid>/maps names them.
std::set<std::string> MappedFlite(pid_t pid) {
  std::set<std::string> found;
  std::istringstream maps(ReadWhole("/proc/" + std::to_string(pid) + "/maps"));
  std::string line;
  while (std::getline(maps, line)) {
    const auto slash = line.find('/');
    if (slash == std::string::npos) continue;
    const std::string path = line.substr(slash);
    if (fs::path(path).filename().string().rfind("libflite", 0) == 0) found.insert(path);
  }
  return found;
}

// Those of `mapped` that are not below `folder`: the real libraries.
std::vector<std::string> Outside(const std::set<std::string>& mapped, const std::string& folder) {
  std::vector<std::string> outside;
  for (const std::string& path : mapped) {
    if (path.rfind(folder + "/", 0) != 0) outside.push_back(path);
  }
  return outside;
}

std::string Joined(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) text += path + " ";
  return text;
}

// A page that touches speech synthesis only when clicked: it then waits for the voices, speaks a
// short utterance in the first, and reports each of the utterance's events to the server.
std::string SpeakingPage() {
  return ColouredPage("#3a5a7a",
                      "<script>"
                      "function report(what){fetch('/spoken?'+what)}"
                      "var started=false;"
                      "function speakOnce(){"
                      " var voices=speechSynthesis.getVoices();"
                      " if(!voices.length||started)return;"
                      " started=true;"
                      " var u=new SpeechSynthesisUtterance('ok');"
                      " u.voice=voices[0];"
                      " u.onstart=function(){report('event=start&voices='+voices.length)};"
                      " u.onend=function(){report('event=end&voices='+voices.length)};"
                      " u.onerror=function(e){report('event=error&error='+e.error)};"
                      " speechSynthesis.speak(u)}"
                      "document.body.onclick=function(){"
                      " speechSynthesis.onvoiceschanged=speakOnce;speakOnce()};"
                      "</script>");
}

class SpeechTest : public LauncherSessionTest {};

// With every stand-in in place, the real libraries wait for the page to speak. With one of them
// damaged none is used, since a real voice library bound to a stand-in of flite's own library
// would find nothing of flite in it: every process loads the real libraries from the start, as
// without stand-ins, and the page speaks all the same.
TEST_F(SpeechTest, APageSpeaksAndOnlyItsWebProcessLoadsTheRealLibrariesWhenItDoes) {
  const std::string standIns = fs::path(VELK_WEB_PROCESS_EXTENSION_PATH).parent_path() / "speech";
  if (!fs::is_directory(standIns)) GTEST_SKIP() << "this build has no speech stand-ins";
  struct Case {
    const char* what;
    bool damaged;
  };
  for (const Case& c : {Case{"in place", false}, Case{"one cut short", true}}) {
    SCOPED_TRACE(c.what);
    test_support::ScriptedServer pages;
    pages.SetPage(LOGIN_PATH, SpeakingPage());
    pages.SetPage("/spoken", "");
    Deployment deployment;
    if (c.damaged) {
      deployment.prepare = [](const std::string& folder) {
        fs::resize_file(folder + "/web-process/speech/libflite_cmu_us_kal.so.1", 200);
      };
    }
    Start(pages.HostPort(), deployment);
    ASSERT_TRUE(WaitForAreaColour(0x3a, 0x5a, 0x7a)) << "stderr: " << launcher->ReadStderr();

    const std::vector<pid_t> webProcesses = ProcessesOf(*launcher, "WebKitWebProcess");
    const std::vector<pid_t> networkProcesses = ProcessesOf(*launcher, "WebKitNetworkProcess");
    ASSERT_EQ(webProcesses.size(), 1u);
    ASSERT_EQ(networkProcesses.size(), 1u);
    const std::string folder = fs::canonical(launcher->folder()).string();
    struct Process {
      const char* what;
      pid_t pid;
    };
    const Process processes[] = {{"the launcher's process", launcher->pid()},
                                 {"the web process", webProcesses[0]},
                                 {"the network process", networkProcesses[0]}};
    // Every process holds WebKit, and so flite's names; before the page speaks, the stand-ins
    // hold them all.
    for (const Process& process : processes) {
      SCOPED_TRACE(process.what);
      const std::vector<std::string> real = Outside(MappedFlite(process.pid), folder);
      if (c.damaged) {
        EXPECT_FALSE(real.empty());
      } else {
        EXPECT_FALSE(MappedFlite(process.pid).empty());
        EXPECT_EQ(Joined(real), "");
      }
    }

    x11.Click(ScreenX(AREA_WIDTH / 2), ScreenY(AREA_HEIGHT / 2));
    std::vector<std::string> events;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      events.clear();
      for (const auto& request : pages.RequestsFor("/spoken")) events.push_back(request.target);
      if (std::any_of(events.begin(), events.end(), [](const std::string& target) {
            return target.find("event=end") != std::string::npos ||
                   target.find("event=error") != std::string::npos;
          })) {
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    // The voices were listed (WebKit registers flite's four), and the utterance started and
    // ended.
    for (const char* event : {"start", "end"}) {
      const std::string prefix = std::string("/spoken?event=") + event + "&voices=";
      EXPECT_TRUE(std::any_of(events.begin(), events.end(),
                              [&](const std::string& target) {
                                return target.rfind(prefix, 0) == 0 &&
                                       target.size() > prefix.size() &&
                                       target.substr(prefix.size()) != "0";
                              }))
          << event << ": " << Joined(events) << "stderr: " << launcher->ReadStderr();
    }

    // The page's web process has loaded the real libraries; the others still have not.
    const std::vector<std::string> real = Outside(MappedFlite(webProcesses[0]), folder);
    EXPECT_NE(std::find_if(real.begin(), real.end(),
                           [](const std::string& path) {
                             return fs::path(path).filename().string().rfind("libflite.so", 0) == 0;
                           }),
              real.end())
        << Joined(real);
    if (!c.damaged) {
      EXPECT_EQ(Joined(Outside(MappedFlite(launcher->pid()), folder)), "");
      EXPECT_EQ(Joined(Outside(MappedFlite(networkProcesses[0]), folder)), "");
    } else {
      EXPECT_NE(launcher->ReadStderr().find("speech synthesis stand-ins"), std::string::npos)
          << launcher->ReadStderr();
    }
    EXPECT_TRUE(launcher->IsRunning());
    launcher.reset();
    EXPECT_TRUE(x11.WaitForNoWindow("VELK", 5s));
  }
}

}  // namespace
}  // namespace gui
