/*
 * Exercises the path helpers of s3d::FileSystem on a POSIX file system. ParentPath, FileName and
 * BaseName split text only at '/', read doubled separators as one, drop '.' but leave '..' for the
 * kernel, and make relative names absolute against the working folder. Exists and Resolve match
 * each name exactly first and otherwise without regard to letter case. Names are bytes: non-UTF-8
 * names round-trip through FromNative and toNative, and a backslash byte belongs to its name.
 * ReadFile returns bytes only for regular files within a size limit.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "tests/support/shift_jis_names.h"
#include "tests/support/temp_dir.h"

namespace {

using s3d::Optional;
using s3d::String;
namespace FileSystem = s3d::FileSystem;
using vantrel::test::TempDir;

// Expected ParentPath, FileName and BaseName of one path.
struct PathCase {
  const char16_t* path;
  const char16_t* parent;
  const char16_t* fileName;
  const char16_t* baseName;
};

TEST(FileSystemPaths, ParentFileAndBaseNames) {
  // BaseName cuts at the last dot, so a.b.mqo gives a.b, but a name whose only dot leads it stays
  // whole, and .. gives . because its last dot is the second one. ParentPath ends in a separator:
  // after a trailing separator it is the folder above, and after a final .. it appends a further
  // ../ instead of folding the text.
  const PathCase cases[] = {
      {u"/m/a.mqo", u"/m/", u"a.mqo", u"a"},
      {u"/m/a.b.mqo", u"/m/", u"a.b.mqo", u"a.b"},
      {u"/m/sub/", u"/m/", u"", u""},       // a trailing separator: the folder above
      {u"/m/sub//", u"/m/", u"", u""},
      {u"/m", u"/", u"m", u"m"},
      {u"/", u"/", u"", u""},
      {u"/m/t\\a.png", u"/m/", u"t\\a.png", u"t\\a"},  // "\\" is a byte of a name
      {u"/m\\t/a", u"/m\\t/", u"a", u"a"},
      {u"/m//t///a.mqo", u"/m/t/", u"a.mqo", u"a"},   // doubled separators read as one
      {u"/m/./t/../a.mqo", u"/m/t/../", u"a.mqo", u"a"},  // ".." left for the kernel
      {u"/m/t/..", u"/m/t/../../", u"..", u"."},
      {u"/m/.hidden", u"/m/", u".hidden", u".hidden"},
      {u"/m/noext", u"/m/", u"noext", u"noext"},
      {u"/\u30E2\u30C7\u30EB/\u982D.mqo", u"/\u30E2\u30C7\u30EB/", u"\u982D.mqo", u"\u982D"},
  };
  for (const PathCase& c : cases) {
    const String path(c.path);
    EXPECT_EQ(FileSystem::ParentPath(path), String(c.parent)) << path.toUTF8();
    EXPECT_EQ(FileSystem::FileName(path), String(c.fileName)) << path.toUTF8();
    EXPECT_EQ(FileSystem::BaseName(path), String(c.baseName)) << path.toUTF8();
  }
  // An empty path gives empty results rather than the working folder.
  EXPECT_EQ(FileSystem::ParentPath(String()), String());
  EXPECT_EQ(FileSystem::FileName(String()), String());
  EXPECT_EQ(FileSystem::BaseName(String()), String());
}

// Changes the process's working folder, which every later test shares, and sets it back at the
// end.
TEST(FileSystemPaths, RelativePathsAreMadeAbsoluteAgainstTheWorkingFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "w" / "x");
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path() / "w");
  const String cwd = String::FromUTF8(std::filesystem::current_path().string());
  EXPECT_EQ(FileSystem::ParentPath(u"a.mqo"), cwd + u"/");
  EXPECT_EQ(FileSystem::ParentPath(u"x/a.mqo"), cwd + u"/x/");
  // The backslash is no separator, so x\a.mqo is one file name directly in the working folder.
  EXPECT_EQ(FileSystem::ParentPath(u"x\\a.mqo"), cwd + u"/");
  EXPECT_EQ(FileSystem::ParentPath(u"../a.mqo"), cwd + u"/../");
  // a drive letter is a relative name here, and names nothing
  EXPECT_EQ(FileSystem::ParentPath(u"C:/t/a.png"), cwd + u"/C:/t/");
  EXPECT_FALSE(FileSystem::Exists(u"C:/t/a.png"));
  dir.write("w/x/rel.txt", "x");
  EXPECT_TRUE(FileSystem::Exists(u"x/rel.txt"));
  // Letter-case folding also applies to relative names once they are joined to the working folder.
  EXPECT_TRUE(FileSystem::Exists(u"X/REL.TXT"));
  EXPECT_FALSE(FileSystem::Exists(u"x\\rel.txt"));
  std::filesystem::current_path(previous);
}

// Each path component is looked up exactly and, failing that, without regard to case; a trailing
// separator requires a folder.
TEST(FileSystemExists, ExactThenWithoutRegardToLetterCase) {
  TempDir dir;
  dir.write("Model/Texture/Body.PNG", "x");
  dir.write("Model/\u30C6\u30AF\u30B9\u30C1\u30E3/\uFF21.bmp", "x");  // テクスチャ/Ａ.bmp
  const String root = dir.str();
  // Each rel begins with '/', so it is appended directly to the temporary root.
  const struct {
    const char16_t* rel;
    bool exists;
  } cases[] = {
      {u"/Model/Texture/Body.PNG", true},
      {u"/model/texture/body.png", true},
      {u"/MODEL/TEXTURE/BODY.png", true},
      {u"/model\\texture\\body.png", false},  // one name with "\\" bytes in it
      {u"/Model//Texture/Body.PNG", true},
      {u"/model//texture//body.png", true},
      {u"/Model/Texture", true},
      {u"/model/texture/", true},
      {u"/Model/Texture/Body.PNG/", false},  // a file is no folder
      {u"/Model/Texture/Body.jpg", false},
      {u"/Model/Textures/Body.PNG", false},
      {u"/Model/\u30C6\u30AF\u30B9\u30C1\u30E3/\uFF41.BMP", true},  // full-width letters fold too
      {u"/Model/\u30C6\u30AF\u30B9\u30C1\u30E3/a.bmp", false},     // but are not ascii
  };
  for (const auto& c : cases) EXPECT_EQ(FileSystem::Exists(root + c.rel), c.exists) << String(c.rel).toUTF8();
  // An empty path never exists.
  EXPECT_FALSE(FileSystem::Exists(String()));
}

// Resolve returns the spelling found on disk, with doubled separators collapsed, and nothing when
// any component is missing.
TEST(FileSystemResolve, GivesTheNameOnDisk) {
  TempDir dir;
  dir.write("Tex/Body.PNG", "x");
  const String root = dir.str();
  EXPECT_EQ(FileSystem::Resolve(root + u"/Tex/Body.PNG"), root + u"/Tex/Body.PNG");
  // The backslash makes Tex\Body.PNG a single name, which does not exist.
  EXPECT_FALSE(FileSystem::Resolve(root + u"/Tex\\Body.PNG").has_value());
  EXPECT_EQ(FileSystem::Resolve(root + u"/tex//body.png"), FileSystem::Resolve(root + u"/Tex/Body.PNG"));
  EXPECT_FALSE(FileSystem::Resolve(root + u"/tex/missing.png").has_value());
}

// An exact name wins even when another entry differs only by case; with no exact entry the lowest
// candidate in byte order is taken, and B.TXT is found for b.txt as the only candidate.
TEST(FileSystemResolve, PrefersTheExactNameAndThenByteOrder) {
  TempDir dir;
  dir.write("a.txt", "lower");
  dir.write("A.txt", "upper");
  dir.write("B.TXT", "b");
  const String root = dir.str();
  EXPECT_EQ(FileSystem::Resolve(root + u"/a.txt"), root + u"/a.txt");
  EXPECT_EQ(FileSystem::Resolve(root + u"/A.txt"), root + u"/A.txt");
  EXPECT_EQ(FileSystem::Resolve(root + u"/A.TXT"), root + u"/A.txt");  // 'A' sorts before 'a'
  EXPECT_EQ(FileSystem::Resolve(root + u"/b.txt"), root + u"/B.TXT");
}

// kShiftJisModel is a byte string that FromNative keeps as bytes, so the folder and file are found
// and read by those bytes and come back unchanged through toNative.
TEST(FileSystemNames, ANameThatIsNotUTF8IsFoundReadAndListedAsItIs) {
  TempDir dir;
  const std::string shiftJis(vantrel::test::kShiftJisModel);
  dir.write(shiftJis + "/" + shiftJis + ".mqo", "Metasequoia Document");
  const String folder = dir.str() + u"/" + String::FromNative(shiftJis);
  const String model = folder + u"/" + String::FromNative(shiftJis + ".MQO");  // found without regard to case
  const Optional<String> found = FileSystem::Resolve(model);
  ASSERT_TRUE(found.has_value());
  // Resolve replaces the folded spelling .MQO with the one on disk, .mqo.
  EXPECT_EQ(found->toNative(), dir.path().string() + "/" + shiftJis + "/" + shiftJis + ".mqo");
  EXPECT_EQ(FileSystem::ReadFile(model, 1024).bytes, std::string("Metasequoia Document"));
  EXPECT_EQ(FileSystem::BaseName(*found).nativeAsText(), String(u"モデル"));
}

// The second byte of ソ, 表, 能 and 十 in code page 932 is the byte of "\": in a native name
// it separates nothing, in a folder's name as in a file's.
TEST(FileSystemNames, ABackslashByteBelongsToTheName) {
  // Each name is made both as a folder and as a file inside it, so splitting, case folding and
  // reading must all keep the backslash byte inside the name.
  for (const vantrel::test::ShiftJisName& name : vantrel::test::kBackslashByteNames) {
    const std::string bytes(name.bytes);
    SCOPED_TRACE(String(name.text).toUTF8());
    TempDir dir;
    dir.write(bytes + "/" + bytes + ".mqo", "Metasequoia Document");
    const String folder = dir.str() + u"/" + String::FromNative(bytes) + u"/";
    const String model = folder + String::FromNative(bytes + ".mqo");
    EXPECT_EQ(FileSystem::ParentPath(model), folder);
    EXPECT_EQ(FileSystem::FileName(model), String::FromNative(bytes + ".mqo"));
    EXPECT_EQ(FileSystem::BaseName(model).nativeAsText(), String(name.text));
    EXPECT_EQ(FileSystem::Resolve(model), model);
    // Folding the extension still resolves to the exact model path.
    EXPECT_EQ(FileSystem::Resolve(folder + String::FromNative(bytes + ".MQO")), model);
    EXPECT_EQ(FileSystem::ReadFile(model, 1024).bytes, std::string("Metasequoia Document"));
  }
}

// With lnk a link to x/y, "lnk/.." is x, whatever the text says.
TEST(FileSystemLinks, DotDotIsTakenAfterTheLinkBeforeIt) {
  TempDir dir;
  dir.write("x/m.mqo", "in x");
  dir.write("w/m.mqo", "in w");
  std::filesystem::create_directories(dir.file("x/y"));
  // The link text is relative to w, so lnk points at x/y and lnk/.. is x, not w.
  std::filesystem::create_directory_symlink("../x/y", dir.file("w/lnk"));
  const String viaLink = dir.str("w/lnk/../m.mqo");
  EXPECT_EQ(FileSystem::ReadFile(viaLink, 100).bytes, std::string("in x"));
  // Case folding works through the link and the .. component, and the result still reads the file
  // in x.
  const Optional<String> folded = FileSystem::Resolve(dir.str("w/LNK/../M.MQO"));
  ASSERT_TRUE(folded.has_value());
  EXPECT_EQ(FileSystem::ReadFile(*folded, 100).bytes, std::string("in x"));
  // ParentPath keeps lnk/.. as text; the kernel resolves it only when the file is opened.
  EXPECT_EQ(FileSystem::ParentPath(viaLink), dir.str("w/lnk/../"));
  EXPECT_EQ(FileSystem::ReadFile(FileSystem::ParentPath(viaLink) + u"m.mqo", 100).bytes, std::string("in x"));
  // ParentPath of w/lnk/.. is w/lnk/../../, which the kernel takes to x and then to the temporary
  // root, so w/m.mqo there is the file in w.
  EXPECT_EQ(FileSystem::ReadFile(FileSystem::ParentPath(dir.str("w/lnk/..")) + u"w/m.mqo", 100).bytes,
            std::string("in w"));
}

// ModulePath is absolute and names this test binary, platform_tests, which exists.
TEST(FileSystemModulePath, IsTheRunningTestProgram) {
  const String path = FileSystem::ModulePath();
  EXPECT_TRUE(path.startsWith(u'/'));
  EXPECT_EQ(FileSystem::FileName(path), String(u"platform_tests"));
  EXPECT_TRUE(FileSystem::Exists(path));
}

}  // namespace

namespace {

// One ReadFile case: the file, its size limit and the expected error.
struct ReadFileCase {
  const char* what;
  const char* name;  // inside the temporary folder, or an absolute path
  s3d::uint64 limit;
  FileSystem::ReadError error;
};

TEST(FileSystemReadFile, OnlyRegularFilesWithinTheLimit) {
  TempDir dir;
  dir.write("model.mqo", "Metasequoia Document\n");
  dir.write("empty.txt", "");
  std::filesystem::create_directory(dir.file("folder"));
  // mkfifo has to succeed, or the FIFO case would test a missing file instead.
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  // The model file is 21 bytes, so a limit of 21 passes and 20 fails: the limit is inclusive. An
  // empty file passes with a limit of zero.
  const ReadFileCase cases[] = {
      {"a regular file", "model.mqo", 1000, FileSystem::ReadError::none},
      {"exactly at the limit", "model.mqo", 21, FileSystem::ReadError::none},
      {"an empty file", "empty.txt", 0, FileSystem::ReadError::none},
      {"one byte over the limit", "model.mqo", 20, FileSystem::ReadError::tooLarge},
      {"absent", "absent.mqo", 1000, FileSystem::ReadError::missing},
      {"a folder", "folder", 1000, FileSystem::ReadError::notRegularFile},
      // a FIFO without a writer: refused at once, never waited on
      {"a FIFO", "fifo", 1000, FileSystem::ReadError::notRegularFile},
      {"a device", "/dev/zero", 1000, FileSystem::ReadError::notRegularFile},
  };
  for (const ReadFileCase& c : cases) {
    // Names beginning with '/' are used as they are; any other name is placed in the temporary
    // folder.
    const String path = c.name[0] == '/' ? String::FromUTF8(c.name) : dir.str(c.name);
    const FileSystem::FileBytes got = FileSystem::ReadFile(path, c.limit);
    // Describe turns the error into text for the failure message.
    EXPECT_EQ(got.error, c.error) << c.what << ": " << FileSystem::Describe(got.error);
    // Bytes are present exactly when there is no error, an empty string included for the empty
    // file.
    EXPECT_EQ(got.bytes.has_value(), c.error == FileSystem::ReadError::none) << c.what;
  }
  // A successful read returns the whole content, line end included.
  EXPECT_EQ(FileSystem::ReadFile(dir.str("model.mqo"), 100).bytes, "Metasequoia Document\n");
}

}  // namespace
