#include "launcher/instance_identity.h"

#include <cstdio>

std::string MakeInstanceIdentity(std::uint32_t userId, const std::string& deploymentFolder) {
  // A digest, because a bus name may hold only letters, digits, "_" and "-", and at most 255
  // characters, while a folder's path may hold anything.
  std::uint64_t digest = 0xCBF29CE484222325ull;
  for (const char c : deploymentFolder) {
    digest ^= static_cast<unsigned char>(c);
    digest *= 0x100000001B3ull;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(digest));
  return "org.velkaran.Launcher.U" + std::to_string(userId) + ".D" + digits;
}
