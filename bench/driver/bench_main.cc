// Runs every benchmark of the launcher against its references on the X server of $DISPLAY and
// prints one table. Each run starts the programs one after the other (A B A B ...), so the
// figures of one run were taken under the same load; every program is measured from outside,
// through the X server, /proc, the benchmark server's request times and the files it leaves.
// The number of runs is VELK_BENCH_RUNS (default 5), after one warm-up run that is not counted.
// VELK_BENCH_ONLY=startup, cold, respond, handoff, download or long runs one group alone.
// VELK_BENCH_CPUS=0,1 binds every program (and all it starts) to those CPUs.
// VELK_BENCH_LONG_MINUTES=N adds the long session after the runs, N minutes long (30 when
// VELK_BENCH_ONLY=long alone asks for it). VELK_BENCH_LAUNCHER_ENV ("NAME=value NAME=value")
// adds environment entries for the launcher alone, to try a setting against the references
// before changing the code, and VELK_BENCH_LAUNCHER_ARGS ("--switch=value ...") command-line
// switches; VELK_BENCH_LAUNCHER_PATH measures another build of the launcher
// (with the engine module beside it, when it has one); VELK_BENCH_KEEP=1 keeps the work folder
// with every program's output.
// Usage: velk-bench [SCREENSHOT_FOLDER]

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "artwork/skin_layout.h"
#include "bench/driver/bench_server.h"
#include "bench/driver/clock.h"
#include "bench/driver/cpu_list.h"
#include "bench/driver/figures.h"
#include "bench/driver/process_tree.h"
#include "bench/driver/screen_watch.h"
#include "bench/driver/subject.h"
#include "bench/driver/window_watch.h"

namespace bench {
namespace {

namespace fs = std::filesystem;

// The skin images the deployment carries (the 1x ones: the benchmarks' screens are of scale 1),
// and the background among them.
constexpr const auto& ARTWORK = artwork::SKIN_IMAGE_FILES;
constexpr const char* BACKGROUND = artwork::SKIN_IMAGE_FILES[artwork::SKIN_BACKGROUND];
// The browser area in skin coordinates.
constexpr Rect BROWSER_AREA = {artwork::BROWSER_LEFT, artwork::BROWSER_TOP, artwork::BROWSER_WIDTH,
                               artwork::BROWSER_HEIGHT};
// How long nothing may change on screen before a program counts as settled.
constexpr int QUIET_MS = 1500;
// How long a program has to show everything.
constexpr std::int64_t SHOW_DEADLINE_NS = 20'000'000'000;
constexpr int IDLE_SECONDS = 10;
// The skin points a player presses: the middle of the close button's glyph, and a point on the
// first link button's label.
constexpr int CLOSE_X = artwork::CLOSE_LEFT + artwork::GLYPH_SIZE / 2;
constexpr int CLOSE_Y = artwork::GLYPH_TOP + artwork::GLYPH_SIZE / 2;
constexpr int LINK_X = artwork::WEB_LABEL_LEFT + 35, LINK_Y = artwork::LABEL_TOP + 9;
// Where the kernel takes the order to drop its caches.
constexpr const char* DROP_CACHES = "/proc/sys/vm/drop_caches";

// Figure names, shared by the runs and the table.
constexpr const char* SKIN = "Skin visible after exec (ms)";
constexpr const char* PAGE = "Login page painted after exec (ms)";
constexpr const char* PAGE_REQUESTED = "Login page requested after exec (ms)";
constexpr const char* PSS = "Total PSS, login page shown (MiB)";
constexpr const char* DISTINCT = "Resident memory, login page shown, each page once (MiB)";
constexpr const char* IDLE = "CPU while idle 10 s, login page shown (%)";
constexpr const char* HANDOFF_EXEC = "Hand-off: game page request → game client exec (ms)";
constexpr const char* HANDOFF_EXIT = "Hand-off: game page request → launcher exit (ms)";
constexpr const char* THROUGHPUT = "1 GiB download into Documents (MiB/s)";
constexpr const char* RSS_GROWTH = "Launcher peak RSS growth during the download (MiB)";
constexpr const char* DOWNLOAD_CPU = "CPU per GiB downloaded, user + system, all processes (s)";
constexpr const char* SKIN_FIRST = "First start, engine cache empty: skin visible (ms)";
constexpr const char* PAGE_FIRST = "First start, engine cache empty: login page painted (ms)";
constexpr const char* SKIN_COLD = "Cold start, page cache dropped: skin visible (ms)";
constexpr const char* PAGE_COLD = "Cold start, page cache dropped: login page painted (ms)";
constexpr const char* CLOSE_GONE = "Page loading: close pressed → windows gone (ms)";
constexpr const char* CLOSE_EXIT = "Page loading: close pressed → launcher exit (ms)";
constexpr const char* LINK_OPEN = "Page loading: link pressed → default handler exec (ms)";
constexpr const char* LONG_GROWTH = "Long session: total PSS growth from minute 2 (MiB)";
constexpr const char* LONG_DISTINCT_GROWTH =
    "Long session: resident memory growth from minute 2, each page once (MiB)";

constexpr const char* LAUNCHER = "launcher";
constexpr const char* BARE_GTK = "bare shaped GTK window";
constexpr const char* BARE_WEBKIT = "bare WebKitGTK window";
constexpr const char* WEBKIT_FLOOR = "WebKitGTK floor (bare, the launcher's savings)";
constexpr const char* CHROMIUM = "chromium --app";
constexpr const char* CHROMIUM_FIRST = "chromium --app, new profile";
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

// True when this process may order the kernel to drop its caches (root, and /proc/sys
// writable).
bool CanDropCaches() {
  const int file = open(DROP_CACHES, O_WRONLY | O_CLOEXEC);
  if (file < 0) return false;
  close(file);
  return true;
}

// Writes dirty pages out and drops the page cache, dentries and inodes, as after a boot.
void DropCaches() {
  sync();
  const int file = open(DROP_CACHES, O_WRONLY | O_CLOEXEC);
  if (file < 0) return;
  if (write(file, "3", 1) != 1) std::perror("velk-bench: drop_caches");
  close(file);
}

// The big files of the programs' start, whose share left in the page cache after a drop tells
// how cold a cold start was: a process of another user that maps them keeps them in memory.
constexpr const char* COLD_WITNESSES[] = {
    "/usr/lib/x86_64-linux-gnu/libwebkit2gtk-4.1.so.0",
    "/usr/lib/x86_64-linux-gnu/libjavascriptcoregtk-4.1.so.0",
    "/usr/lib/x86_64-linux-gnu/libgtk-3.so.0",
    "/usr/lib/chromium/chromium",
};

// The share of the file's pages that the page cache holds, or nothing when it cannot be read.
std::optional<double> ResidentShare(const std::string& path) {
  const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file < 0) return std::nullopt;
  struct stat info {};
  std::optional<double> share;
  if (fstat(file, &info) == 0 && info.st_size > 0) {
    const std::size_t size = static_cast<std::size_t>(info.st_size);
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, file, 0);
    if (map != MAP_FAILED) {
      const long page = sysconf(_SC_PAGESIZE);
      std::vector<unsigned char> resident((size + page - 1) / page);
      if (mincore(map, size, resident.data()) == 0) {
        std::size_t count = 0;
        for (unsigned char flag : resident) count += flag & 1;
        share = static_cast<double>(count) / static_cast<double>(resident.size());
      }
      munmap(map, size);
    }
  }
  close(file);
  return share;
}

