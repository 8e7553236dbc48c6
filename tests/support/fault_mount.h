// A FUSE file system (tests/support/fault_fs.py, python3-fusepy) over a folder, mounted for a
// test: reads of the files it is told to fail return EIO from a byte on, and it has no
// O_TMPFILE. Unmounted again when it goes.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"

namespace vantrel::test {

class FaultMount {
 public:
  FaultMount(const std::filesystem::path& backing, const std::filesystem::path& mountpoint,
             const std::vector<std::string>& failing = {}, long failAfter = 0)
      : mountpoint_(mountpoint) {
    std::filesystem::create_directories(backing);
    std::filesystem::create_directories(mountpoint);
    if (::access("/dev/fuse", R_OK | W_OK) != 0 || ::access(kPython, X_OK) != 0) return;
    std::vector<std::string> args = {kPython, VANTREL_FAULT_FS, backing.string(), mountpoint.string(),
                                      "--fail-after", std::to_string(failAfter)};
    for (const std::string& name : failing) {
      args.push_back("--fail");
      args.push_back(name);
    }
    struct stat before {};
    if (::stat(mountpoint.c_str(), &before) != 0) return;
    process_ = std::make_unique<ChildProcess>(args);
    if (!process_->started()) return;
    // mounted once the folder is another file system's root
    for (int i = 0; i < 200 && !mounted_; ++i) {
      struct stat now {};
      if (process_->tryWait()) return;  // fusepy missing, or no permission to mount
      mounted_ = ::stat(mountpoint.c_str(), &now) == 0 && now.st_dev != before.st_dev;
      if (!mounted_) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
  }
  ~FaultMount() {
    if (mounted_) {
      ChildProcess unmount({"/bin/fusermount3", "-u", "-z", mountpoint_.string()});
      unmount.wait();
    }
    if (process_) process_->wait();
  }
  FaultMount(const FaultMount&) = delete;
  FaultMount& operator=(const FaultMount&) = delete;

  // False where FUSE is not to be had (no /dev/fuse, no python3-fusepy, no right to mount): skip.
  bool mounted() const { return mounted_; }

 private:
  static constexpr const char* kPython = "/usr/bin/python3";
  std::filesystem::path mountpoint_;
  std::unique_ptr<ChildProcess> process_;
  bool mounted_ = false;
};

}  // namespace vantrel::test
