// A tmpfs mounted over a folder for a test (root only): a small one fills up, a read-only one
// refuses every new file. Unmounted again when it goes.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace vantrel::test {

class SmallMount {
 public:
  // options as mount(8) takes them for tmpfs: "size=64k", "ro"
  SmallMount(const std::filesystem::path& folder, const std::string& options, unsigned long flags = 0)
      : folder_(folder) {
    std::filesystem::create_directories(folder);
    mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", flags, options.c_str()) == 0;
  }
  ~SmallMount() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallMount(const SmallMount&) = delete;
  SmallMount& operator=(const SmallMount&) = delete;

  // False where the test may not mount (not root, or no CAP_SYS_ADMIN in a container): skip.
  bool mounted() const { return mounted_; }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
};

}  // namespace vantrel::test