// The CPU time of every thread of the processes, by "process/thread" name, in nanoseconds.
std::map<std::string, std::int64_t> ThreadCpuNs(const std::vector<pid_t>& processes) {
  static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  std::map<std::string, std::int64_t> byName;
  for (pid_t process : processes) {
    const std::string folder = "/proc/" + std::to_string(process);
    std::string processName;
    std::getline(std::ifstream(folder + "/comm"), processName);
    std::int64_t threadsNs = 0;
    std::error_code error;
    for (const auto& task : fs::directory_iterator(folder + "/task", error)) {
      std::string stat;
      std::getline(std::ifstream(task.path() / "stat"), stat);
      const std::size_t open = stat.find('('), close = stat.rfind(')');
      if (open == std::string::npos || close == std::string::npos) continue;
      std::string threadName = stat.substr(open + 1, close - open - 1);
      // Numbered threads of one pool count together.
      while (!threadName.empty() && std::isdigit(static_cast<unsigned char>(threadName.back())))
        threadName.pop_back();
      std::istringstream rest(stat.substr(close + 2));
      std::string field;
      std::int64_t ticks = 0;
      for (int i = 0; rest >> field && i < 13; ++i) {
        if (i >= 11) ticks += std::atoll(field.c_str());
      }
      byName[processName + "/" + threadName] += ticks * 1'000'000'000 / ticksPerSecond;
      threadsNs += ticks * 1'000'000'000 / ticksPerSecond;
    }
    // The process's own count keeps the time of its threads that have ended.
    std::string stat;
    std::getline(std::ifstream(folder + "/stat"), stat);
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string field;
    std::int64_t ticks = 0;
    for (int i = 0; rest >> field && i < 13; ++i) {
      if (i >= 11) ticks += std::atoll(field.c_str());
    }
    byName[processName + "/(threads that ended)"] +=
        ticks * 1'000'000'000 / ticksPerSecond - threadsNs;
  }
  return byName;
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
  Bench(std::string shots, std::vector<int> cpus)
      : shots_(std::move(shots)), cpus_(std::move(cpus)) {
    std::string folder = (fs::temp_directory_path() / "velk-bench.XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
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
    canDropCaches_ = CanDropCaches();
    MakeDeployment();
    RegisterLinkHandler();

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
      std::fprintf(stderr, "velk-bench: no X display; run under scripts/xvfb-session.sh\n");
      std::exit(1);
    }
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    XCloseDisplay(display);
    const auto [width, height] = PngSize(std::string(VELK_ARTWORK_DIR) + "/" + BACKGROUND);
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
    for (const std::string& file : handlerFiles_) fs::remove(file);
    if (std::getenv("VELK_BENCH_KEEP") != nullptr) {
      std::fprintf(stderr, "velk-bench: the work folder %s is kept\n", work_.c_str());
    } else {
      fs::remove_all(work_);
    }
  }

  void Run(int runs, int longMinutes) {
    std::printf("Machine: %u cores, load average %s before the runs\n",
                std::thread::hardware_concurrency(), LoadAverage().c_str());
    if (!cpus_.empty()) {
      std::string list;
      for (int cpu : cpus_) list += (list.empty() ? "" : ",") + std::to_string(cpu);
      std::printf("Every program bound to CPUs %s\n", list.c_str());
    }
    if (chromium_.empty()) std::printf("chromium is not installed; its figures are left out\n");
    const char* only = std::getenv("VELK_BENCH_ONLY");
    auto wanted = [only](const char* group) {
      return only == nullptr || group == std::string(only);
    };
    if (wanted("cold") && !canDropCaches_) {
      std::printf("Cold start skipped: %s cannot be written (root only)\n", DROP_CACHES);
    }
    if (wanted("respond") && handlerFiles_.empty()) {
      std::printf("Link button skipped: no default handler could be registered\n");
    }
    std::fflush(stdout);
    const bool onlyLong = only != nullptr && only == std::string("long");
    for (int run = onlyLong ? runs : -1; run < runs; ++run) {
      const bool counted = run >= 0;
      std::fprintf(stderr, "velk-bench: %s\n",
                   counted ? ("run " + std::to_string(run + 1)).c_str() : "warm-up run");
      if (wanted("startup")) {
        FirstStart(run);
        ShowLauncher(run, counted && run == runs - 1);
        ShowBareGtk(run);
        ShowPage(BARE_WEBKIT, BareWebKit(server_.Url(LOGIN_PATH)), run);
        ShowPage(WEBKIT_FLOOR, BareWebKit(server_.Url(LOGIN_PATH), "", true), run);
        if (!chromium_.empty()) {
          const std::string profile = work_ + "/chromium-new-profile";
          fs::remove_all(profile);
          ShowPage(CHROMIUM_FIRST, Chromium(profile), run, PAGE_FIRST, false);
          fs::remove_all(profile);
          ShowPage(CHROMIUM, Chromium(work_ + "/chromium-profile"), run);
        }
      }
      if (wanted("cold") && canDropCaches_) Cold(run);
      if (wanted("respond")) {
        Close(run);
        if (!handlerFiles_.empty()) Link(run);
      }
      if (wanted("handoff")) HandOff(run);
      if (wanted("download")) {
        Download(LAUNCHER, run, counted && run == runs - 1);
        Download(CURL, run, false);
        Download(ENGINE_OWN, run, false);
      }
      if (!counted) {
        figures_ = Figures();
        coldResidue_.clear();
      }
    }
    if (longMinutes > 0) LongSession(longMinutes);
    std::printf("Load average after the runs: %s\n\n", LoadAverage().c_str());
    PrintTable();
    if (!shownMemory_.empty()) {
      std::printf(
          "\nTotal PSS with the login page shown, by process, in the last run (MiB; "
          "processes of one name together, their number in brackets):\n\n"
          "| Program | Process | PSS (MiB) |\n|---|---|---|\n");
      for (const auto& [subject, memory] : shownMemory_) {
        std::map<std::string, std::pair<double, int>> byName;
        for (const ProcessMemory& process : memory) {
          byName[process.name].first += process.pssMiB;
          ++byName[process.name].second;
        }
        for (const auto& [name, share] : byName) {
          std::printf("| %s | %s (%d) | %.1f |\n", subject.c_str(), name.c_str(), share.second,
                      share.first);
        }
      }
    }
    if (!coldResidue_.empty()) {
      std::printf(
          "\nLeft in the page cache right after each drop, share of the file's pages "
          "(median and largest of %zu drops; another program that maps a file keeps "
          "it):\n\n",
          coldResidue_.begin()->second.size());
      for (const auto& [file, shares] : coldResidue_) {
        std::printf("- %s: %.1f %%, %.1f %%\n", file.c_str(), 100.0 * Median(shares),
                    100.0 * *std::max_element(shares.begin(), shares.end()));
      }
    }
    if (!downloadThreads_.empty()) {
      std::printf(
          "\nCPU of the launcher's download in the last run, by process and thread "
          "(s):\n\n| Process/thread | CPU (s) |\n|---|---|\n");
      std::vector<std::pair<std::int64_t, std::string>> sorted;
      for (const auto& [name, ns] : downloadThreads_) sorted.emplace_back(ns, name);
      std::sort(sorted.rbegin(), sorted.rend());
      for (const auto& [ns, name] : sorted) {
        if (ns > 0) std::printf("| %s | %.2f |\n", name.c_str(), static_cast<double>(ns) / 1e9);
      }
    }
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
    // And the web processes' extension, with the speech stand-ins below it, from the folder beside
    // it, when the build has one.
    const fs::path extensions = launcherPath.parent_path() / "web-process";
    if (fs::exists(extensions)) {
      fs::copy(extensions, deploy_ + "/web-process", fs::copy_options::recursive);
    }
    fs::copy_file(VELK_GAME_STUB_PATH, deploy_ + "/game/cefsimple");
    for (const char* name : ARTWORK) {
      fs::copy_file(std::string(VELK_ARTWORK_DIR) + "/" + name, deploy_ + "/" + name);
    }
    const std::string host = server_.host();
    std::ofstream(deploy_ + "/deployment.ini") << "[hosts]\nhome=" << host << "\npayment=" << host
                                               << "\nlogin=" << host << "\ngame=" << host << "\n";
  }

  // Makes the stand-in browser the session's default handler of web addresses, through the
  // XDG MIME settings of the temporary home the session harness made, so that the launcher's
  // link buttons start it the way a desktop starts the player's browser. An existing
  // mimeapps.list is left alone, and the link figure with it.
  void RegisterLinkHandler() {
    const char* data = std::getenv("XDG_DATA_HOME");
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (data == nullptr || config == nullptr || *data == '\0' || *config == '\0') return;
    const std::string mimeApps = std::string(config) + "/mimeapps.list";
    if (fs::exists(mimeApps)) return;
    fs::create_directories(std::string(data) + "/applications");
    fs::create_directories(config);
    const std::string desktop = std::string(data) + "/applications/velk-bench-browser.desktop";
    std::ofstream(desktop) << "[Desktop Entry]\nType=Application\nName=Bench browser\nExec="
                           << deploy_ << "/game/cefsimple --stamp=" << deploy_
                           << "/handler-exec.ns %u\nNoDisplay=true\n"
                           << "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(mimeApps) << "[Default Applications]\n"
                            << "x-scheme-handler/http=velk-bench-browser.desktop\n"
                            << "x-scheme-handler/https=velk-bench-browser.desktop\n";
    handlerFiles_ = {desktop, mimeApps};
  }

  Launch Launcher() const {
    Launch launch{{deploy_ + "/velk-launcher"}, deploy_, work_ + "/launcher", {}};
    if (const char* switches = std::getenv("VELK_BENCH_LAUNCHER_ARGS")) {
      std::istringstream entries(switches);
      std::string entry;
      while (entries >> entry) launch.argv.push_back(entry);
    }
    if (const char* extra = std::getenv("VELK_BENCH_LAUNCHER_ENV")) {
      std::istringstream entries(extra);
      std::string entry;
      while (entries >> entry) launch.environment.push_back(entry);
    }
    return launch;
  }

  // With `floor`, the same program with the launcher's savings and its web process extension.
  Launch BareWebKit(const std::string& url, const std::string& downloadTo = "",
                    bool floor = false) const {
    Launch launch{{VELK_BARE_WEBKIT_PATH, std::to_string(area_.x), std::to_string(area_.y),
                   std::to_string(area_.width), std::to_string(area_.height), url},
                  work_,
                  work_ + "/bare-webkit",
                  {}};
    if (!downloadTo.empty()) launch.argv.push_back("--download-to=" + downloadTo);
    if (floor) launch.argv.push_back("--floor=" + deploy_ + "/web-process");
    return launch;
  }

  Launch Chromium(const std::string& profile) const {
    Launch launch{
        {chromium_, "--app=" + server_.Url(LOGIN_PATH),
         "--window-position=" + std::to_string(area_.x) + "," + std::to_string(area_.y),
         "--window-size=" + std::to_string(area_.width) + "," + std::to_string(area_.height),
         "--user-data-dir=" + profile, "--no-first-run", "--no-default-browser-check",
         "--password-store=basic",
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
    const std::vector<ProcessMemory> memory = PssByProcess(ProcessTree(program.pid()));
    double total = 0;
    for (const ProcessMemory& process : memory) total += process.pssMiB;
    figures_.Add(PSS, subject, run, total);
    shownMemory_[subject] = memory;
    if (auto distinct = DistinctResidentMiB(ProcessTree(program.pid()))) {
      figures_.Add(DISTINCT, subject, run, *distinct);
    }
    const std::int64_t before = TotalCpuNs(ProcessTree(program.pid()));
    const std::int64_t from = NowNs();
    std::this_thread::sleep_for(std::chrono::seconds(IDLE_SECONDS));
    const std::int64_t used = TotalCpuNs(ProcessTree(program.pid())) - before;
    figures_.Add(IDLE, subject, run, 100.0 * static_cast<double>(used) / (NowNs() - from));
  }

  void ShowLauncher(int run, bool lastRun) {
    server_.SetLoginVariant(LoginVariant::Plain);
    launcherWatch_->Begin();
    const std::size_t mark = server_.Mark();
    Subject launcher(Launcher());
    launcherWatch_->RecordUntilQuiet(launcher.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
    if (auto at = launcherWatch_->PaintedAt(launcherSkin_)) {
      figures_.Add(SKIN, LAUNCHER, run, Ms(*at - launcher.startedNs()));
    }
    if (auto at = server_.WaitForRequest(LOGIN_PATH, mark, 0)) {
      figures_.Add(PAGE_REQUESTED, LAUNCHER, run, Ms(*at - launcher.startedNs()));
    }
    if (auto at = launcherWatch_->PaintedAt(launcherPage_)) {
      figures_.Add(PAGE, LAUNCHER, run, Ms(*at - launcher.startedNs()));
    }
    Shot(*launcherWatch_, "launcher", lastRun);
    MeasureShown(LAUNCHER, launcher, run);
  }

  // The launcher's first start after installation: no engine cache beside it yet.
  void FirstStart(int run) {
    fs::remove_all(deploy_ + "/cef");
    // Where the launcher keeps it when its own folder will not do.
    if (const char* cache = std::getenv("XDG_CACHE_HOME")) {
      fs::remove_all(std::string(cache) + "/velk-launcher");
    }
    server_.SetLoginVariant(LoginVariant::Plain);
    launcherWatch_->Begin();
    Subject launcher(Launcher());
    launcherWatch_->RecordUntilQuiet(launcher.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
    if (auto at = launcherWatch_->PaintedAt(launcherSkin_)) {
      figures_.Add(SKIN_FIRST, LAUNCHER, run, Ms(*at - launcher.startedNs()));
    }
    if (auto at = launcherWatch_->PaintedAt(launcherPage_)) {
      figures_.Add(PAGE_FIRST, LAUNCHER, run, Ms(*at - launcher.startedNs()));
    }
  }

  // Every program started as after a boot: its files (and the engine cache, and chromium's
  // profile, as earlier starts left them) only on disk.
  // Drops the caches and notes how much of the witnesses stayed.
  void DropAndNote() {
    DropCaches();
    for (const char* witness : COLD_WITNESSES) {
      if (auto share = ResidentShare(witness)) coldResidue_[witness].push_back(*share);
    }
  }

  void Cold(int run) {
    server_.SetLoginVariant(LoginVariant::Plain);
    {
      DropAndNote();
      launcherWatch_->Begin();
      Subject launcher(Launcher());
      launcherWatch_->RecordUntilQuiet(launcher.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
      if (auto at = launcherWatch_->PaintedAt(launcherSkin_)) {
        figures_.Add(SKIN_COLD, LAUNCHER, run, Ms(*at - launcher.startedNs()));
      }
      if (auto at = launcherWatch_->PaintedAt(launcherPage_)) {
        figures_.Add(PAGE_COLD, LAUNCHER, run, Ms(*at - launcher.startedNs()));
      }
    }
    {
      DropAndNote();
      skinWatch_->Begin();
      Subject window(
          Launch{{VELK_BARE_GTK_PATH, deploy_ + "/" + BACKGROUND}, work_, work_ + "/bare-gtk", {}});
      skinWatch_->RecordUntilQuiet(window.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
      if (auto at = skinWatch_->PaintedAt(0)) {
        figures_.Add(SKIN_COLD, BARE_GTK, run, Ms(*at - window.startedNs()));
      }
    }
    DropAndNote();
    ShowPage(BARE_WEBKIT, BareWebKit(server_.Url(LOGIN_PATH)), run, PAGE_COLD, false);
    if (!chromium_.empty()) {
      DropAndNote();
      ShowPage(CHROMIUM, Chromium(work_ + "/chromium-profile"), run, PAGE_COLD, false);
    }
  }

  // Starts the launcher on a login page that the server holds back, and waits until its
  // windows are shown and the page's request has arrived: the page is loading.
  std::unique_ptr<Subject> LauncherOnHeldPage(WindowWatch& windows) {
    server_.SetLoginVariant(LoginVariant::Held);
    server_.HoldWaits();
    const std::size_t mark = server_.Mark();
    auto launcher = std::make_unique<Subject>(Launcher());
    if (!server_.WaitForRequest(LOGIN_PATH, mark, 20000)) {
      std::fprintf(stderr, "velk-bench: the launcher never asked for the login page\n");
      return nullptr;
    }
    // The skin's own frame comes before the page's request; a little more time lets the
    // engine's start behind it settle as a player's reading the skin would.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (windows.TakeShown() == 0) {
      std::fprintf(stderr, "velk-bench: the launcher showed no window\n");
      return nullptr;
    }
    return launcher;
  }

  void Close(int run) {
    WindowWatch windows;
    std::unique_ptr<Subject> launcher = LauncherOnHeldPage(windows);
    if (launcher) {
      const std::int64_t pressed = windows.Click(skin_.x + CLOSE_X, skin_.y + CLOSE_Y);
      const std::optional<std::int64_t> gone = windows.WaitUntilGone(pressed + 10'000'000'000);
      const std::optional<std::int64_t> exited = launcher->WaitForExit(10000);
      if (gone) figures_.Add(CLOSE_GONE, LAUNCHER, run, Ms(*gone - pressed));
      if (exited) figures_.Add(CLOSE_EXIT, LAUNCHER, run, Ms(*exited - pressed));
      if (!gone || !exited) {
        std::fprintf(stderr, "velk-bench: the close button did not close the launcher\n");
      }
    }
    server_.ReleaseWaits();
  }

  void Link(int run) {
    const std::string stamp = deploy_ + "/handler-exec.ns";
    fs::remove(stamp);
    WindowWatch windows;
    std::unique_ptr<Subject> launcher = LauncherOnHeldPage(windows);
    if (launcher) {
      const std::int64_t pressed = windows.Click(skin_.x + LINK_X, skin_.y + LINK_Y);
      std::optional<std::int64_t> exec;
      for (int wait = 0; wait < 1000 && !exec; ++wait) {
        long long ns = 0;
        if (std::ifstream(stamp) >> ns) {
          exec = ns;
        } else {
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      if (exec) {
        figures_.Add(LINK_OPEN, LAUNCHER, run, Ms(*exec - pressed));
      } else {
        std::fprintf(stderr, "velk-bench: the link button started no default handler\n");
      }
    }
    server_.ReleaseWaits();
  }

  // The launcher left on a page that goes on to the next every five seconds, its processes'
  // memory read every minute.
  void LongSession(int minutes) {
    std::fprintf(stderr, "velk-bench: long session, %d minutes\n", minutes);
    server_.SetLoginVariant(LoginVariant::Long);
    const std::size_t mark = server_.Mark();
    Subject launcher(Launcher());
    std::vector<double> pss, distinct;
    std::vector<std::vector<ProcessMemory>> detail;
    std::vector<std::size_t> pages;
    std::int64_t cpuFirst = 0;
    for (int minute = 0; minute <= minutes; ++minute) {
      const std::int64_t at =
          launcher.startedNs() + static_cast<std::int64_t>(minute) * 60'000'000'000;
      while (NowNs() < at) std::this_thread::sleep_for(std::chrono::milliseconds(200));
      const std::vector<pid_t> tree = ProcessTree(launcher.pid());
      detail.push_back(PssByProcess(tree));
      double total = 0;
      for (const ProcessMemory& process : detail.back()) total += process.pssMiB;
      pss.push_back(total);
      distinct.push_back(DistinctResidentMiB(tree).value_or(0));
      pages.push_back(server_.Count(LOGIN_PATH, mark));
      if (minute == 2) cpuFirst = TotalCpuNs(tree);
      if (minute == minutes && minutes > 2) {
        longCpuShare_ = 100.0 * static_cast<double>(TotalCpuNs(tree) - cpuFirst) /
                        (static_cast<double>(minutes - 2) * 60e9);
      }
    }
    std::printf(
        "\nLong session, %d minutes (total PSS of the launcher and its processes; "
        "resident memory, each page once; pages loaded so far):\n\n| Minute | PSS (MiB) | "
        "Resident, each page once (MiB) | Pages |\n|---|---|---|---|\n",
        minutes);
    for (std::size_t minute = 0; minute < pss.size(); ++minute) {
      std::printf("| %zu | %.1f | %.1f | %zu |\n", minute, pss[minute], distinct[minute],
                  pages[minute]);
    }
    std::printf(
        "\nBy process at minute %d and at minute %d (MiB):\n\n| Process | Minute %d | "
        "Minute %d |\n|---|---|---|\n",
        std::min(2, minutes), minutes, std::min(2, minutes), minutes);
    const auto& first = detail[static_cast<std::size_t>(std::min(2, minutes))];
    const auto& last = detail.back();
    std::map<std::string, std::pair<double, double>> byName;
    for (const ProcessMemory& process : first) byName[process.name].first += process.pssMiB;
    for (const ProcessMemory& process : last) byName[process.name].second += process.pssMiB;
    for (const auto& [name, pair] : byName) {
      std::printf("| %s | %.1f | %.1f |\n", name.c_str(), pair.first, pair.second);
    }
    if (minutes > 2) {
      std::printf("\nCPU from minute 2 to the end: %.2f %% of one core\n", longCpuShare_);
      figures_.Add(LONG_GROWTH, LAUNCHER, 0, pss.back() - pss[2]);
      figures_.Add(LONG_DISTINCT_GROWTH, LAUNCHER, 0, distinct.back() - distinct[2]);
    }
    std::fflush(stdout);
  }

  void ShowBareGtk(int run) {
    skinWatch_->Begin();
    Subject window(
        Launch{{VELK_BARE_GTK_PATH, deploy_ + "/" + BACKGROUND}, work_, work_ + "/bare-gtk", {}});
    skinWatch_->RecordUntilQuiet(window.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
    if (auto at = skinWatch_->PaintedAt(0)) {
      figures_.Add(SKIN, BARE_GTK, run, Ms(*at - window.startedNs()));
    }
    Shot(*skinWatch_, "bare-gtk", run == 0);
  }

  void ShowPage(const char* subject, const Launch& launch, int run, const char* figure = PAGE,
                bool measure = true) {
    server_.SetLoginVariant(LoginVariant::Plain);
    pageWatch_->Begin();
    const std::size_t mark = server_.Mark();
    Subject program(launch);
    pageWatch_->RecordUntilQuiet(program.startedNs() + SHOW_DEADLINE_NS, QUIET_MS);
    if (auto at = pageWatch_->PaintedAt(0)) {
      figures_.Add(figure, subject, run, Ms(*at - program.startedNs()));
    }
    if (auto at = server_.WaitForRequest(LOGIN_PATH, mark, 0); at && figure == PAGE) {
      figures_.Add(PAGE_REQUESTED, subject, run, Ms(*at - program.startedNs()));
    }
    if (!measure) return;
    const std::string shot = subject == std::string(CHROMIUM)       ? "chromium"
                             : subject == std::string(WEBKIT_FLOOR) ? "webkit-floor"
                                                                    : "bare-webkit";
    Shot(*pageWatch_, shot, run == 0);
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

  void Download(const char* subject, int run, bool byThread) {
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
    const std::int64_t cpuBefore = isCurl ? 0 : TotalCpuNs(ProcessTree(program->pid()));
    std::map<std::string, std::int64_t> threadsBefore;
    if (byThread) threadsBefore = ThreadCpuNs(ProcessTree(program->pid()));
    server_.ReleaseWaits();
    const std::optional<std::int64_t> request = server_.WaitForRequest(DOWNLOAD_PATH, mark, 20000);
    const std::optional<std::int64_t> done =
        request ? WaitForFile(inotify, documents_, DOWNLOAD_NAME, DOWNLOAD_SIZE,
                              *request + 180'000'000'000)
                : std::nullopt;
    const std::int64_t peak = PeakResidentKiB(program->pid());
    std::optional<std::int64_t> cpu;
    if (done && isCurl) {
      if (program->WaitForExit(20000)) cpu = program->cpuNs();
    } else if (done) {
      const std::vector<pid_t> tree = ProcessTree(program->pid());
      cpu = TotalCpuNs(tree) - cpuBefore;
      if (byThread) {
        downloadThreads_ = ThreadCpuNs(tree);
        for (const auto& [name, ns] : threadsBefore) downloadThreads_[name] -= ns;
      }
    }
    close(inotify);
    program.reset();
    if (!done || !DownloadIntact(target)) {
      std::fprintf(stderr, "velk-bench: the download through %s did not arrive whole\n", subject);
      return;
    }
    const double seconds = static_cast<double>(*done - *request) / 1e9;
    figures_.Add(THROUGHPUT, subject, run, static_cast<double>(DOWNLOAD_SIZE >> 20) / seconds);
    if (cpu) {
      figures_.Add(
          DOWNLOAD_CPU, subject, run,
          static_cast<double>(*cpu) / 1e9 / (static_cast<double>(DOWNLOAD_SIZE) / (1 << 30)));
    }
    if (subject == std::string(LAUNCHER)) {
      figures_.Add(RSS_GROWTH, LAUNCHER, run, static_cast<double>(peak - baseline) / 1024.0);
    }
  }

  void PrintTable() {
    auto atMost = [](double limit) { return [limit](double value) { return value <= limit; }; };
    auto atLeast = [](double limit) { return [limit](double value) { return value >= limit; }; };
    // The start-up goals are raised for two cores.
    const bool twoCores = !cpus_.empty() && cpus_.size() <= 2;
    const double skinGoal = twoCores ? 1.15 : 1.5;
    const double pageGoal = twoCores ? 0.7 : 0.9;
    auto times = [](double limit) {
      char text[16];
      std::snprintf(text, sizeof text, "%.2f×", limit);
      return std::string(text);
    };
    // The page and its memory must also stay below the bare WebKitGTK window's on two cores: what
    // the launcher adds to the engine, or saves it, shows there.
    std::vector<FigureRow::ReferenceGoal> pageBelowWebKit, memoryBelowWebKit;
    if (twoCores) {
      pageBelowWebKit.push_back({BARE_WEBKIT, "≤ 0.65× bare WebKitGTK (two cores)", atMost(0.65)});
      memoryBelowWebKit.push_back(
          {BARE_WEBKIT, "≤ 0.75× bare WebKitGTK (two cores)", atMost(0.75)});
    }
    const std::string cores = twoCores ? " (two cores)" : "";
    const std::vector<FigureRow> rows = {
        {SKIN,
         LAUNCHER,
         {BARE_GTK},
         "≤ " + times(skinGoal) + " bare GTK" + cores,
         atMost(skinGoal)},
        {PAGE,
         LAUNCHER,
         {CHROMIUM, BARE_WEBKIT, WEBKIT_FLOOR},
         "≤ " + times(pageGoal) + " chromium" + cores,
         atMost(pageGoal),
         false,
         pageBelowWebKit},
        {PAGE_REQUESTED, LAUNCHER, {CHROMIUM, BARE_WEBKIT, WEBKIT_FLOOR}, "", {}},
        {PSS, LAUNCHER, {CHROMIUM, BARE_WEBKIT, WEBKIT_FLOOR}, "≤ 0.45× chromium", atMost(0.45)},
        {DISTINCT,
         LAUNCHER,
         {CHROMIUM, BARE_WEBKIT, WEBKIT_FLOOR},
         "≤ 0.52× chromium",
         atMost(0.52),
         false,
         memoryBelowWebKit},
        {IDLE,
         LAUNCHER,
         {CHROMIUM, BARE_WEBKIT, WEBKIT_FLOOR},
         "< 1 % (own value)",
         atMost(1),
         true},
        {SKIN_FIRST, LAUNCHER, {}, "", {}},
        {PAGE_FIRST, LAUNCHER, {CHROMIUM_FIRST}, "", {}},
        {SKIN_COLD, LAUNCHER, {BARE_GTK}, "", {}},
        {PAGE_COLD, LAUNCHER, {CHROMIUM, BARE_WEBKIT}, "≤ 0.8× chromium cold", atMost(0.8)},
        {CLOSE_GONE, LAUNCHER, {}, "", {}},
        {CLOSE_EXIT, LAUNCHER, {}, "", {}},
        {LINK_OPEN, LAUNCHER, {}, "", {}},
        {HANDOFF_EXEC, LAUNCHER, {}, "< 20 ms", atMost(20)},
        {HANDOFF_EXIT, LAUNCHER, {}, "", {}},
        {THROUGHPUT, LAUNCHER, {CURL, ENGINE_OWN}, "≥ 1.0× curl", atLeast(1.0)},
        {DOWNLOAD_CPU, LAUNCHER, {CURL, ENGINE_OWN}, "≤ 1.0× curl", atMost(1.0)},
        {RSS_GROWTH, LAUNCHER, {}, "< 64 MiB", atMost(64)},
        {LONG_GROWTH, LAUNCHER, {}, "< 10 MiB", atMost(10)},
        {LONG_DISTINCT_GROWTH, LAUNCHER, {}, "", {}},
    };
    figures_.Print(std::cout, rows);
  }

  std::string shots_;
  std::vector<int> cpus_;
  bool canDropCaches_ = false;
  std::vector<std::string> handlerFiles_;
  std::map<std::string, std::int64_t> downloadThreads_;
  double longCpuShare_ = 0;
  std::map<std::string, std::vector<double>> coldResidue_;
  std::map<std::string, std::vector<ProcessMemory>> shownMemory_;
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
  std::vector<int> cpus;
  if (const char* list = std::getenv("VELK_BENCH_CPUS"); list != nullptr && *list != '\0') {
    const std::optional<std::vector<int>> parsed = bench::ParseCpuList(list);
    if (!parsed || !bench::BindProgramsTo(*parsed)) {
      std::fprintf(stderr, "velk-bench: VELK_BENCH_CPUS=%s is not a list of usable CPUs\n", list);
      return 2;
    }
    cpus = *parsed;
  }
  // The driver itself, its server and its screen reading are the measuring side: they may use
  // every CPU, even when `make bench` started them bound with the X server.
  cpu_set_t every;
  CPU_ZERO(&every);
  for (long cpu = 0; cpu < sysconf(_SC_NPROCESSORS_CONF) && cpu < CPU_SETSIZE; ++cpu) {
    CPU_SET(static_cast<int>(cpu), &every);
  }
  sched_setaffinity(0, sizeof every, &every);
  int longMinutes = 0;
  if (const char* minutes = std::getenv("VELK_BENCH_LONG_MINUTES"))
    longMinutes = std::atoi(minutes);
  const char* only = std::getenv("VELK_BENCH_ONLY");
  const bool onlyLong = only != nullptr && only == std::string("long");
  if (onlyLong && longMinutes <= 0) longMinutes = 30;
  if (only != nullptr && !onlyLong) longMinutes = 0;
  bench::Bench bench(argc > 1 ? argv[1] : "", cpus);
  bench.Run(count, longMinutes);
  return 0;
}
