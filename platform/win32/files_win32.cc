// The file operations of platform/files.h on the Windows API: CreateFileW with CREATE_NEW for the
// exclusive create, MoveFileExW without MOVEFILE_REPLACE_EXISTING for the move that never
// replaces, and the file's own handle for removing it, so only that file can go.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

#include "platform/files.h"

namespace platform {
namespace {

// The errno that a Windows error means for the callers of platform/files.h.
int ErrnoFor(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
      return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
      return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

void SetErrnoFromLastError() {
  errno = ErrnoFor(GetLastError());
}

// The UTF-16 form of a UTF-8 path; false (errno EINVAL) for bytes that are not UTF-8, which no
// Windows name can hold.
bool WidePath(const std::string& path, std::wstring& wide) {
  wide.clear();
  if (path.empty()) {
    errno = ENOENT;
    return false;
  }
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                         static_cast<int>(path.size()), nullptr, 0);
  if (length <= 0) {
    errno = EINVAL;
    return false;
  }
  wide.resize(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                      wide.data(), length);
  return true;
}

// Marks the file that `file` refers to for deletion when its last handle closes. ReOpenFile
// opens that very file, not whatever its name leads to now, so nothing else can be removed.
void DeleteThroughHandle(HANDLE file) {
  const HANDLE again =
      ReOpenFile(file, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                 FILE_FLAG_OPEN_REPARSE_POINT);
  if (again == INVALID_HANDLE_VALUE) return;
  FILE_DISPOSITION_INFO disposition{TRUE};
  SetFileInformationByHandle(again, FileDispositionInfo, &disposition, sizeof disposition);
  CloseHandle(again);
}

}  // namespace

NameRules SystemNameRules() {
  return NameRules::WINDOWS;
}

ReadFault ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& content) {
  content.clear();
  std::wstring wide;
  if (!WidePath(path, wide)) return errno == ENOENT ? ReadFault::Missing : ReadFault::Unexaminable;
  WIN32_FILE_ATTRIBUTE_DATA attributes{};
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes)) {
    SetErrnoFromLastError();
    return errno == ENOENT ? ReadFault::Missing : ReadFault::Unexaminable;
  }
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return ReadFault::Folder;
  if (attributes.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return ReadFault::NotRegularFile;
  // Opening a named pipe or a device by name can wait or talk to it; the type check above and
  // the one on the handle below keep to files on a disk.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    SetErrnoFromLastError();
    return errno == ENOENT ? ReadFault::Missing : ReadFault::Unopenable;
  }
  ReadFault fault = ReadFault::NoFault;
  LARGE_INTEGER size{};
  if (GetFileType(file) != FILE_TYPE_DISK) {
    fault = ReadFault::NotRegularFile;
  } else if (!GetFileSizeEx(file, &size)) {
    SetErrnoFromLastError();
    fault = ReadFault::Unreadable;
  } else if (static_cast<std::uint64_t>(size.QuadPart) > maxBytes) {
    fault = ReadFault::TooLarge;
  } else {
    char buffer[4096];
    for (;;) {
      DWORD got = 0;
      if (!ReadFile(file, buffer, sizeof buffer, &got, nullptr)) {
        SetErrnoFromLastError();
        fault = ReadFault::Unreadable;
        break;
      }
      if (got == 0) break;
      content.append(buffer, got);
      if (content.size() > maxBytes) {
        fault = ReadFault::TooLarge;
        break;
      }
    }
  }
  const int error = errno;
  CloseHandle(file);
  errno = error;
  return fault;
}

// CREATE_NEW makes the existence check and the creation one step and fails on anything at the
// name; FILE_FLAG_OPEN_REPARSE_POINT keeps a link from being followed. Others may read the file
// while it is written, as on Linux (the C library's fopen shares reading and writing, not
// deletion, so this handle asks for no DELETE access), and FILE_SHARE_DELETE lets
// RemoveCreatedFile open the same file again for its removal.
std::FILE* CreateNewFile(const std::string& path) {
  std::wstring wide;
  if (!WidePath(path, wide)) return nullptr;
  const HANDLE file = CreateFileW(
      wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A folder at the name is refused with ACCESS_DENIED; it is in the way all the same.
    errno = GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES ? EEXIST : ErrnoFor(error);
    return nullptr;
  }
  const int descriptor =
      _open_osfhandle(reinterpret_cast<std::intptr_t>(file), _O_WRONLY | _O_BINARY);
  if (descriptor < 0) {
    DeleteThroughHandle(file);
    CloseHandle(file);
    errno = EMFILE;
    return nullptr;
  }
  std::FILE* stream = _fdopen(descriptor, "wb");
  if (stream == nullptr) {
    const int error = errno;
    DeleteThroughHandle(file);
    _close(descriptor);
    errno = error;
  }
  return stream;
}

// The removal goes through the stream's own handle, so it can only ever remove the file that
// CreateNewFile made, wherever its name has gone meanwhile.
void RemoveCreatedFile(const std::string& path, std::FILE* stream) {
  (void)path;
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  if (handle != INVALID_HANDLE_VALUE) DeleteThroughHandle(handle);
  std::fclose(stream);
}

// The attributes of a link are its own, so a dangling link counts as taken too. Names that
// differ only by case are one name on Windows' file systems, and are found here as such.
bool PathIsTaken(const std::string& path) {
  std::wstring wide;
  if (!WidePath(path, wide)) return false;
  if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  SetErrnoFromLastError();
  return false;
}

bool MoveWithoutReplacing(const std::string& from, const std::string& to) {
  std::wstring wideFrom;
  std::wstring wideTo;
  if (!WidePath(from, wideFrom) || !WidePath(to, wideTo)) return false;
  if (MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH)) return true;
  const DWORD error = GetLastError();
  // Something at the target (a folder gives ACCESS_DENIED) is EEXIST, whatever the error said.
  errno = GetFileAttributesW(wideTo.c_str()) != INVALID_FILE_ATTRIBUTES ? EEXIST : ErrnoFor(error);
  return false;
}

}  // namespace platform
