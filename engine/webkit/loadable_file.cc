#include "engine/webkit/loadable_file.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

namespace engine_webkit {
namespace {

// The machine this process runs on, as an ELF header names it; 0 where the build knows no
// name, and then any machine passes (the loader still refuses a foreign one, without a crash).
constexpr std::uint16_t OWN_MACHINE =
#if defined(__x86_64__)
    EM_X86_64;
#elif defined(__aarch64__)
    EM_AARCH64;
#elif defined(__i386__)
    EM_386;
#elif defined(__arm__)
    EM_ARM;
#elif defined(__riscv)
    EM_RISCV;
#else
    0;
#endif

constexpr unsigned char OWN_CLASS = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
constexpr unsigned char OWN_BYTE_ORDER =
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;

// Reads exactly `size` bytes at `offset`; false when the file ends first or cannot be read.
bool ReadAt(int file, void* into, std::size_t size, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(file, bytes + done, size - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// `length` bytes from `offset` lie within a file of `size` bytes, with no overflow.
bool WithinFile(std::uint64_t offset, std::uint64_t length, std::uint64_t size) {
  return offset <= size && length <= size - offset;
}

std::string CheckOpenFile(int file) {
  struct stat status {};
  if (fstat(file, &status) != 0) return std::string("cannot be examined: ") + std::strerror(errno);
  if (!S_ISREG(status.st_mode)) return "is not a regular file";
  const auto size = static_cast<std::uint64_t>(status.st_size);

  ElfW(Ehdr) header{};
  if (size < sizeof header || !ReadAt(file, &header, sizeof header, 0) ||
      std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
    return "is not an ELF shared object";
  }
  if (header.e_ident[EI_CLASS] != OWN_CLASS || header.e_ident[EI_DATA] != OWN_BYTE_ORDER ||
      header.e_type != ET_DYN || (OWN_MACHINE != 0 && header.e_machine != OWN_MACHINE)) {
    return "is not a shared object for this machine";
  }
  if (header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phnum == 0 ||
      header.e_phnum == PN_XNUM) {
    return "has damaged program headers";
  }
  const std::uint64_t tableSize = static_cast<std::uint64_t>(header.e_phnum) * sizeof(ElfW(Phdr));
  if (!WithinFile(header.e_phoff, tableSize, size)) {
    return "is cut short: its program headers lie past its end";
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  if (!ReadAt(file, segments.data(), tableSize, header.e_phoff)) {
    return "cannot be read in full";
  }
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type == PT_LOAD && segment.p_memsz < segment.p_filesz) {
      return "has a damaged segment";
    }
    if (segment.p_filesz > 0 && !WithinFile(segment.p_offset, segment.p_filesz, size)) {
      return "is cut short: a segment lies past its end (" + std::to_string(size) +
             " bytes, a segment ends at " + std::to_string(segment.p_offset + segment.p_filesz) +
             ")";
    }
  }
  return "";
}

}  // namespace

std::string WhyNotLoadable(const std::string& path) {
  // O_NONBLOCK: opening a FIFO without a writer, or a device, returns at once.
  const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (file < 0) {
    return errno == ENOENT ? "does not exist"
                           : std::string("cannot be opened: ") + std::strerror(errno);
  }
  std::string reason = CheckOpenFile(file);
  close(file);
  return reason;
}

}  // namespace engine_webkit
