#include "engine/webkit/egl_vendor_hiding.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/gtk/own_environment.h"

namespace engine_webkit {
namespace {

// Whether `path` is a folder of this user's that holds nothing: GLVND would load the vendor
// library that any JSON file there names, so a folder that others can write, or one that holds
// anything, is not used.
bool IsOwnEmptyFolder(const char* path) {
  struct stat status {};
  if (lstat(path, &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != geteuid() ||
      (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return false;
  }
  DIR* folder = opendir(path);
  if (folder == nullptr) return false;
  bool empty = true;
  while (const dirent* entry = readdir(folder)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
      empty = false;
      break;
    }
  }
  closedir(folder);
  return empty;
}

}  // namespace

bool HideEglVendors(const char* emptyFolder) {
  if (std::getenv(EGL_VENDOR_DIRS_VARIABLE) != nullptr ||
      std::getenv("__EGL_VENDOR_LIBRARY_FILENAMES") != nullptr ||
      std::getenv(HIDDEN_EGL_VENDORS_VARIABLE) != nullptr || emptyFolder[0] != '/' ||
      !IsOwnEmptyFolder(emptyFolder)) {
    return false;
  }
  platform::gtk::SetOwnEnvironmentDefault(HIDDEN_EGL_VENDORS_VARIABLE, emptyFolder);
  platform::gtk::SetOwnEnvironmentDefault(EGL_VENDOR_DIRS_VARIABLE, emptyFolder);
  return true;
}

}  // namespace engine_webkit
