// Runs every benchmark of the launcher against its references on the X server of $DISPLAY and
// prints one table. Each run starts the programs one after the other (A B A B ...), so the
// figures of one run were taken under the same load; every program is measured from outside,
// through the X server, /proc, the benchmark server's request times and the files it leaves.
// The number of runs is VELK_BENCH_RUNS (default 5), after one warm-up run that is not counted.
// VELK_BENCH_ONLY=startup, handoff or download runs one group alone. VELK_BENCH_LAUNCHER_ENV
// ("NAME=value NAME=value") adds environment entries for the launcher alone, to try a setting
// against the references before changing the code; VELK_BENCH_LAUNCHER_PATH measures another
// build of the launcher (with the engine module beside it, when it has one); VELK_BENCH_KEEP=1
// keeps the work folder with every program's output.
// Usage: velk-bench [SCREENSHOT_FOLDER]

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <thread>

#include "bench/driver/bench_server.h"
#include "bench/driver/clock.h"
#include "bench/driver/figures.h"
#include "bench/driver/process_tree.h"
#include "bench/driver/screen_watch.h"
#include "bench/driver/subject.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

constexpr const char* ARTWORK[] = {"bg.png",        "close.png",    "mini.png",
                                   "btcharge.png",  "btweb.png",    "btbbs.png",
                                   "btservice.png", "btnormal.png", "btpress.png"};
// The browser area in skin coordinates.
constexpr Rect BROWSER_AREA = {403, 210, 580, 350};
// How long nothing may change on screen before a program counts as settled.
constexpr int QUIET_MS = 1500;
// How long a program has to show everything.
constexpr std::int64_t SHOW_DEADLINE_NS = 20'000'000'000;
constexpr int IDLE_SECONDS = 10;

// Figure names, shared by the runs and the table.
constexpr const char* SKIN = "Skin visible after exec (ms)";
constexpr const char* PAGE = "Login page painted after exec (ms)";
constexpr const char* PSS = "Total PSS, login page shown (MiB)";
constexpr const char* IDLE = "CPU while idle 10 s, login page shown (%)";
constexpr const char* HANDOFF_EXEC = "Hand-off: game page request → game client exec (ms)";
constexpr const char* HANDOFF_EXIT = "Hand-off: game page request → launcher exit (ms)";
constexpr const char* THROUGHPUT = "1 GiB download into Documents (MiB/s)";
constexpr const char* RSS_GROWTH = "Launcher peak RSS growth during the download (MiB)";

constexpr const char* LAUNCHER = "launcher";
constexpr const char* BARE_GTK = "bare shaped GTK window";
constexpr const char* BARE_WEBKIT = "bare WebKitGTK window";
constexpr const char* CHROMIUM = "chromium --app";
constexpr const char* CURL = "curl";
constexpr const char* ENGINE_OWN = "WebKit's own download path";

std::string FindInPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string rest = path != nullptr ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string folder = rest.substr(0, colon);
    rest = colon == std::string::npos ? "" : rest.substr(colon + 1);
    const std::string candidate = folder + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The width and height that a PNG file's header gives.
std::pair<int, int> PngSize(const std::string& path) {
  unsigned char header[24] = {};
  std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(header), sizeof header);
  auto word = [&](int at) {
    return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
  };
  return {word(16), word(20)};
}

// Waits until `name` in `folder` is closed after writing or moved into place with `size`
// bytes, and returns the time it was seen so, or nothing at `deadlineNs`.
std::optional<std::int64_t> WaitForFile(int inotify, const std::string& folder,
                                        const std::string& name, std::uint64_t size,
                                        std::int64_t deadlineNs) {
  const std::string path = folder + "/" + name;
  alignas(inotify_event) char buffer[8192];
  while (NowNs() < deadlineNs) {
    pollfd ready{inotify, POLLIN, 0};
    if (poll(&ready, 1, 200) != 1) continue;
    const ssize_t length = read(inotify, buffer, sizeof buffer);
    const std::int64_t seen = NowNs();
    bool ours = false;
    for (ssize_t at = 0; at < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && name == event->name) ours = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
    struct stat info {};
    if (ours && stat(path.c_str(), &info) == 0 &&
        static_cast<std::uint64_t>(info.st_size) == size) {
      return seen;
    }
  }
  return std::nullopt;
}

