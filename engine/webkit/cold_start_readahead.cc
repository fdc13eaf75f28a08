/*
 * Finds the shared libraries that a module and a driver depend on, and asks the kernel to bring
 * them into the page cache early. EngineFilesToReadAhead walks the dependency graph:
 * NeededLibraries reads the names out of each ELF file, the given folders resolve them, and files
 * already mapped or cached are left out. MappedFiles and LooksCached fit those two filters, and
 * ReadAhead takes the resulting list. Failures are not reported; they only make the result
 * shorter.
 */
#include "engine/webkit/cold_start_readahead.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <set>

namespace engine_webkit {
namespace {

// Bounds that no library of a desktop reaches, so that a damaged file cannot make the reader
// allocate or loop without end.
constexpr std::size_t MAX_PROGRAM_HEADERS = 256;
constexpr std::size_t MAX_DYNAMIC_ENTRIES = 4096;
constexpr std::size_t MAX_NAME_LENGTH = 255;

// Owns one descriptor, or -1 when opening failed. Copying is deleted because two owners would
// close the same descriptor twice.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path)
      : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)) {}
  ~ReadOnlyFile() {
    if (fd_ >= 0) close(fd_);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  int fd() const { return fd_; }
  // Also false when the file could not be opened; `size` is written only on success.
  bool IsRegular(off_t* size) const {
    struct stat status;
    if (fd_ < 0 || fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) return false;
    *size = status.st_size;
    return true;
  }
  // Reads exactly `length` bytes at `offset`, or fails.
  bool ReadAt(void* buffer, std::size_t length, std::uint64_t offset) const {
    auto* bytes = static_cast<char*>(buffer);
    while (length > 0) {
      const ssize_t got = pread(fd_, bytes, length, static_cast<off_t>(offset));
      // A signal may interrupt the read before any byte arrives, so that case is retried. A result
      // of 0 means the file ended before `length` bytes.
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      bytes += got;
      length -= static_cast<std::size_t>(got);
      offset += static_cast<std::uint64_t>(got);
    }
    return true;
  }

 private:
  int fd_;
};

bool HostIsLittleEndian() {
  const std::uint16_t probe = 1;
  unsigned char first;
  std::memcpy(&first, &probe, 1);
  return first == 1;
}

// The file offset of the virtual address `address`, through the loadable segment that holds it.
bool FileOffsetOf(const std::vector<Elf64_Phdr>& headers, std::uint64_t address,
                  std::uint64_t* offset) {
  for (const Elf64_Phdr& header : headers) {
    // The first comparison keeps the subtraction from wrapping. Using the size in the file leaves
    // out addresses that exist only in memory. With a segment at address 0x2000 and offset 0x1000,
    // address 0x2010 gives offset 0x1010.
    if (header.p_type == PT_LOAD && address >= header.p_vaddr &&
        address - header.p_vaddr < header.p_filesz) {
      *offset = header.p_offset + (address - header.p_vaddr);
      return true;
    }
  }
  return false;
}

// Resolves symbolic links, so a library reached under two names gets one spelling. A path that
// does not resolve gives an empty string.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Where the dynamic loader would find `name` among `folders`: the first that holds it. Names
// with a slash are paths of their own and are not looked up.
std::string FindLibrary(const std::string& name, const std::vector<std::string>& folders) {
  if (name.find('/') != std::string::npos) return std::string();
  for (const std::string& folder : folders) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return std::string();
}

}  // namespace

