#pragma once

// Which launchers are one and the same: those that one user runs from one deployment folder.
// Such launchers share the deployment's engine cache and its login, so only one of them may run
// at a time on a desktop session.

#include <cstdint>
#include <string>

// The identity of the launcher that user `userId` runs from `deploymentFolder`, as a name that
// the session bus accepts: "org.velkaran.Launcher.U<user number>.D<16 hexadecimal digits>", the
// digits a 64-bit FNV-1a digest of the folder's path. The same user and folder always give the
// same identity; another user or another folder gives another one (folders whose digests collide
// aside).
std::string MakeInstanceIdentity(std::uint32_t userId, const std::string& deploymentFolder);