// True when the file holds the download's blocks in order: every block's index, and the whole
// of the first and the last block.
bool DownloadIntact(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return false;
  std::vector<unsigned char> expected(DOWNLOAD_BLOCK), read(DOWNLOAD_BLOCK);
  bool intact = true;
  const std::uint64_t blocks = DOWNLOAD_SIZE / DOWNLOAD_BLOCK;
  for (std::uint64_t index = 0; intact && index < blocks; ++index) {
    const off_t offset = static_cast<off_t>(index * DOWNLOAD_BLOCK);
    if (index == 0 || index == blocks - 1) {
      FillDownloadBlock(index, expected.data());
      intact = pread(file, read.data(), read.size(), offset) == static_cast<ssize_t>(read.size()) &&
               read == expected;
    } else {
      std::uint64_t stored = ~index;
      intact = pread(file, &stored, sizeof stored, offset) == sizeof stored && stored == index;
    }
  }
  close(file);
  return intact;
}

class Bench {
 public:
  explicit Bench(std::string shots) : shots_(std::move(shots)) {
    char folder[] = "/tmp/velk-bench.XXXXXX";
    if (mkdtemp(folder) == nullptr) {
      std::perror("velk-bench: mkdtemp");
      std::exit(1);
    }
    work_ = folder;
    const char* home = std::getenv("HOME");
    documents_ = std::string(home != nullptr ? home : work_) + "/Documents";
    fs::create_directories(documents_);
    if (!shots_.empty()) fs::create_directories(shots_);
    chromium_ = FindInPath("chromium");
    curl_ = FindInPath("curl");
    MakeDeployment();

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      std::fprintf(stderr, "velk-bench: no X display; run under scripts/xvfb-session.sh\n");
      std::exit(1);
    }
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    const auto [width, height] = PngSize(std::string(VELK_ARTWORK_DIR) + "/bg.png");
    skin_ = Rect{(screenWidth - width) >> 1, (screenHeight - height) >> 1, width, height};
    area_ = Rect{skin_.x + BROWSER_AREA.x, skin_.y + BROWSER_AREA.y, BROWSER_AREA.width,
                 BROWSER_AREA.height};