// Program headers lead to the dynamic segment, whose entries give the string table and the offsets
// of the names in it. A malformed file gives an empty list, never a partial one, just like a file
// that needs nothing.
std::vector<std::string> NeededLibraries(const std::string& path) {
  std::vector<std::string> needed;
  ReadOnlyFile file(path);
  off_t size = 0;
  if (!file.IsRegular(&size)) return needed;
  const auto fileSize = static_cast<std::uint64_t>(size);

  Elf64_Ehdr header;
  if (fileSize < sizeof header || !file.ReadAt(&header, sizeof header, 0)) return needed;
  // The structures are read straight into memory, so word size and byte order must match the host.
  // The offset is checked before it is subtracted from the file size, because adding offset and
  // length could overflow.
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64 ||
      header.e_ident[EI_DATA] != (HostIsLittleEndian() ? ELFDATA2LSB : ELFDATA2MSB) ||
      header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0 ||
      header.e_phnum > MAX_PROGRAM_HEADERS || header.e_phoff > fileSize ||
      fileSize - header.e_phoff < header.e_phnum * sizeof(Elf64_Phdr)) {
    return needed;
  }
  std::vector<Elf64_Phdr> programHeaders(header.e_phnum);
  if (!file.ReadAt(programHeaders.data(), programHeaders.size() * sizeof(Elf64_Phdr),
                   header.e_phoff)) {
    return needed;
  }

  const Elf64_Phdr* dynamicSegment = nullptr;
  for (const Elf64_Phdr& programHeader : programHeaders) {
    if (programHeader.p_type == PT_DYNAMIC) dynamicSegment = &programHeader;
  }
  if (dynamicSegment == nullptr || dynamicSegment->p_offset > fileSize ||
      fileSize - dynamicSegment->p_offset < dynamicSegment->p_filesz) {
    return needed;
  }
  const std::size_t count =
      std::min<std::size_t>(dynamicSegment->p_filesz / sizeof(Elf64_Dyn), MAX_DYNAMIC_ENTRIES);
  std::vector<Elf64_Dyn> entries(count);
  if (count == 0 ||
      !file.ReadAt(entries.data(), count * sizeof(Elf64_Dyn), dynamicSegment->p_offset)) {
    return needed;
  }

  std::uint64_t tableAddress = 0;
  std::uint64_t tableSize = 0;
  std::vector<std::uint64_t> nameOffsets;
  for (const Elf64_Dyn& entry : entries) {
    if (entry.d_tag == DT_NULL) break;
    if (entry.d_tag == DT_STRTAB) tableAddress = entry.d_un.d_ptr;
    if (entry.d_tag == DT_STRSZ) tableSize = entry.d_un.d_val;
    // Only the offset is kept here, since the string table's entry may come later in the list.
    if (entry.d_tag == DT_NEEDED) nameOffsets.push_back(entry.d_un.d_val);
  }
  std::uint64_t tableOffset = 0;
  // The dynamic section gives the string table as a virtual address, which has to be translated
  // before it can be read from the file.
  if (nameOffsets.empty() || !FileOffsetOf(programHeaders, tableAddress, &tableOffset) ||
      tableOffset > fileSize || fileSize - tableOffset < tableSize) {
    return needed;
  }

  for (std::uint64_t nameOffset : nameOffsets) {
    if (nameOffset >= tableSize) return {};
    // One byte beyond the longest name makes room for the terminator: a 255-character name is read
    // as 256 bytes, while a longer one shows no null there and is rejected.
    const std::size_t length = static_cast<std::size_t>(
        std::min<std::uint64_t>(tableSize - nameOffset, MAX_NAME_LENGTH + 1));
    std::string name(length, '\0');
    if (!file.ReadAt(name.data(), length, tableOffset + nameOffset)) return {};
    const std::size_t end = name.find('\0');
    if (end == std::string::npos || end == 0) return {};
    name.resize(end);
    needed.push_back(name);
  }
  return needed;
}

std::set<std::string> MappedFiles() {
  std::set<std::string> files;
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (maps == nullptr) return files;
  char line[4096];
  while (std::fgets(line, sizeof line, maps) != nullptr) {
    // The path starts at the first slash of a line; mappings without a file have none and are
    // skipped.
    const char* path = std::strchr(line, '/');
    if (path == nullptr) continue;
    std::string file(path);
    if (!file.empty() && file.back() == '\n') file.pop_back();
    files.insert(file);
  }
  std::fclose(maps);
  return files;
}

// Samples one byte in the middle of the file to stand for the whole. Files that are empty or
// cannot be opened count as cached, which keeps them out of the read-ahead.
bool LooksCached(const std::string& path) {
  ReadOnlyFile file(path);
  off_t size = 0;
  if (!file.IsRegular(&size) || size == 0) return true;
  char byte;
  iovec vector{&byte, 1};
  // RWF_NOWAIT makes a read that would wait for the disk fail with EAGAIN instead.
  if (preadv2(file.fd(), &vector, 1, size / 2, RWF_NOWAIT) >= 0) return true;
  // Only EAGAIN shows that the data would have to come from the disk; another error, such as an
  // unsupported flag, counts as cached.
  return errno != EAGAIN;
}

std::vector<std::string> EngineFilesToReadAhead(
    const std::string& modulePath, const std::string& driverPath,
    const std::vector<std::string>& libraryFolders, const std::set<std::string>& mapped,
    const std::function<bool(const std::string&)>& isCached) {
  std::vector<std::string> files;
  // Kept across both roots, so a library they share is listed once.
  std::set<std::string> seen;
  std::deque<std::string> pending;
  auto consider = [&](const std::string& path) {
    if (path.empty()) return;
    const std::string real = RealPath(path);
    // Recording the path before the other tests means each file is probed at most once and
    // circular dependencies come to an end.
    if (real.empty() || !seen.insert(real).second || mapped.count(real) != 0) return;
    // A file left out here or above is not queued either, so its own dependencies are not followed
    // from it.
    if (isCached(real)) return;
    files.push_back(real);
    pending.push_back(real);
  };
  // Breadth first from each root in turn: the module's own graph is mapped first, the driver
  // only once the engine draws.
  for (const std::string& root : {modulePath, driverPath}) {
    consider(root);
    while (!pending.empty()) {
      const std::string file = pending.front();
      pending.pop_front();
      for (const std::string& name : NeededLibraries(file)) {
        consider(FindLibrary(name, libraryFolders));
      }
    }
  }
  return files;
}

void ReadAhead(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    ReadOnlyFile file(path);
    // A length of 0 reaches to the end of the file. The pages belong to the page cache and not to
    // the descriptor, so closing it right afterwards loses nothing.
    if (file.fd() >= 0) posix_fadvise(file.fd(), 0, 0, POSIX_FADV_WILLNEED);
  }
}

}  // namespace engine_webkit
