// ModulePath of a program started from a folder whose name is not UTF-8 keeps the folder's bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/shift_jis_names.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

TEST(ModulePath, AFolderNamedInShiftJisKeepsItsBytes) {
  const test::TempDir dir;
  const std::filesystem::path folder = dir.path() / std::string(test::kShiftJisModel);
  std::filesystem::create_directories(folder);
  const std::filesystem::path copy = folder / "print_module_path";
  std::filesystem::copy_file(VANTREL_PRINT_MODULE_PATH, copy);
  test::ChildProcess child({copy.string()});
  ASSERT_TRUE(child.started());
  child.closeInput();
  EXPECT_EQ(child.readAll(), copy.string());
  EXPECT_EQ(child.wait(), 0);
}

}  // namespace
}  // namespace vantrel
