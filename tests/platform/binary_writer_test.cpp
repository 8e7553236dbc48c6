#include "platform/binary_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <csignal>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

using s3d::BinaryWriter;
using s3d::String;
using vantrel::test::entryCount;
using vantrel::test::readBytes;
using vantrel::test::TempDir;

TEST(BinaryWriter, CreatesMissingFoldersAndWritesInOrder) {
  TempDir dir;
  BinaryWriter writer(dir.str("a/b/c/out.bin"));
  ASSERT_TRUE(writer.isOpened());
  EXPECT_EQ(writer.write("Pmd", 3), 3u);
  EXPECT_EQ(writer.write("", 0), 0u);
  const float version = 1.0f;
  EXPECT_EQ(writer.write(&version, sizeof version), 4u);
  EXPECT_TRUE(writer.ok());
  EXPECT_TRUE(writer.close());
  EXPECT_FALSE(writer.isOpened());
  EXPECT_TRUE(writer.ok());
  EXPECT_TRUE(writer.close());  // a second close gives the first one's result
  EXPECT_EQ(readBytes(dir.file("a/b/c/out.bin")), std::string("Pmd\x00\x00\x80\x3F", 7));
}

TEST(BinaryWriter, LastCopyClosesTheFileAndBufferedBytesReachIt) {
  TempDir dir;
  std::string expected;
  {
    BinaryWriter writer(dir.str("out.bin"));
    BinaryWriter copy = writer;
    // small writes through the 64 KiB buffer and big ones past it, in order
    for (int i = 0; i < 5000; ++i) {
      const std::string field(static_cast<size_t>(i % 37 + 1), static_cast<char>('a' + i % 26));
      ASSERT_EQ((i % 2 ? copy : writer).write(field.data(), field.size()), field.size());
      expected += field;
    }
    const std::string big(200 * 1024, 'Z');
    EXPECT_EQ(copy.write(big.data(), big.size()), big.size());
    expected += big;
    EXPECT_EQ(writer.write("end", 3), 3u);
    expected += "end";
  }
  EXPECT_EQ(readBytes(dir.file("out.bin")), expected);
}

TEST(BinaryWriter, TruncatesAnExistingFile) {
  TempDir dir;
  const std::string path = dir.write("out.bin", "old content that is long");
  BinaryWriter writer(String::FromUTF8(path));
  writer.write("new", 3);
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(readBytes(path), "new");
}

TEST(BinaryWriter, FailuresAreReported) {
  TempDir dir;
  dir.write("file", "x");
  BinaryWriter underFile(dir.str("file/out.bin"));  // its folder is a file
  EXPECT_FALSE(underFile.isOpened());
  EXPECT_EQ(underFile.write("abc", 3), 0u);
  EXPECT_FALSE(underFile.ok());
  EXPECT_FALSE(underFile.close());

  EXPECT_FALSE(BinaryWriter(dir.str()).isOpened());  // a folder
  EXPECT_FALSE(BinaryWriter(String()).isOpened());
  BinaryWriter none;
  EXPECT_FALSE(none.isOpened());
  EXPECT_EQ(none.write("a", 1), 0u);
  EXPECT_FALSE(none.close());
}

TEST(BinaryWriter, FullDeviceFailsAtTheFlush) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  BinaryWriter writer(String(u"/dev/full"));
  ASSERT_TRUE(writer.isOpened());
  EXPECT_EQ(writer.write("abc", 3), 3u);  // taken into the buffer
  EXPECT_TRUE(writer.ok());
  EXPECT_FALSE(writer.close());
  EXPECT_FALSE(writer.ok());

  BinaryWriter big(String(u"/dev/full"));
  const std::string block(100 * 1024, 'x');
  EXPECT_EQ(big.write(block.data(), block.size()), 0u);  // written through at once, and refused
  EXPECT_FALSE(big.ok());
  EXPECT_EQ(big.write("a", 1), 0u);
  EXPECT_FALSE(big.close());
}

