// A small disk for tests of full disks: a tmpfs of a few kilobytes mounted
// on a folder (the tests run as root in CI), taken away again at the end.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

struct SmallDisk {
  std::string path;
  bool mounted = false;

  // Mounts `bytes` of tmpfs on the folder at path, made if need be; mounted
  // says whether that could be done here.
  SmallDisk(const std::string& at, const char* size) : path(at) {
    std::filesystem::create_directories(path);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) umount2(path.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
};
