/*
 * Sets up a shell script as the default handler of web addresses and reads back what it wrote. The
 * constructor writes the script, a desktop entry that runs it and the MIME defaults that select
 * that entry; the destructor removes these three. The script and the reading methods share only
 * files named after log_, so each read sees the newest state and nothing is cached.
 */
#include "tests/gui/url_recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace gui {
namespace fs = std::filesystem;

namespace {

std::string Required(const char* variable) {
  const char* value = std::getenv(variable);
  if (value == nullptr || *value == '\0') {
    ADD_FAILURE() << variable << " is not set; run the test under scripts/xvfb-session.sh";
    // ADD_FAILURE does not leave the function, so a path must still be returned.
    return "/nonexistent";
  }
  return value;
}

}  // namespace

UrlRecorder::UrlRecorder(const std::vector<std::string>& extraSchemes) {
  const std::string data = Required("XDG_DATA_HOME");
  const std::string config = Required("XDG_CONFIG_HOME");
  fs::create_directories(data + "/applications");
  fs::create_directories(config);
  log_ = data + "/opened-addresses.txt";
  script_ = data + "/record-address.sh";
  desktopFile_ = data + "/applications/velk-address-recorder.desktop";
  mimeApps_ = config + "/mimeapps.list";
  // Truncating drops addresses recorded by an earlier instance, which WaitForOpened would
  // otherwise count.
  std::ofstream(log_, std::ios::trunc).close();

  // The address is appended last, so once Opened shows it, the environment and standard error of
  // that start are already written. Those two files are overwritten at each start.
  std::ofstream(script_) << "#!/bin/sh\nenv > '" << log_
                         << ".environment'\nreadlink /proc/$$/fd/2 > '" << log_
                         << ".stderr'\nprintf '%s\\n' \"$1\" >> '" << log_ << "'\n";
  fs::permissions(script_, fs::perms::owner_all);

  std::vector<std::string> schemes{"http", "https"};
  schemes.insert(schemes.end(), extraSchemes.begin(), extraSchemes.end());
  std::ostringstream mimeTypes, defaults;
  for (const std::string& scheme : schemes) {
    mimeTypes << "x-scheme-handler/" << scheme << ";";
    defaults << "x-scheme-handler/" << scheme << "=velk-address-recorder.desktop\n";
  }
  // The launched program gets the address in place of %u, which the script reads as $1.
  std::ofstream(desktopFile_) << "[Desktop Entry]\nType=Application\nName=Address recorder\n"
                              << "Exec=" << script_ << " %u\nNoDisplay=true\n"
                              << "MimeType=" << mimeTypes.str() << "\n";
  std::ofstream(mimeApps_) << "[Default Applications]\n" << defaults.str();
}

UrlRecorder::~UrlRecorder() {
  // The error_code overloads keep a file that is already gone from throwing out of the destructor.
  std::error_code ignored;
  fs::remove(desktopFile_, ignored);
  fs::remove(mimeApps_, ignored);
  fs::remove(script_, ignored);
}

std::string UrlRecorder::LastEnvironment() const {
  std::ifstream file(log_ + ".environment");
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string UrlRecorder::LastStandardError() const {
  std::ifstream file(log_ + ".stderr");
  std::string target;
  std::getline(file, target);
  return target;
}

std::vector<std::string> UrlRecorder::Opened() const {
  std::vector<std::string> opened;
  std::ifstream file(log_);
  std::string line;
  while (std::getline(file, line)) opened.push_back(line);
  return opened;
}

// On timeout this returns the shorter list, so the caller must check its size.
std::vector<std::string> UrlRecorder::WaitForOpened(std::size_t count,
                                                    int timeoutMilliseconds) const {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
  while (Opened().size() < count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return Opened();
}

}  // namespace gui