TEST(BinaryWriterReplacing, ReplacesTheTargetWholeOnSuccess) {
  // the unnamed temporary has no name in the folder while it is written; the named one has
  const struct {
    s3d::ReplacingTemporary temporary;
    size_t entriesWhileWriting;
  } cases[] = {{s3d::ReplacingTemporary::unnamedWhereSupported, 1}, {s3d::ReplacingTemporary::named, 2}};
  // every mode of the old file is kept, 0666 (what a new file asks for) too
  for (const auto& c : cases) for (const mode_t mode : {0666, 0600, 0640, 0755}) {
    SCOPED_TRACE(c.entriesWhileWriting);
    SCOPED_TRACE(mode);
    TempDir dir;
    const std::string target = dir.write("models/out.pmd", "old model");
    ::chmod(target.c_str(), mode);
    BinaryWriter writer;
    ASSERT_TRUE(writer.openReplacing(String::FromUTF8(target), c.temporary));
    EXPECT_TRUE(writer.isOpened());
    writer.write("new", 3);
    EXPECT_EQ(readBytes(target), "old model");  // untouched until the close
    EXPECT_EQ(entryCount(dir.path() / "models"), c.entriesWhileWriting);
    EXPECT_TRUE(writer.close());
    EXPECT_EQ(readBytes(target), "new");
    EXPECT_EQ(entryCount(dir.path() / "models"), 1u);  // no temporary file left
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode);
  }
}

TEST(BinaryWriterReplacing, CreatesANewTargetAndItsFolders) {
  TempDir dir;
  BinaryWriter writer;
  ASSERT_TRUE(writer.openReplacing(dir.str("x/y/out.pmd")));
  writer.write("data", 4);
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(readBytes(dir.file("x/y/out.pmd")), "data");
  EXPECT_EQ(entryCount(dir.path() / "x/y"), 1u);
}

TEST(BinaryWriterReplacing, ATargetNameNearTheLengthLimitIsStillWritten) {
  TempDir dir;
  const std::string name = std::string(250, 'n') + ".pmd";  // 254 bytes: the limit is 255
  BinaryWriter writer;
  ASSERT_TRUE(writer.openReplacing(dir.str(name)));
  writer.write("data", 4);
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(readBytes(dir.file(name)), "data");
  EXPECT_EQ(entryCount(dir.path()), 1u);
}

TEST(BinaryWriterReplacing, WithoutACloseTheTargetStaysAndTheTemporaryGoes) {
  TempDir dir;
  const std::string target = dir.write("out.pmd", "old model");
  {
    BinaryWriter writer;
    ASSERT_TRUE(writer.openReplacing(String::FromUTF8(target)));
    BinaryWriter copy = writer;
    const std::string big(300 * 1024, 'n');
    copy.write(big.data(), big.size());
  }  // the export gave up: no close()
  EXPECT_EQ(readBytes(target), "old model");
  EXPECT_EQ(entryCount(dir.path()), 1u);

  {
    BinaryWriter writer;
    ASSERT_TRUE(writer.openReplacing(dir.str("fresh.pmd")));
    writer.write("x", 1);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("fresh.pmd")));
  EXPECT_EQ(entryCount(dir.path()), 1u);
}

// Files may grow to a few KiB only while it lives: writes past that fail as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST(BinaryWriterReplacing, AFailedWriteKeepsTheOldTargetAndLeavesNoTemporary) {
  TempDir dir;
  const std::string target = dir.write("out.pmd", "old model");
  const std::string block(16 * 1024, 'n');
  {
    const FileSizeLimit limit(8 * 1024);
    BinaryWriter writer;
    ASSERT_TRUE(writer.openReplacing(String::FromUTF8(target)));
    size_t taken = 0;
    for (int i = 0; i < 10; ++i) taken += writer.write(block.data(), block.size());
    EXPECT_LT(taken, 10 * block.size());
    EXPECT_FALSE(writer.ok());
    EXPECT_FALSE(writer.close());
  }
  EXPECT_EQ(readBytes(target), "old model");
  EXPECT_EQ(entryCount(dir.path()), 1u);

  // the plain mode reports the same failure
  {
    const FileSizeLimit limit(8 * 1024);
    BinaryWriter writer(dir.str("plain.pmd"));
    for (int i = 0; i < 10; ++i) writer.write(block.data(), 100);
    EXPECT_TRUE(writer.ok());  // still in the buffer
    for (int i = 0; i < 10; ++i) writer.write(block.data(), block.size());
    EXPECT_FALSE(writer.close());
  }
}

TEST(BinaryWriterReplacing, ALinkIsReplacedWhereItPoints) {
  TempDir dir;
  const std::string real = dir.write("real.pmd", "old");
  std::filesystem::create_symlink(real, dir.file("link.pmd"));
  BinaryWriter writer;
  ASSERT_TRUE(writer.openReplacing(dir.str("link.pmd")));
  writer.write("new", 3);
  EXPECT_TRUE(writer.close());
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pmd")));
  EXPECT_EQ(readBytes(real), "new");
}

