// Output paths that reach the model or one of its side files only as the system resolves them
// (links followed before "..", folders the export makes, hard links), for vantrel-convert and the
// window's export alike.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace vantrel::test {

// Under root: x/m.mqo with its settings file and both comment files, x/lone.mqo with none,
// x/y/, and the working folder w/ holding links to x/y (lnk, lnk2 -> lnk, abs with an absolute
// target), links to files (file.pmd, chain.pmd -> chain2.pmd -> the settings file,
// dangling.pmd -> lone's absent comment) and hard.pmd, a hard link to the model.
inline void makeHostileLayout(const std::filesystem::path& root, const std::filesystem::path& dollFolder) {
  namespace fs = std::filesystem;
  fs::create_directories(root / "x/y");
  fs::create_directories(root / "w");
  fs::copy_file(dollFolder / "doll.mqo", root / "x/m.mqo");
  fs::copy_file(dollFolder / "doll.xml", root / "x/m.xml");
  fs::copy_file(dollFolder / "doll_ja.txt", root / "x/m_ja.txt");
  fs::copy_file(dollFolder / "doll_en.txt", root / "x/m_en.txt");
  fs::copy_file(dollFolder / "doll.mqo", root / "x/lone.mqo");
  fs::copy_file(dollFolder / "服の柄.bmp", root / "x/服の柄.bmp");  // the texture it names
  const fs::path w = root / "w";
  fs::create_directory_symlink("../x/y", w / "lnk");
  fs::create_directory_symlink("lnk", w / "lnk2");
  fs::create_directory_symlink(root / "x/y", w / "abs");
  fs::create_symlink("../x/m.mqo", w / "file.pmd");
  fs::create_symlink("chain2.pmd", w / "chain.pmd");
  fs::create_symlink("../x/m.xml", w / "chain2.pmd");
  fs::create_symlink("../x/lone_ja.txt", w / "dangling.pmd");
  fs::create_hard_link(root / "x/m.mqo", w / "hard.pmd");
}

struct HostileOutput {
  std::string what;
  std::string input;   // from w/
  std::string output;  // from w/, or absolute
  bool isModel;        // the input model, else a side file read for it
};

// Each is exported with the settings file and the comments asked for.
inline std::vector<HostileOutput> hostileOutputs(const std::filesystem::path& root) {
  return {
      {"a missing folder, a link to a folder and ..", "../x/m.mqo", "missing/../lnk/../m.mqo", true},
      {"the settings file the same way", "../x/m.mqo", "nope/../lnk/../m.xml", false},
      {"two missing folders", "../x/m.mqo", "a/b/../../lnk/../m.mqo", true},
      {"a link to a folder and ..", "../x/m.mqo", "lnk/../m_ja.txt", false},
      {"a link to a link to a folder", "../x/m.mqo", "lnk2/../m_en.txt", false},
      {"an absolute link to a folder", "../x/m.mqo", "abs/../m.mqo", true},
      {"a plain ..", "../x/m.mqo", "../x/y/../m.xml", false},
      {"a link to the model", "../x/m.mqo", "file.pmd", true},
      {"a chain of links", "../x/m.mqo", "chain.pmd", false},
      {"a hard link", "../x/m.mqo", "hard.pmd", true},
      {"an absolute path", "../x/m.mqo", (root / "w/missing/../../x/./m.mqo").string(), true},
      {"the model read through the link", "lnk/../m.mqo", "../x/m.mqo", true},
      {"a settings file not there yet", "../x/lone.mqo", "nope/../lnk/../lone.xml", false},
      {"a link to a comment file not there yet", "../x/lone.mqo", "dangling.pmd", false},
  };
}

// Every entry under root with its bytes (a link with its target, a folder as such).
inline std::map<std::string, std::string> treeContents(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (e.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(e.path()).string();
    } else if (e.is_directory()) {
      entries[name] = "folder";
    } else {
      entries[name] = readBytes(e.path());
    }
  }
  return entries;
}

}  // namespace vantrel::test
