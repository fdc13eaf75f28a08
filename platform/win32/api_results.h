#pragma once

// What the Windows API's calls give back, read the same way across the backend: a handle that may
// name nothing, and an error code as the text of a diagnostic line. Never included by portable
// code.

#include <string>

#include "platform/win32/wide_text.h"
#include "platform/win32/windows_api.h"

namespace platform::win32 {

// The system's description of `error` in its own language, without the full stop and line end
// that FormatMessage gives it, followed by " (error <number>)" so that support can look the
// number up whatever the language: "Access is denied (error 5)". Only " (error <number>)" for a
// code the system does not describe.
inline std::string DescribeError(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string described = length > 0 ? Narrow(text, length) : std::string();
  if (text != nullptr) LocalFree(text);
  while (!described.empty() && (described.back() == '\n' || described.back() == '\r' ||
                                described.back() == ' ' || described.back() == '.')) {
    described.pop_back();
  }
  return described + " (error " + std::to_string(error) + ")";
}

// Whether `handle` names something: the Windows API says "none" both with null and with
// INVALID_HANDLE_VALUE, depending on the call.
inline bool IsUsableHandle(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

}  // namespace platform::win32
