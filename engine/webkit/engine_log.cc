/*
 * Messages reach the log file by two routes that meet in WriteLine: notices passed to
 * ReportEngineNotice, and GLib messages that WriteGLibMessage picks out by domain. Both depend on
 * the file and threshold that StartEngineLog sets; until then WriteLine drops what it is given,
 * though serious notices still go to standard error.
 */
#include "engine/webkit/engine_log.h"

#include <glib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace engine_webkit {
namespace {

// Guards the two variables below, and is held for the whole write so that lines from different
// threads cannot mix.
std::mutex g_logMutex;
std::FILE* g_logFile = nullptr;
LogSeverity g_minimum = LOG_SEVERITY_DISABLE;

// The GLib log domains whose messages belong to the engine. WebKit logs without a domain;
// libsoup and glib-networking (TLS) carry their own.
constexpr const char* ENGINE_DOMAINS[] = {"libsoup", "GLib-Net"};

bool IsEngineDomain(const char* domain) {
  // A message without a domain is taken as WebKit's, whichever code in the process logged it.
  if (domain == nullptr || domain[0] == '\0') return true;
  for (const char* engineDomain : ENGINE_DOMAINS) {
    if (std::strcmp(domain, engineDomain) == 0) return true;
  }
  return false;
}

// The level is a set of bits that may include the fatal flag, so bits are tested, worst first: a
// warning made fatal still gives WARNING. Debug and custom levels end as VERBOSE.
LogSeverity SeverityOf(GLogLevelFlags level) {
  if (level & G_LOG_LEVEL_ERROR) return LOG_SEVERITY_ERROR_REPORT;
  if (level & G_LOG_LEVEL_CRITICAL) return LOG_SEVERITY_ERROR;
  if (level & G_LOG_LEVEL_WARNING) return LOG_SEVERITY_WARNING;
  if (level & (G_LOG_LEVEL_MESSAGE | G_LOG_LEVEL_INFO)) return LOG_SEVERITY_INFO;
  return LOG_SEVERITY_VERBOSE;
}

const char* NameOf(LogSeverity severity) {
  switch (severity) {
    case LOG_SEVERITY_VERBOSE:
      return "VERBOSE";
    case LOG_SEVERITY_INFO:
      return "INFO";
    case LOG_SEVERITY_WARNING:
      return "WARNING";
    case LOG_SEVERITY_ERROR:
      return "ERROR";
    case LOG_SEVERITY_ERROR_REPORT:
      return "ERROR_REPORT";
    case LOG_SEVERITY_DISABLE:
      break;
  }
  return "UNKNOWN";
}

// Appends one line when file logging takes `severity`. A line break inside the text would split
// one message into lines that look like several, so breaks become spaces.
void WriteLine(LogSeverity severity, const char* source, const char* text) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  if (g_logFile == nullptr || severity < g_minimum) return;
  g_autoptr(GDateTime) now = g_date_time_new_now_local();
  g_autofree char* stamp = g_date_time_format(now, "%Y-%m-%dT%H:%M:%S.%f");
  // g_strdelimit edits in place, so it needs a copy; "a\r\nb" becomes "a", two spaces, "b".
  g_autofree char* flat = g_strdup(text);
  g_strdelimit(flat, "\r\n", ' ');
  std::fprintf(g_logFile, "%s %s %s: %s\n", stamp, NameOf(severity), source, flat);
  // GLib aborts the process on a fatal message, so the line must leave the buffer now.
  std::fflush(g_logFile);
}

GLogWriterOutput WriteGLibMessage(GLogLevelFlags level, const GLogField* fields, gsize count,
                                  gpointer data) {
  const char* domain = nullptr;
  const char* message = "";
  for (gsize i = 0; i < count; ++i) {
    if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) {
      domain = static_cast<const char*>(fields[i].value);
    } else if (std::strcmp(fields[i].key, "MESSAGE") == 0) {
      message = static_cast<const char*>(fields[i].value);
    }
  }
  if (IsEngineDomain(domain)) {
    WriteLine(SeverityOf(level), domain != nullptr ? domain : "WebKit", message);
  }
  return g_log_writer_default(level, fields, count, data);
}

}  // namespace

void StartEngineLog(const std::string& path, LogSeverity minimum) {
  if (path.empty() || minimum == LOG_SEVERITY_DISABLE) return;
  // "a" keeps earlier runs' lines; "e" closes the descriptor in programs this process executes.
  std::FILE* file = std::fopen(path.c_str(), "ae");
  if (file == nullptr) {
    std::fprintf(stderr, "velk-launcher: engine: cannot open the log file %s: %s\n", path.c_str(),
                 std::strerror(errno));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(g_logMutex);
    g_logFile = file;
    g_minimum = minimum;
  }
  // GLib accepts a writer only once per process, so a second successful start would be a fatal
  // error.
  g_log_set_writer_func(WriteGLibMessage, nullptr, nullptr);
}

void ReportEngineNotice(LogSeverity severity, const std::string& text) {
  // Independent of the file's threshold: with a minimum of ERROR, a WARNING notice appears here
  // but not in the file.
  if (severity >= LOG_SEVERITY_WARNING) {
    std::fprintf(stderr, "velk-launcher: engine: %s\n", text.c_str());
  }
  WriteLine(severity, "engine", text.c_str());
}

}  // namespace engine_webkit