TEST(BinaryWriterReplacing, WritesThroughEveryKindOfLink) {
  const struct {
    const char* name;
    const char* link;      // link.pmd's target as written in the link
    const char* via;       // a second link in between, or ""
    bool targetExists;
  } cases[] = {
      {"relative", "models/real.pmd", "", true},
      {"chain", "middle.pmd", "models/real.pmd", true},
      {"dangling", "models/real.pmd", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir.file("models"));
    if (c.targetExists) dir.write("models/real.pmd", "old");
    std::filesystem::create_symlink(c.link, dir.file("link.pmd"));
    if (*c.via != '\0') std::filesystem::create_symlink(c.via, dir.file(c.link));
    const size_t entriesBefore = dir.entryCount();
    for (const s3d::ReplacingTemporary temporary :
         {s3d::ReplacingTemporary::unnamedWhereSupported, s3d::ReplacingTemporary::named}) {
      BinaryWriter writer;
      ASSERT_TRUE(writer.openReplacing(dir.str("link.pmd"), temporary));
      writer.write("new", 3);
      EXPECT_TRUE(writer.close());
      EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.pmd")));
      EXPECT_EQ(readBytes(dir.file("models/real.pmd")), "new");
      EXPECT_EQ(entryCount(dir.file("models")), 1u);  // the target only, no temporary beside it
      EXPECT_EQ(dir.entryCount(), entriesBefore);
    }
  }
}

TEST(BinaryWriterReplacing, ALinkLoopIsRefused) {
  TempDir dir;
  std::filesystem::create_symlink("b.pmd", dir.file("a.pmd"));
  std::filesystem::create_symlink("a.pmd", dir.file("b.pmd"));
  BinaryWriter writer;
  EXPECT_FALSE(writer.openReplacing(dir.str("a.pmd")));
  EXPECT_EQ(dir.entryCount(), 2u);
}

