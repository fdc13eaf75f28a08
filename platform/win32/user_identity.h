#pragma once

// Who the launcher runs as, in the forms the Win32 backend's parts need: the user's security
// identifier for the access lists that keep the launcher's objects and folders to that user, and
// the identifier's text for the number platform.h's GetUserId gives. Never included by portable
// code.

#include <string>

#include "platform/win32/windows_api.h"

namespace platform::win32 {

// The text form ("S-1-5-21-...") of the process token's user; empty when the token cannot be
// read. Any thread.
std::wstring CurrentUserSidText();

// A security descriptor in the Windows API's own description language (SDDL), made into the
// self-relative form that SECURITY_ATTRIBUTES carries, and freed with it.
class SecurityDescriptor {
 public:
  // Empty (Get() is null) when the text does not describe a descriptor.
  explicit SecurityDescriptor(const std::wstring& sddl);
  ~SecurityDescriptor();
  SecurityDescriptor(const SecurityDescriptor&) = delete;
  SecurityDescriptor& operator=(const SecurityDescriptor&) = delete;

  PSECURITY_DESCRIPTOR Get() const { return descriptor_; }

 private:
  PSECURITY_DESCRIPTOR descriptor_ = nullptr;
};

}  // namespace platform::win32
