/*
 * Derives process trees, memory and CPU figures from the text files of /proc. ProcessTree yields
 * the list of ids that the totals then take, and small parsers turn each file into numbers.
 * Processes may end between the listing and a reading; their files then read as empty and mostly
 * count as zero instead of stopping the measurement. DistinctResidentMiB works differently: it
 * walks the page tables' view in pagemap and collects physical frame numbers in a set.
 */
#include "bench/driver/process_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unordered_set>

namespace bench {
namespace {

// A file that cannot be opened gives an empty string, which the parsers here turn into 0 or no
// fields.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string ProcFile(const std::string& proc, pid_t process, const char* name) {
  return ReadFile(proc + "/" + std::to_string(process) + "/" + name);
}

// The numbers that follow `key` ("Pss:", "VmRSS:") on its line of a /proc status file, or 0.
std::int64_t Field(const std::string& text, const std::string& key) {
  std::size_t start = 0;
  // The key counts only at the start of a line, so "Pss:" is not found inside "SwapPss:". From
  // "VmRSS:    2048 kB" atoll skips the blanks and stops at the unit, giving 2048.
  if (text.rfind(key, 0) != 0) {
    start = text.find("\n" + key);
    if (start == std::string::npos) return 0;
    ++start;
  }
  return std::atoll(text.c_str() + start + key.size());
}

// The fields of a /proc/<pid>/stat line after the command name, which may itself hold spaces
// and parentheses.
std::vector<std::string> StatFields(const std::string& stat) {
  std::vector<std::string> fields;
  // Searching for the last parenthesis handles names that contain one: "42 (a) b) S 7" leaves "S
  // 7", so the first field is the state and the second the parent.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 > stat.size()) return fields;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  while (rest >> field) fields.push_back(field);
  return fields;
}

}  // namespace

// Reads the parent of every listed process once, then expands from the root level by level. If the
// folder cannot be opened, the result is the root alone, and the root is listed even when it has
// ended.
std::vector<pid_t> ProcessTree(pid_t root, const std::string& proc) {
  std::multimap<pid_t, pid_t> children;
  if (DIR* folder = opendir(proc.c_str())) {
    while (dirent* entry = readdir(folder)) {
      // Entries that are not processes, such as "self" or "..", convert to 0 and are skipped.
      const pid_t process = std::atoi(entry->d_name);
      if (process <= 0) continue;
      const std::vector<std::string> fields = StatFields(ProcFile(proc, process, "stat"));
      // After the name: state, then the parent's id.
      if (fields.size() > 1) children.emplace(std::atoi(fields[1].c_str()), process);
    }
    closedir(folder);
  }
  std::vector<pid_t> tree{root};
  // The list grows while it is walked, so it is indexed: push_back may move the elements and would
  // invalidate iterators.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    auto [first, last] = children.equal_range(tree[i]);
    for (auto it = first; it != last; ++it) tree.push_back(it->second);
  }
  return tree;
}

double TotalPssMiB(const std::vector<pid_t>& processes, const std::string& proc) {
  double total = 0;
  for (const ProcessMemory& process : PssByProcess(processes, proc)) total += process.pssMiB;
  return total;
}

// Keeps the order of the input and gives an entry for each id; a process that has gone has an
// empty name and 0 MiB.
std::vector<ProcessMemory> PssByProcess(const std::vector<pid_t>& processes,
                                        const std::string& proc) {
  std::vector<ProcessMemory> memory;
  for (pid_t process : processes) {
    std::string name = ProcFile(proc, process, "comm");
    while (!name.empty() && name.back() == '\n') name.pop_back();
    const std::int64_t kib = Field(ProcFile(proc, process, "smaps_rollup"), "Pss:");
    memory.push_back({process, name, static_cast<double>(kib) / 1024.0});
  }
  return memory;
}