// The folders the writer made for its target go again when the file is not written; folders
// that were there before stay.
TEST(BinaryWriterReplacing, FoldersItMadeGoWhenTheWriteFails) {
  const std::string tooLong = std::string(300, 'n') + ".pmd";  // no file system takes it
  const struct {
    const char* name;
    void (*attempt)(const String& target);
  } cases[] = {
      {"released without a close",
       [](const String& target) {
         BinaryWriter writer;
         ASSERT_TRUE(writer.openReplacing(target));
         writer.write("x", 1);
       }},
      {"a short write",
       [](const String& target) {
         const FileSizeLimit limit(8 * 1024);
         BinaryWriter writer;
         ASSERT_TRUE(writer.openReplacing(target, s3d::ReplacingTemporary::named));
         const std::string block(16 * 1024, 'n');
         writer.write(block.data(), block.size());
         EXPECT_FALSE(writer.close());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::filesystem::create_directories(dir.file("kept"));
    c.attempt(dir.str("kept/new/deeper/out.pmd"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("kept")));
  }
  // a name too long to be linked or renamed in place fails at the close
  for (const s3d::ReplacingTemporary temporary :
       {s3d::ReplacingTemporary::unnamedWhereSupported, s3d::ReplacingTemporary::named}) {
    TempDir dir;
    BinaryWriter writer;
    if (!writer.openReplacing(dir.str("new/" + tooLong), temporary)) {
      EXPECT_EQ(dir.entryCount(), 0u);
      continue;
    }
    writer.write("x", 1);
    EXPECT_FALSE(writer.close());
    EXPECT_EQ(dir.entryCount(), 0u);
  }
  // on success they stay
  TempDir dir;
  BinaryWriter writer;
  ASSERT_TRUE(writer.openReplacing(dir.str("new/out.pmd")));
  EXPECT_TRUE(writer.close());
  EXPECT_EQ(readBytes(dir.file("new/out.pmd")), "");
}

TEST(BinaryWriterReplacing, RefusesWhatItCannotReplace) {
  TempDir dir;
  dir.write("file", "x");
  BinaryWriter writer;
  EXPECT_FALSE(writer.openReplacing(dir.str("file/out.pmd")));
  EXPECT_FALSE(writer.isOpened());
  EXPECT_EQ(writer.error(), ENOTDIR);
  EXPECT_FALSE(writer.openReplacing(dir.str()));          // a folder
  EXPECT_EQ(writer.error(), EISDIR);
  EXPECT_FALSE(writer.openReplacing(dir.str("sub/")));    // no file name
  EXPECT_EQ(writer.error(), EISDIR);
  EXPECT_FALSE(writer.openReplacing(String(u"/dev/null")));  // a device is no file to replace
  EXPECT_EQ(writer.error(), 0) << "the system has nothing to say of it";
  EXPECT_FALSE(writer.close());
  EXPECT_EQ(readBytes(dir.file("file")), "x");
}

// What the target is is asked at the close, once the folders are made: "missing/.." exists then.
// Whether the new file would take the place of a file read, as the system resolves both right
// before it goes in place: the same device and inode, or, where neither exists, the same name in
// the same folder. Folders the writer makes count: they are there by then.
TEST(BinaryWriterReplacing, WhatIsNeverReplacedIsFoundAsTheSystemResolvesIt) {
  const struct {
    const char* written;
    const char* read;
    bool same;
  } cases[] = {
      {"m.mqo", "m.mqo", true},
      {"link.pmd", "m.mqo", true},             // a link to it
      {"hard.pmd", "m.mqo", true},             // another name of the same inode
      {"sub/../m.mqo", "m.mqo", true},
      {"missing/../m.mqo", "m.mqo", true},     // once the writer has made "missing"
      {"lnk/../in.mqo", "x/in.mqo", true},     // ".." after the link: x
      {"missing/../lnk/../in.mqo", "x/in.mqo", true},
      {"lnk/../in.mqo", "in.mqo", false},
      {"dangling.pmd", "new.xml", true},       // the link's target, not there yet
      {"m.mqo", "M.MQO", true},                // the reader found M.MQO as m.mqo
      {"M.MQO", "m.mqo", false},               // written exactly: a new file beside it
      {"other.mqo", "m.mqo", false},
      {"new.xml", "new.xml", true},            // neither exists yet
      {"sub/../new.xml", "new.xml", true},
      {"new.xml", "m.xml", false},
      {"m.xml", "m.mqo", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.written) + " " + c.read);
    TempDir dir;
    dir.write("m.mqo", "model");
    dir.write("other.mqo", "other");
    std::filesystem::create_symlink("m.mqo", dir.file("link.pmd"));
    std::filesystem::create_hard_link(dir.file("m.mqo"), dir.file("hard.pmd"));
    std::filesystem::create_directories(dir.file("sub"));
    dir.write("x/in.mqo", "in x");
    std::filesystem::create_directories(dir.file("x/y"));
    std::filesystem::create_directory_symlink("x/y", dir.file("lnk"));
    std::filesystem::create_symlink("new.xml", dir.file("dangling.pmd"));
    BinaryWriter writer;
    ASSERT_TRUE(writer.openReplacing(dir.str(c.written)));
    writer.neverReplace({dir.str(c.read)});
    writer.write("new", 3);
    EXPECT_EQ(writer.close(), !c.same);
    EXPECT_EQ(writer.refusedFor().has_value(), c.same);
    if (c.same) {
      EXPECT_EQ(readBytes(dir.file("m.mqo")), "model");
      EXPECT_EQ(readBytes(dir.file("x/in.mqo")), "in x");
      EXPECT_FALSE(std::filesystem::exists(dir.file("new.xml")));
      EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    }
  }
  // a relative name
  TempDir dir;
  dir.write("m.mqo", "model");
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  BinaryWriter writer;
  ASSERT_TRUE(writer.openReplacing(u"./m.mqo"));
  writer.neverReplace({dir.str("m.mqo")});
  EXPECT_FALSE(writer.close());
  std::filesystem::current_path(before);
  EXPECT_EQ(readBytes(dir.file("m.mqo")), "model");
}

TEST(BinaryWriterReplacing, NeverPutsTheFileInPlaceOfTheFilesItIsToldOf) {
  for (const s3d::ReplacingTemporary temporary :
       {s3d::ReplacingTemporary::unnamedWhereSupported, s3d::ReplacingTemporary::named}) {
    TempDir dir;
    dir.write("m.mqo", "model");
    dir.write("m.xml", "settings");
    BinaryWriter writer;
    ASSERT_TRUE(writer.openReplacing(dir.str("missing/deeper/../../m.xml"), temporary));
    writer.neverReplace({dir.str("m.mqo"), dir.str("m.xml")});
    writer.write("new", 3);
    EXPECT_FALSE(writer.close());
    EXPECT_EQ(writer.refusedFor(), s3d::Optional<size_t>(1));
    EXPECT_EQ(writer.error(), 0);
    EXPECT_EQ(readBytes(dir.file("m.xml")), "settings");
    EXPECT_EQ(dir.entryCount(), 2u) << "no folder and no temporary file left";

    ASSERT_TRUE(writer.openReplacing(dir.str("missing/../out.pmd"), temporary));
    writer.neverReplace({dir.str("m.mqo"), dir.str("m.xml")});
    EXPECT_TRUE(writer.close());
    EXPECT_FALSE(writer.refusedFor().has_value());
    EXPECT_TRUE(std::filesystem::exists(dir.file("out.pmd")));
  }
}

}  // namespace