    launcherWatch_ = std::make_unique<ScreenWatch>(skin_);
    launcherSkin_ = launcherWatch_->AddRegion(skin_, area_);
    launcherPage_ = launcherWatch_->AddRegion(area_);
    skinWatch_ = std::make_unique<ScreenWatch>(skin_);
    skinWatch_->AddRegion(skin_, area_);
    pageWatch_ = std::make_unique<ScreenWatch>(area_);
    pageWatch_->AddRegion(area_);
  }

  ~Bench() {
    if (std::getenv("VELK_BENCH_KEEP") != nullptr) {
      std::fprintf(stderr, "velk-bench: the work folder %s is kept\n", work_.c_str());
    } else {
      fs::remove_all(work_);
    }
  }

  void Run(int runs) {
    std::printf("Machine: %u cores, load average %s before the runs\n",
                std::thread::hardware_concurrency(), LoadAverage().c_str());
    if (chromium_.empty()) std::printf("chromium is not installed; its figures are left out\n");
    std::fflush(stdout);
    const char* only = std::getenv("VELK_BENCH_ONLY");
    auto wanted = [only](const char* group) {
      return only == nullptr || group == std::string(only);
    };
    for (int run = -1; run < runs; ++run) {
      const bool counted = run >= 0;
      std::fprintf(stderr, "velk-bench: %s\n",
                   counted ? ("run " + std::to_string(run + 1)).c_str() : "warm-up run");
      if (wanted("startup")) {
        ShowLauncher(run, counted && run == runs - 1);
        ShowBareGtk(run);
        ShowPage(BARE_WEBKIT, BareWebKit(server_.Url(LOGIN_PATH)), run);
        if (!chromium_.empty()) ShowPage(CHROMIUM, Chromium(), run);
      }
      if (wanted("handoff")) HandOff(run);
      if (wanted("download")) {
        Download(LAUNCHER, run);
        Download(CURL, run);
        Download(ENGINE_OWN, run);
      }
      if (!counted) figures_ = Figures();
    }
    std::printf("Load average after the runs: %s\n\n", LoadAverage().c_str());
    PrintTable();
  }

 private:
  void MakeDeployment() {
    deploy_ = work_ + "/deployment";
    fs::create_directories(deploy_ + "/game");
    const char* launcher = std::getenv("VELK_BENCH_LAUNCHER_PATH");
    const fs::path launcherPath = launcher != nullptr ? launcher : VELK_LAUNCHER_PATH;
    fs::copy_file(launcherPath, deploy_ + "/velk-launcher");
    // The launcher loads its engine module from its own folder; a build without one links the
    // engine itself.
    const fs::path module = launcherPath.parent_path() / VELK_ENGINE_MODULE_FILE;
    if (fs::exists(module)) fs::copy_file(module, deploy_ + "/" + VELK_ENGINE_MODULE_FILE);
    // And the web processes' extension from the folder beside it, when the build has one.
    const fs::path extensions = launcherPath.parent_path() / "web-process";
    if (fs::exists(extensions)) fs::copy(extensions, deploy_ + "/web-process");
    fs::copy_file(VELK_GAME_STUB_PATH, deploy_ + "/game/cefsimple");
    for (const char* name : ARTWORK) {
      fs::copy_file(std::string(VELK_ARTWORK_DIR) + "/" + name, deploy_ + "/" + name);
    }
    const std::string host = server_.host();
    std::ofstream(deploy_ + "/deployment.ini") << "[hosts]\nhome=" << host << "\npayment=" << host
                                               << "\nlogin=" << host << "\ngame=" << host << "\n";
  }

  Launch Launcher() const {
    Launch launch{{deploy_ + "/velk-launcher"}, deploy_, work_ + "/launcher", {}};
    if (const char* extra = std::getenv("VELK_BENCH_LAUNCHER_ENV")) {
      std::istringstream entries(extra);
      std::string entry;
      while (entries >> entry) launch.environment.push_back(entry);
    }
    return launch;
  }

  Launch BareWebKit(const std::string& url, const std::string& downloadTo = "") const {
    Launch launch{{VELK_BARE_WEBKIT_PATH, std::to_string(area_.x), std::to_string(area_.y),
                   std::to_string(area_.width), std::to_string(area_.height), url},
                  work_,
                  work_ + "/bare-webkit",
                  {}};
    if (!downloadTo.empty()) launch.argv.push_back("--download-to=" + downloadTo);
    return launch;
  }

  Launch Chromium() const {
    Launch launch{
        {chromium_, "--app=" + server_.Url(LOGIN_PATH),
         "--window-position=" + std::to_string(area_.x) + "," + std::to_string(area_.y),
         "--window-size=" + std::to_string(area_.width) + "," + std::to_string(area_.height),
         "--user-data-dir=" + work_ + "/chromium-profile", "--no-first-run",
         "--no-default-browser-check", "--password-store=basic",
         // Nothing leaves the machine: no update checks, sync, reports or pings.
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--disable-breakpad", "--no-pings",
         // No translation offer and no warning bar over the page.
         "--disable-features=Translate", "--test-type"},
        work_,
        work_ + "/chromium",
        {}};
    // Its sandbox refuses to run as root.
    if (geteuid() == 0) launch.argv.push_back("--no-sandbox");
    return launch;
  }

  void Shot(ScreenWatch& watch, const std::string& name, bool wanted) {
    if (wanted && !shots_.empty()) watch.SaveLastFrame(shots_ + "/" + name + ".png");
  }

  // Measures the memory and idle CPU of a program that shows the login page.
  void MeasureShown(const char* subject, const Subject& program, int run) {
    figures_.Add(PSS, subject, run, TotalPssMiB(ProcessTree(program.pid())));
    const std::int64_t before = TotalCpuNs(ProcessTree(program.pid()));
    const std::int64_t from = NowNs();
    std::this_thread::sleep_for(std::chrono::seconds(IDLE_SECONDS));
    const std::int64_t used = TotalCpuNs(ProcessTree(program.pid())) - before;
    figures_.Add(IDLE, subject, run, 100.0 * static_cast<double>(used) / (NowNs() - from));
  }

  void ShowLauncher(int run, bool lastRun) {
    server_.SetLoginVariant(LoginVariant::Plain);
    launcherWatch_->Begin();
    Subject launcher(Launcher());
    launcherWatch_->RecordUntilQuiet(launcher.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
    if (auto at = launcherWatch_->PaintedAt(launcherSkin_)) {
      figures_.Add(SKIN, LAUNCHER, run, Ms(*at - launcher.startedNs()));
    }
    if (auto at = launcherWatch_->PaintedAt(launcherPage_)) {
      figures_.Add(PAGE, LAUNCHER, run, Ms(*at - launcher.startedNs()));
    }
    Shot(*launcherWatch_, "launcher", lastRun);
    MeasureShown(LAUNCHER, launcher, run);
  }

  void ShowBareGtk(int run) {
    skinWatch_->Begin();
    Subject window(
        Launch{{VELK_BARE_GTK_PATH, deploy_ + "/bg.png"}, work_, work_ + "/bare-gtk", {}});
    skinWatch_->RecordUntilQuiet(window.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
    if (auto at = skinWatch_->PaintedAt(0)) {
      figures_.Add(SKIN, BARE_GTK, run, Ms(*at - window.startedNs()));
    }
    Shot(*skinWatch_, "bare-gtk", run == 0);
  }

  void ShowPage(const char* subject, const Launch& launch, int run) {
    server_.SetLoginVariant(LoginVariant::Plain);
    pageWatch_->Begin();
    Subject program(launch);
    pageWatch_->RecordUntilQuiet(program.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
    if (auto at = pageWatch_->PaintedAt(0)) {
      figures_.Add(PAGE, subject, run, Ms(*at - program.startedNs()));
    }
    Shot(*pageWatch_, subject == std::string(CHROMIUM) ? "chromium" : "bare-webkit", run == 0);
    MeasureShown(subject, program, run);
  }

  void HandOff(int run) {
    server_.SetLoginVariant(LoginVariant::HandOff);
    const std::string stamp = deploy_ + "/game-exec.ns";
    fs::remove(stamp);
    const std::size_t mark = server_.Mark();
    Subject launcher(Launcher());
    const std::optional<std::int64_t> request = server_.WaitForRequest(GAME_PATH, mark, 20000);
    const std::optional<std::int64_t> exited = launcher.WaitForExit(20000);
    std::optional<std::int64_t> exec;
    for (int wait = 0; wait < 50 && !exec; ++wait) {
      long long ns = 0;
      if (std::ifstream(stamp) >> ns) {
        exec = ns;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    if (!request || !exited || !exec) {
      std::fprintf(stderr,
                   "velk-bench: the hand-off did not complete (request %d, exit %d, "
                   "game client %d)\n",
                   request.has_value(), exited.has_value(), exec.has_value());
      return;
    }
    figures_.Add(HANDOFF_EXEC, LAUNCHER, run, Ms(*exec - *request));
    figures_.Add(HANDOFF_EXIT, LAUNCHER, run, Ms(*exited - *request));
  }

  void Download(const char* subject, int run) {
    const bool isCurl = subject == std::string(CURL);
    if (isCurl && curl_.empty()) return;
    const std::string target = documents_ + "/" + DOWNLOAD_NAME;
    for (const auto& entry : fs::directory_iterator(documents_)) fs::remove_all(entry.path());
    const int inotify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(inotify, documents_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    server_.SetLoginVariant(LoginVariant::Download);
    server_.HoldWaits();
    const std::size_t mark = server_.Mark();
    std::unique_ptr<Subject> program;
    if (isCurl) {
      program = std::make_unique<Subject>(Launch{
          {curl_, "-s", "-o", target, server_.Url(DOWNLOAD_PATH)}, work_, work_ + "/curl", {}});
    } else {
      program = std::make_unique<Subject>(subject == std::string(LAUNCHER)
                                              ? Launcher()
                                              : BareWebKit(server_.Url(LOGIN_PATH), target));
      // The page asks for the driver's word once it has loaded; the baseline is taken then.
      if (!server_.WaitForRequest(WAIT_PATH, mark, 20000)) {
        std::fprintf(stderr, "velk-bench: %s never showed the download page\n", subject);
        close(inotify);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    const std::int64_t baseline = ResidentKiB(program->pid());
    ResetPeakResident(program->pid());
    server_.ReleaseWaits();
    const std::optional<std::int64_t> request = server_.WaitForRequest(DOWNLOAD_PATH, mark, 20000);
    const std::optional<std::int64_t> done =
        request ? WaitForFile(inotify, documents_, DOWNLOAD_NAME, DOWNLOAD_SIZE,
                              *request + 180'000'000'000)
                : std::nullopt;
    const std::int64_t peak = PeakResidentKiB(program->pid());
    close(inotify);
    program.reset();
    if (!done || !DownloadIntact(target)) {
      std::fprintf(stderr, "velk-bench: the download through %s did not arrive whole\n", subject);
      return;
    }
    const double seconds = static_cast<double>(*done - *request) / 1e9;
    figures_.Add(THROUGHPUT, subject, run, static_cast<double>(DOWNLOAD_SIZE >> 20) / seconds);
    if (subject == std::string(LAUNCHER)) {
      figures_.Add(RSS_GROWTH, LAUNCHER, run, static_cast<double>(peak - baseline) / 1024.0);
    }
  }

  void PrintTable() {
    auto atMost = [](double limit) { return [limit](double value) { return value <= limit; }; };
    auto atLeast = [](double limit) { return [limit](double value) { return value >= limit; }; };
    const std::vector<FigureRow> rows = {
        {SKIN, LAUNCHER, {BARE_GTK}, "≤ 1.5× bare GTK", atMost(1.5)},
        {PAGE, LAUNCHER, {CHROMIUM, BARE_WEBKIT}, "≤ 0.9× chromium", atMost(0.9)},
        {PSS, LAUNCHER, {CHROMIUM, BARE_WEBKIT}, "≤ 0.6× chromium", atMost(0.6)},
        {IDLE, LAUNCHER, {CHROMIUM, BARE_WEBKIT}, "< 1 % (own value)", atMost(1), true},
        {HANDOFF_EXEC, LAUNCHER, {}, "< 20 ms", atMost(20)},
        {HANDOFF_EXIT, LAUNCHER, {}, "", {}},
        {THROUGHPUT, LAUNCHER, {CURL, ENGINE_OWN}, "≥ 0.8× curl", atLeast(0.8)},
        {RSS_GROWTH, LAUNCHER, {}, "< 64 MiB", atMost(64)},
    };
    figures_.Print(std::cout, rows);
  }

  std::string shots_;
  std::string work_;
  std::string deploy_;
  std::string documents_;
  std::string chromium_;
  std::string curl_;
  BenchServer server_;
  Rect skin_;
  Rect area_;
  std::unique_ptr<ScreenWatch> launcherWatch_;
  int launcherSkin_ = 0;
  int launcherPage_ = 0;
  std::unique_ptr<ScreenWatch> skinWatch_;
  std::unique_ptr<ScreenWatch> pageWatch_;
  Figures figures_;
};

}  // namespace
}  // namespace bench

int main(int argc, char** argv) {
  const char* runs = std::getenv("VELK_BENCH_RUNS");
  const int count = runs != nullptr && std::atoi(runs) > 0 ? std::atoi(runs) : 5;
  bench::Bench bench(argc > 1 ? argv[1] : "");
  bench.Run(count);
  return 0;
}