std::optional<double> DistinctResidentMiB(const std::vector<pid_t>& processes) {
  static const long pageSize = sysconf(_SC_PAGESIZE);
  std::unordered_set<std::uint64_t> frames;
  bool anyPresent = false;
  std::vector<std::uint64_t> entries;
  for (pid_t process : processes) {
    const std::string folder = std::string(PROC) + "/" + std::to_string(process);
    const int pagemap = open((folder + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    // A process whose pagemap cannot be opened adds nothing to the count.
    if (pagemap < 0) continue;
    std::istringstream smaps(ReadFile(folder + "/smaps"));
    std::string line;
    std::uint64_t start = 0, end = 0;
    while (std::getline(smaps, line)) {
      unsigned long long from = 0, to = 0;
      char dash = 0;
      std::istringstream head(line);
      // Tells a mapping's header, such as "7f00-7f10 r-xp", from the "Name: value" lines below it:
      // two hexadecimal numbers joined by a dash that comes before the first space. The range is
      // kept for the Rss line that follows.
      if (head >> std::hex >> from >> dash >> to && dash == '-' &&
          line.find(' ') > line.find('-')) {
        start = from;
        end = to;
        continue;
      }
      // Only mappings with resident pages are read: WebKit reserves many GiB it never touches.
      if (line.rfind("Rss:", 0) != 0) continue;
      // Reading stops once the mapping's resident pages are all found.
      std::uint64_t left =
          static_cast<std::uint64_t>(std::atoll(line.c_str() + 4)) * 1024 / pageSize;
      // pagemap holds one 8-byte entry per virtual page, indexed by page number: with 4096-byte
      // pages, address 0x10000 is page 16, at offset 128. Reading at most 65536 entries at a time
      // limits the buffer to 512 KiB.
      for (std::uint64_t page = start / pageSize; left > 0 && page < end / pageSize;) {
        const std::uint64_t count = std::min<std::uint64_t>(end / pageSize - page, 65536);
        entries.resize(count);
        const ssize_t read = pread(pagemap, entries.data(), count * sizeof(std::uint64_t),
                                   static_cast<off_t>(page * sizeof(std::uint64_t)));
        if (read <= 0) break;
        for (std::size_t i = 0; i < static_cast<std::size_t>(read) / sizeof(std::uint64_t); ++i) {
          // Bit 63: present in memory; bits 0-54: the page frame number (0 unless root).
          if ((entries[i] >> 63) == 0) continue;
          anyPresent = true;
          if (left > 0) --left;
          const std::uint64_t frame = entries[i] & ((1ull << 55) - 1);
          // The set spans all the processes, so a frame mapped by several of them is counted once.
          if (frame != 0) frames.insert(frame);
        }
        page += count;
      }
    }
    close(pagemap);
  }
  // Present pages whose frame numbers are all zero mean that the kernel hid the numbers, which
  // must not pass for 0 MiB.
  if (anyPresent && frames.empty()) return std::nullopt;
  return static_cast<double>(frames.size()) * static_cast<double>(pageSize) / (1024.0 * 1024.0);
}

std::int64_t CpuTicksOfStat(const std::string& statLine) {
  const std::vector<std::string> fields = StatFields(statLine);
  // utime, stime, cutime and cstime are fields 14 to 17 of the whole line, 12 to 15 after the
  // name.
  if (fields.size() < 15) return 0;
  std::int64_t ticks = 0;
  // Indexes count from zero and fields[0] is field 3 of the line, so field 14 is index 11.
  for (std::size_t i = 11; i < 15; ++i) ticks += std::atoll(fields[i].c_str());
  return ticks;
}

std::int64_t TotalCpuNs(const std::vector<pid_t>& processes, const std::string& proc) {
  static const long ticksPerSecond = sysconf(_SC_CLK_TCK);
  std::int64_t ticks = 0;
  for (pid_t process : processes) ticks += CpuTicksOfStat(ProcFile(proc, process, "stat"));
  // Multiplying first keeps fractions of a second: at 100 ticks per second, 250 ticks give
  // 2,500,000,000 ns. The product fits 64 bits up to about 9.2 billion ticks.
  return ticks * 1'000'000'000 / ticksPerSecond;
}

std::int64_t ResidentKiB(pid_t process) {
  return Field(ProcFile(PROC, process, "status"), "VmRSS:");
}

std::int64_t PeakResidentKiB(pid_t process) {
  return Field(ProcFile(PROC, process, "status"), "VmHWM:");
}

void ResetPeakResident(pid_t process) {
  // The temporary stream is flushed and closed at the end of the statement, so the reset has been
  // written before the function returns.
  std::ofstream(std::string(PROC) + "/" + std::to_string(process) + "/clear_refs") << "5";
}

}  // namespace bench
