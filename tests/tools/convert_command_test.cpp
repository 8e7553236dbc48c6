// vantrel-convert run as a program: exit codes, its one line on stderr, no file left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/convert_run.h"
#include "tests/support/doll.h"
#include "tests/support/hostile_outputs.h"
#include "tests/support/shift_jis_names.h"
#include "tests/support/small_mount.h"
#include "tests/support/temp_dir.h"

namespace vantrel {
namespace {

using test::ConvertRun;
using test::copyDoll;
using test::runConvert;
using test::TempDir;

// Held as a std::string so that it goes straight into the argument vectors beside the temp
// folder's paths.
const std::string kDoll = test::kDollModel;

// Counts newlines only, so text without a final newline counts one short; the one-line checks rely
// on each message ending in exactly one newline.
size_t lineCount(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The output's folder does not exist yet and its name has a space and Japanese characters, so the
// run must make it; the first three bytes "Pmd" mark a written PMD.
TEST(VantrelConvert, ConvertsIntoAFolderWithSpacesAndJapaneseNames) {
  TempDir dir{test::kSpacedJapanesePrefix};
  const std::string out = dir.file("出力 フォルダ/人形.pmd").string();
  const ConvertRun run = runConvert({kDoll, out});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(test::readBytes(out).substr(0, 3), "Pmd");
}

// Both runs convert the same doll, so any difference in bytes comes from the options alone.
TEST(VantrelConvert, OptionsChangeTheResult) {
  TempDir dir{test::kSpacedJapanesePrefix};
  const ConvertRun plain = runConvert({kDoll, dir.file("a.pmd").string()});
  const ConvertRun options = runConvert({"--scale", "1", "--cut", "0", "--double-sided", "--settings",
                                              "--comment", kDoll, dir.file("b.pmd").string()});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ASSERT_EQ(options.status, 0) << options.err;
  const std::string a = test::readBytes(dir.file("a.pmd"));
  const std::string b = test::readBytes(dir.file("b.pmd"));
  EXPECT_NE(a, b);
  // Offset 7 is where these tests read the model name, which --settings takes from the doll's
  // settings file rather than from the file name.
  EXPECT_EQ(b.substr(7, 10), std::string("\x83\x65\x83\x58\x83\x67\x90\x6C\x8C\x60"))
      << "テスト人形 from the settings file";
}

// A bad conversion ends with status 1 and a bad command line with 2, as the cases below expect.
struct FailureCase {
  const char* what;
  std::vector<std::string> args;  // "{dir}" stands for the temp folder
  std::string message;            // here too
  int status;
};

// Every "{dir}" in text made the temp folder's path.
std::string inFolder(std::string text, const TempDir& dir) {
  // The search resumes where the replacement began; text with no "{dir}" comes back unchanged.
  for (size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}", at))
    text.replace(at, 5, dir.path().string());
  return text;
}

TEST(VantrelConvert, FailuresSayWhatFailedAndLeaveNoFile) {
  // The line break in a name must not reach stderr raw, since every case also expects exactly one
  // line; the 300-byte name exceeds the usual 255-byte limit on a file name, so the folders new
  // and deeper are made before writing fails and must then be removed.
  const FailureCase cases[] = {
      {"missing input", {"{dir}/ない.mqo", "{dir}/out.pmd"}, "cannot open", 1},
      {"line break in a name", {"{dir}/な\nい.mqo", "{dir}/out.pmd"}, "cannot open", 1},
      {"not an MQO document", {"{dir}/not mqo.mqo", "{dir}/out.pmd"}, "is not an MQO document", 1},
      {"beyond a limit",
       {"--settings", "{dir}/frames.mqo", "{dir}/out.pmd"},
       "beyond a PMD limit: more than 255 display frames (256)",
       1},
      {"beyond the vertex limit, refused before the export reads its settings file",
       {"--settings", "{dir}/many.mqo", "{dir}/out.pmd"},
       "beyond a PMD limit: more than 65536 vertices (65537)",
       1},
      {"cannot write", {kDoll, "{dir}/plain file/out.pmd"}, "cannot write", 1},
      {"cannot write into folders it made", {kDoll, "{dir}/new/deeper/" + std::string(300, 'n') + ".pmd"},
       "cannot write", 1},
      {"broken settings file",
       {"--settings", "{dir}/broken.mqo", "{dir}/out.pmd"},
       "/broken.xml is not well-formed: Start-end tags mismatch at line 3",
       1},
      {"settings file that is a FIFO",
       {"--settings", "{dir}/fifo.mqo", "{dir}/out.pmd"},
       "/fifo.xml cannot be read: not a regular file",
       1},
      {"comment file that is a folder",
       {"--comment", "{dir}/folder.mqo", "{dir}/out.pmd"},
       "comment file {dir}/folder_ja.txt cannot be read: not a regular file",
       1},
      {"unknown option", {"--frobnicate", kDoll, "{dir}/out.pmd"}, "unknown option --frobnicate", 2},
      {"bad scale", {"--scale", "0.5", kDoll, "{dir}/out.pmd"}, "--scale takes 1, 0.125 or 0.1", 2},
      {"bad cut", {"--cut", "3", kDoll, "{dir}/out.pmd"}, "--cut takes 0, 1 or 2", 2},
      {"no output", {kDoll}, "INPUT.mqo and OUTPUT.pmd are needed", 2},
  };
  // Each case gets a fresh folder holding every fixture, so all cases start from the same entries
  // and the count taken before the run is comparable.
  for (const FailureCase& c : cases) {
    TempDir dir{test::kSpacedJapanesePrefix};
    // The first line differs from "Metasequoia Document", so the reader refuses it.
    dir.write("not mqo.mqo", "Metasequoia Documentation\nFormat Text Ver 1.0\n");
    // A regular file where a folder is needed, so no output path through it can be made.
    dir.write("plain file", "");
    copyDoll(dir.file("frames.mqo"));
    // 256 frames, one more than the 255 the expected message allows.
    std::string frames = "<model><frames>";
    for (int i = 0; i < 256; ++i) frames += "<frame/>";
    dir.write("frames.xml", frames + "</frames></model>");
    // Each copy finds its side file by its own base name: broken.xml, fifo.xml and folder_ja.txt.
    for (const char* model : {"broken.mqo", "fifo.mqo", "folder.mqo"}) copyDoll(dir.file(model));
    dir.write("broken.xml", "<model>\n  <bones>\n</model>\n");
    // 65537 vertices, one more than the 65536 the message allows, with no faces needed to reach
    // the limit.
    std::string many = "Metasequoia Document\nFormat Text Ver 1.0\nObject \"many\" {\n\tvertex 65537 {\n";
    for (int i = 0; i < 65537; ++i) many += "\t\t0 0 0\n";
    dir.write("many.mqo", many + "\t}\n}\nEof\n");
    // A settings file that is not well-formed: had the export read it before counting vertices,
    // the message would be the parse error, so the expected vertex message shows the order of the
    // checks.
    dir.write("many.xml", "<model>\n  <bones>\n</model>\n");
    // A reader that opened the FIFO without checking what it is would wait for a writer that never
    // comes; the run must refuse it as not a regular file.
    ASSERT_EQ(::mkfifo(dir.file("fifo.xml").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder_ja.txt"));
    std::vector<std::string> args;
    for (const std::string& a : c.args) args.push_back(inFolder(a, dir));
    // Taken after every fixture exists, so only what the run itself leaves behind changes the
    // count.
    const size_t before = dir.entryCount();
    const ConvertRun run = runConvert(args);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_NE(run.err.find(inFolder(c.message, dir)), std::string::npos) << c.what << ": " << run.err;
    // rfind from position 0 tests for the prefix only.
    EXPECT_EQ(run.err.rfind("vantrel-convert: ", 0), 0u) << c.what;
    EXPECT_EQ(lineCount(run.err), 1u) << c.what << ": " << run.err;
    EXPECT_EQ(dir.entryCount(), before) << c.what << ": nothing may be left behind";
  }
}

// Side files asked for but absent: the model is still written, and each is named once.
TEST(VantrelConvert, MissingSideFilesAreWarnings) {
  // copyDoll brings only the model and its texture, so the settings file and both comment files
  // are absent.
  TempDir dir{test::kSpacedJapanesePrefix};
  copyDoll(dir.file("人形.mqo"));
  const std::string base = dir.path().string() + "/人形";
  const ConvertRun run =
      runConvert({"--settings", "--comment", dir.file("人形.mqo").string(), dir.file("out.pmd").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  // The warnings come in a fixed order, settings file first, then the Japanese and the English
  // comment, each named with its full path.
  EXPECT_EQ(run.err, "vantrel-convert: warning: settings file " + base + ".xml not found; written without it\n" +
                         "vantrel-convert: warning: comment file " + base +
                         "_ja.txt not found; the default comment is kept\n" +
                         "vantrel-convert: warning: comment file " + base +
                         "_en.txt not found; the default comment is kept\n");
  EXPECT_EQ(test::readBytes(dir.file("out.pmd")).substr(0, 3), "Pmd");
}

// name is the model file's base name, which the model name is taken from; it defaults to "m".
struct WarningCase {
  const char* what;
  std::string model;
  std::vector<std::string> warnings;  // after "vantrel-convert: warning: "
  std::string name = "m";             // of the model's file
};

// What the conversion's rules leave out is said, one line per kind; the file is written all the same.
TEST(VantrelConvert, WarnsAboutWhatTheConversionLeavesOut) {
  // One material, so M(0) is in range for every face that names it.
  const std::string head = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(1 1 1 1)\n}\n";
  const std::string triangle = "\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n";
  // One object with one valid triangle and no "Eof", for cases that append to it.
  const std::string kFace = "Object \"a\" {\n" + triangle + "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n";
  const std::string kEmpty = "the model is empty: the PMD holds no triangles";
  const std::string kNoEof =
      "the file ends without \"Eof\" (cut short?): only what was read before the end is converted (objects: 1)";
  // Worked counts: "cut short" ends inside object "b", so only "a" counts and, having no faces,
  // the model is empty; "SimpleModelVertexColor" has 22 bytes and keeps 19 in the 20-byte field;
  // the textures are four distinct names (b2 repeats b), two of them over 20 bytes and two with a
  // folder or a drive.
  const WarningCase cases[] = {
      {"nothing left out", head + "Object \"a\" {\n" + triangle + "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n", {}},
      {"cut short",
       head + "Object \"a\" {\n}\nObject \"b\" {\n" + triangle,
       {"the file ends inside a chunk, before \"Eof\" (cut short?): only what was read before the end is converted "
        "(objects: 1)",
        kEmpty}},
      {"binary vertices",
       head + "Object \"a\" {\n}\nObject \"bin\" {\n\tBVertex 3 {\n\t\tVector 3 [36]\n\t}\n}\nObject \"c\" {\n}\nEof\n",
       {"object \"bin\" holds binary vertices (\"BVertex\"), which end the reading: it and every later object are "
        "left out (objects converted: 1)",
        kEmpty}},
      {"the file ends right on its BVertex line", head + kFace + "Object \"bin\" {\n\tBVertex 3 {",
       {"object \"bin\" holds binary vertices (\"BVertex\"), which end the reading: it and every later object are "
        "left out (objects converted: 1)"}},
      {"faces without a material",
       "Metasequoia Document\nFormat Text Ver 1.0\nObject \"box\" {\n" + triangle +
           "\tface 2 {\n\t\t3 V(0 1 2)\n\t\t3 V(0 2 1)\n\t}\n}\nEof\n",
       {"faces left out for want of a material (none, or a number out of range): 2 (first: object \"box\", face 0)",
        kEmpty}},
      {"no \"Eof\"", head + kFace, {kNoEof}},
      {"no \"Eof\", cut inside the header lines", "Metasequoia Document\nFormat Text Ver 1.0\nScene {\n}\n",
       {"the file ends without \"Eof\" (cut short?): only what was read before the end is converted (objects: 0)",
        kEmpty}},
      {"only \"Metasequoia Document\"", "Metasequoia Document",
       {"the file ends without \"Eof\" (cut short?): only what was read before the end is converted (objects: 0)",
        kEmpty}},
      {"no objects", head + "Eof\n", {kEmpty}},
      {"a blank line among the vertices",
       head + "Object \"a\" {\n\tvertex 3 {\n\t\t0 0 0\n\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n",
       {"vertex or face blocks whose number of lines differs from the count on their opening line: 1 (first: object "
        "\"a\", vertex block opened with 3, holding 4)"}},
      {"face counts off in two objects",
       head + "Object \"a\" {\n" + triangle + "\tface 2 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nObject \"b\" {\n" + triangle +
           "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t\t3 V(0 2 1) M(0)\n\t}\n}\nEof\n",
       {"vertex or face blocks whose number of lines differs from the count on their opening line: 2 (first: object "
        "\"a\", face block opened with 2, holding 1)"}},
      {"vertex numbers outside the object's list",
       head + "Object \"a\" {\n" + triangle +
           "\tface 3 {\n\t\t3 V(0 1 2) M(0)\n\t\t4 V(0 3 2 99) M(0)\n\t\t4 V(4 5 6 -1) M(0)\n\t}\n}\nEof\n",
       {"faces left out for naming a vertex number outside their object's vertices: 2 (first: object \"a\", face 1)"}},
      {"every face out of range",
       head + "Object \"a\" {\n" + triangle + "\tface 1 {\n\t\t3 V(0 1 3) M(0)\n\t}\n}\nEof\n",
       {"faces left out for naming a vertex number outside their object's vertices: 1 (first: object \"a\", face 0)",
        kEmpty}},
      {"a model name over 20 bytes", head + kFace + "Eof\n",
       {"model names cut to fit the PMD's 20-byte field: 1 (first: \"SimpleModelVertexColor\" becomes "
        "\"SimpleModelVertexCo\")"},
       "SimpleModelVertexColor"},
      {"bone names over 20 bytes that end alike",
       head + kFace + "Object \"abcdefghijklmnopqrs-left\" {\n}\nObject \"abcdefghijklmnopqrs-right\" {\n}\n" +
           "Object \"abcdefghijklmnopqrs\" {\n}\nObject \"ひだりのうでのさきのほう\" {\n}\nEof\n",
       {"bone names cut to fit the PMD's 20-byte field: 3 (first: \"abcdefghijklmnopqrs-left\" becomes "
        "\"abcdefghijklmnopqrs\")",
        "bone names that are one name after the cut, so that motions and the settings file cannot tell the bones "
        "apart: 2 (first: \"abcdefghijklmnopqrs-left\" and \"abcdefghijklmnopqrs-right\" both become "
        "\"abcdefghijklmnopqrs\")"}},
      {"a material number out of range",
       head + "Object \"a\" {\n" + triangle + "\tface 2 {\n\t\t3 V(0 1 2) M(0)\n\t\t3 V(0 2 1) M(3)\n\t}\n}\nEof\n",
       {"faces left out for want of a material (none, or a number out of range): 1 (first: object \"a\", face 1)"}},
      {"texture names",
       "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 5 {\n\t\"a\" tex(\"miku_xx_tx_head_01_b.bmp\")\n"
       "\t\"b\" tex(\"miku_xx_tx_head_01_r.bmp\")\n\t\"b2\" tex(\"miku_xx_tx_head_01_r.bmp\")\n"
       "\t\"c\" tex(\"tex\\c.bmp\")\n\t\"d\" tex(\"C:d.bmp\")\n}\nEof\n",
       {kEmpty, "texture files not found: 4 (first: \"miku_xx_tx_head_01_b.bmp\")",
        "texture names cut to fit the PMD's 20-byte field: 2 (first: \"miku_xx_tx_head_01_b.bmp\" becomes "
        "\"miku_xx_tx_head_01_\")",
        "texture names with a folder or a drive letter, though a PMD reader looks for the texture beside the PMD "
        "file: 2 (first: \"tex\\c.bmp\")"}},
  };
  // The input name varies per case, but the output is always m.pmd beside it.
  for (const WarningCase& c : cases) {
    TempDir dir{test::kSpacedJapanesePrefix};
    dir.write(c.name + ".mqo", c.model);
    const ConvertRun run = runConvert({dir.file(c.name + ".mqo").string(), dir.file("m.pmd").string()});
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    std::string expected;
    // An empty warning list expects an empty stderr, so any unexpected warning fails the case.
    for (const std::string& w : c.warnings) expected += "vantrel-convert: warning: " + w + "\n";
    EXPECT_EQ(run.err, expected) << c.what;
    EXPECT_EQ(test::readBytes(dir.file("m.pmd")).substr(0, 3), "Pmd") << c.what;
  }
}

// The doll's bones: センター, 肩 (under it), 腕, 腕先; 足ＩＫ, 足首 and ひざ each under センター.
struct SettingsCase {
  const char* what;
  std::string xml;
  std::vector<std::string> lines;  // on stderr, after "vantrel-convert: "
  // When given, the case also passes --comment and writes an English comment.
  std::string comment = "";        // m_ja.txt, when not empty
};

// Values no PMD reader can use are refused like a limit, naming the record and the field;
// a broken settings file likewise; nothing is written.
TEST(VantrelConvert, SettingsNoReaderCanUseAreRefused) {
  // The message is refused before writing, so no output and no leftover file may appear; the "calc
  // -1" and type -1 cases check only the start of the message.
  const SettingsCase cases[] = {
      {"a rigid body of shape 3", "<model><bones><bone name=\"腕\" type=\"1\"><rigid name=\"r\" shape=\"3\"/></bone></bones></model>",
       {"beyond a PMD limit: rigid body 0 (r) shape 3 is none of 0 (sphere), 1 (box), 2 (capsule)"}},
      {"calc 3", "<model><bones><bone name=\"腕\" type=\"1\"><rigid calc=\"3\"/></bone></bones></model>",
       {"beyond a PMD limit: rigid body 0 (腕) calc 3 is none of 0 (static), 1 (dynamic), 2 (dynamic aligned to its "
        "bone)"}},
      {"calc -1", "<model><bones><bone name=\"腕\" type=\"1\"><rigid calc=\"-1\"/></bone></bones></model>",
       {"beyond a PMD limit: rigid body 0 (腕) calc -1 is none of"}},
      {"group 16", "<model><bones><bone name=\"腕\" type=\"1\"><rigid group=\"16\"/></bone></bones></model>",
       {"beyond a PMD limit: rigid body 0 (腕) group 16 is none of the collision groups 0 to 15"}},
      {"a bone of type 10", "<model><bones><bone name=\"肩\" type=\"10\"/></bones></model>",
       {"beyond a PMD limit: bone 1 (肩) type 10 is none of the PMD's bone types 0 to 9"}},
      {"a bone of type -1", "<model><bones><bone name=\"肩\" type=\"-1\"/></bones></model>",
       {"beyond a PMD limit: bone 1 (肩) type -1 is none of"}},
      {"two root elements", "<a/><b/>", {"/m.xml is not well-formed: a second root element at line 1"}},
      {"a second model", "<model>\n</model>\n<model>\n</model>\n",
       {"/m.xml is not well-formed: a second root element at line 3"}},
  };
  // The doll is copied as m.mqo so that m.xml beside it is the settings file read.
  for (const SettingsCase& c : cases) {
    TempDir dir{test::kSpacedJapanesePrefix};
    copyDoll(dir.file("m.mqo"));
    dir.write("m.xml", c.xml);
    const size_t before = dir.entryCount();
    const ConvertRun run = runConvert({"--settings", dir.file("m.mqo").string(), dir.file("m.pmd").string()});
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_EQ(run.err.rfind("vantrel-convert: ", 0), 0u) << c.what;
    // Only the first expected line is looked for, as a substring of stderr.
    EXPECT_NE(run.err.find(c.lines[0]), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << c.what << ": " << run.err;
    EXPECT_EQ(dir.entryCount(), before) << c.what << ": nothing may be written";
  }
}

// What a PMD reader cannot use as the settings and comments make it is said, one line per
// kind; the file is written all the same.
TEST(VantrelConvert, WarnsAboutWhatTheSettingsMakeUnusable) {
  // The doll's own folder, which holds its settings file doll.xml.
  const std::string fixtures = std::filesystem::path(kDoll).parent_path().string();
  const SettingsCase cases[] = {
      {"the doll's own settings", test::readBytes(fixtures + "/doll.xml"),
       {"settings name bones the model has not: 1 (first: \"ない骨\")",
        "IK chain links that are not ancestors of their target bone, so that a solver moves nothing through them: 1 "
        "(first: chain \"足ＩＫ\", link \"ひざ\", not on the way from \"足首\" to the root)"}},
      {"bone entries naming bones the model has not",
       "<model><bones><bone name=\"左足\" type=\"1\"/><bone name=\"腕\" type=\"5\" rot-parent=\"右足\"/>"
       "<bone name=\"左足\"/><bone name=\"肩\" type=\"1\"/></bones></model>",
       {"settings name bones the model has not: 3 (first: \"左足\")"}},
      {"IK entries naming bones the model has not",
       "<model><iks><ik name=\"足ＩＫ\" target=\"無い\"><children><child>ひざ</child></children></ik>"
       "<ik name=\"足ＩＫ\" target=\"足首\"><children><child>指</child></children></ik></iks></model>",
       {"settings IK chains name bones the model has not: 2 (first: \"無い\")"}},
      {"display-frame entries naming bones the model has not",
       "<model><frames><frame name=\"f\"><in>尻尾</in><in>肩</in></frame><hide><in>羽</in></hide></frames></model>",
       {"settings display frames name bones the model has not: 2 (first: \"尻尾\")"}},
      {"each kind once, in the readers' order",
       "<model><frames><frame name=\"f\"><in>尻尾</in></frame></frames><iks><ik name=\"無い\" target=\"足首\"/></iks>"
       "<bones><bone name=\"左足\"/></bones></model>",
       {"settings name bones the model has not: 1 (first: \"左足\")",
        "settings IK chains name bones the model has not: 1 (first: \"無い\")",
        "settings display frames name bones the model has not: 1 (first: \"尻尾\")"}},
      {"links on the way to the root",
       "<model><iks><ik name=\"足ＩＫ\" target=\"腕先\"><children><child>腕</child><child>肩</child></children></ik>"
       "</iks></model>",
       {}},
      {"two links off the chain",
       "<model><iks><ik name=\"足ＩＫ\" target=\"腕先\"><children><child>腕</child><child>ひざ</child></children></ik>"
       "<ik name=\"足ＩＫ\" target=\"足首\"><children><child>腕先</child></children></ik></iks></model>",
       {"IK chain links that are not ancestors of their target bone, so that a solver moves nothing through them: 2 "
        "(first: chain \"足ＩＫ\", link \"ひざ\", not on the way from \"腕先\" to the root)"}},
      {"model names from the header",
       "<model><header><model-name>テスト用の人形のモデル</model-name><model-name-en>A doll for the tests</model-name-en>"
       "</header></model>",
       {"model names cut to fit the PMD's 20-byte field: 1 (first: \"テスト用の人形のモデル\" becomes \"テスト用の人形のモ\")"}},
      {"a display-frame name over 50 bytes",
       "<model><frames><frame name=\"" + std::string(51, 'f') + "\"><in>肩</in></frame></frames></model>",
       {"display-frame names cut to fit the PMD's 50-byte field: 1 (first: \"" + std::string(51, 'f') + "\" becomes \"" +
        std::string(49, 'f') + "\")"}},
      {"a rigid-body name over 20 bytes",
       "<model><bones><bone name=\"腕\" type=\"1\"><rigid name=\"the arm's rigid body\"/></bone></bones></model>",
       {"rigid-body names cut to fit the PMD's 20-byte field: 1 (first: \"the arm's rigid body\" becomes \"the arm's "
        "rigid bod\")"}},
      {"a comment over 256 bytes", "<model/>",
       {"comments cut to fit the PMD's 256-byte field: 1 (first: the comment, 255 of its 300 bytes kept)"},
       std::string(300, 'c')},
  };
  // Each case converts a fresh copy of the doll with the case's settings file.
  for (const SettingsCase& c : cases) {
    TempDir dir{test::kSpacedJapanesePrefix};
    copyDoll(dir.file("m.mqo"));
    dir.write("m.xml", c.xml);
    std::vector<std::string> args = {"--settings", dir.file("m.mqo").string(), dir.file("m.pmd").string()};
    // The English comment is written short, so only the Japanese one can be cut; --comment goes
    // first, before the paths.
    if (!c.comment.empty()) {
      dir.write("m_ja.txt", c.comment);
      dir.write("m_en.txt", "English");
      args.insert(args.begin(), "--comment");
    }
    const ConvertRun run = runConvert(args);
    EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
    std::string expected;
    for (const std::string& w : c.lines) expected += "vantrel-convert: warning: " + w + "\n";
    EXPECT_EQ(run.err, expected) << c.what;
    EXPECT_EQ(test::readBytes(dir.file("m.pmd")).substr(0, 3), "Pmd") << c.what;
  }
}

// On a system whose iconv cannot open code page 932 (a stand-in library makes iconv_open fail
// for it), whatever needs it fails in one line, never with empty names; what needs none is
// written as ever.
TEST(VantrelConvert, WithoutCodePage932WhatNeedsItFails) {
  // The preload makes iconv_open fail for code page 932 in the child while every other conversion
  // still opens.
  const std::vector<std::string> noCp932 = {"LD_PRELOAD=" VANTREL_NO_CP932_LIB,
                                            // the stand-in comes before the sanitizer's runtime
                                            "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0"};
  // An ASCII-only model whose names need no code page 932 themselves.
  const std::string ascii = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(1 1 1 1)\n}\n"
                            "Object \"a\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n"
                            "\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\nEof\n";
  // The cases go from a model that needs code page 932 to one where only the default comment, the
  // names or the settings file need it.
  const struct {
    const char* what;
    std::string model;  // "" for the doll, a file in code page 932
    std::vector<std::string> options;
    std::string message;  // empty: written
  } cases[] = {
      {"a model in code page 932", "", {},
       "/m.mqo, which is in code page 932: this system's iconv cannot convert code page 932 (CP932)"},
      {"an ASCII model: the default comment is Japanese", ascii, {},
       "/m.mqo, whose names are written in code page 932: this system's iconv cannot convert code page 932 (CP932)"},
      {"an ASCII model with ASCII names and comments", ascii, {"--settings", "--comment"}, ""},
      {"a settings file in code page 932", ascii, {"--settings"},
       "/m.xml cannot be decoded as code page 932, which this system's iconv cannot convert"},
  };
  for (const auto& c : cases) {
    TempDir dir{test::kSpacedJapanesePrefix};
    if (c.model.empty()) copyDoll(dir.file("m.mqo"));
    else dir.write("m.mqo", c.model);
    // The doll's settings file is the one that needs code page 932; every other case gets an ASCII
    // one.
    dir.write("m.xml", c.message.find("m.xml") != std::string::npos
                           ? test::readBytes(std::filesystem::path(kDoll).parent_path() / "doll.xml")
                           : "<model><header><model-name>m</model-name></header></model>");
    dir.write("m_ja.txt", "a comment");
    dir.write("m_en.txt", "a comment");
    std::vector<std::string> args = c.options;
    args.push_back(dir.file("m.mqo").string());
    args.push_back(dir.file("m.pmd").string());
    const size_t before = dir.entryCount();
    // Only the environment changes; the added entries come before the inherited ones.
    const ConvertRun run = runConvert(args, {.env = noCp932});
    if (c.message.empty()) {
      EXPECT_EQ(run.status, 0) << c.what << ": " << run.err;
      EXPECT_EQ(run.err, "") << c.what;
      // The model name "m" from the ASCII settings file, with its NUL terminator, at offset 7.
      EXPECT_EQ(test::readBytes(dir.file("m.pmd")).substr(7, 2), std::string("m\0", 2)) << c.what;
      continue;
    }
    EXPECT_EQ(run.status, 1) << c.what;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << c.what << ": " << run.err;
    // A refused conversion leaves no output and no partial file behind.
    EXPECT_EQ(dir.entryCount(), before) << c.what << ": nothing may be written";
  }
}

// Only whether a regular file is there, where the window looks for it, is checked; each name
// is counted once, and the output is the same as with every texture present.
TEST(VantrelConvert, TexturesNotFoundAreOneWarning) {
  // Worked count: five texture entries, gone.bmp twice; here.bmp is present, the backslash name is
  // found under Texture/sub, and folder.bmp is a folder, so two distinct names are missing,
  // gone.bmp and folder.bmp.
  TempDir dir;
  std::string model = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 5 {\n";
  for (const char* name : {"here.bmp", "gone.bmp", "sub\\in_texture.bmp", "gone.bmp", "folder.bmp"})
    model += std::string("\t\"m\" tex(\"") + name + "\")\n";
  dir.write("m.mqo", model + "}\nEof\n");
  dir.write("here.bmp", "");
  dir.write("Texture/sub/in_texture.bmp", "");
  std::filesystem::create_directory(dir.file("folder.bmp"));
  const ConvertRun run = runConvert({dir.file("m.mqo").string(), dir.file("m.pmd").string()});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("vantrel-convert: warning: texture files not found: 2 (first: \"gone.bmp\")\n"),
            std::string::npos)
      << run.err;
  const std::string written = test::readBytes(dir.file("m.pmd"));

  // Every texture is now a regular file, so the second run warns of none; identical bytes show
  // that missing textures do not change the output.
  dir.write("gone.bmp", "");
  std::filesystem::remove(dir.file("folder.bmp"));
  dir.write("folder.bmp", "");
  const ConvertRun complete = runConvert({dir.file("m.mqo").string(), dir.file("m.pmd").string()});
  EXPECT_EQ(complete.err.find("not found"), std::string::npos) << complete.err;
  EXPECT_EQ(test::readBytes(dir.file("m.pmd")), written);
}

// The input fails to read, so the earlier output must stay untouched rather than be truncated or
// replaced.
TEST(VantrelConvert, FailedExportKeepsAnExistingOutput) {
  TempDir dir{test::kSpacedJapanesePrefix};
  dir.write("out.pmd", "the previous export");
  dir.write("broken.mqo", "not a model");
  const ConvertRun run = runConvert({dir.file("broken.mqo").string(), dir.file("out.pmd").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(test::readBytes(dir.file("out.pmd")), "the previous export");
}

// Every file in the folder with its bytes.
std::map<std::string, std::string> folderContents(const TempDir& dir) {
  // Only the folder's top level; a link is recorded by its target rather than followed, so a
  // change through it cannot go unseen.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    files[entry.path().filename().string()] = entry.is_symlink() ? "-> " + std::filesystem::read_symlink(entry).string()
                                                                 : test::readBytes(entry.path());
  }
  return files;
}

// In every case the output, reached by whatever path, is the model or a side file read for it, and
// the run must change nothing.
TEST(VantrelConvert, AnOutputThatIsAFileReadForItIsRefused) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {"the model itself", {"m.mqo", "m.mqo"}, "it is the input model"},
      {"the model by another path", {"m.mqo", "sub/../m.mqo"}, "it is the input model"},
      {"the model through a link", {"m.mqo", "link.pmd"}, "it is the input model"},
      {"the settings file", {"--settings", "m.mqo", "m.xml"}, "it is a side file read for the model"},
      {"the English comment", {"--comment", "m.mqo", "m_en.txt"}, "it is a side file read for the model"},
      {"a settings file not there yet", {"--settings", "lone.mqo", "lone.xml"}, "it is a side file read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir{test::kSpacedJapanesePrefix};
    const std::filesystem::path fixtures = std::filesystem::path(kDoll).parent_path();
    copyDoll(dir.file("m.mqo"));
    copyDoll(dir.file("lone.mqo"));
    std::filesystem::copy_file(fixtures / "doll.xml", dir.file("m.xml"));
    std::filesystem::copy_file(fixtures / "doll_en.txt", dir.file("m_en.txt"));
    std::filesystem::create_symlink("m.mqo", dir.file("link.pmd"));
    std::vector<std::string> args;
    // Options pass as they are; every other argument is made a path inside the temp folder,
    // including sub/.., though sub does not exist.
    for (const std::string& a : c.args) args.push_back(a[0] == '-' ? a : dir.file(a).string());
    const auto before = folderContents(dir);
    const ConvertRun run = runConvert(args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(lineCount(run.err), 1u) << run.err;
    EXPECT_EQ(folderContents(dir), before) << "nothing is written, no folder made";
  }
}

// A model written in another code page (Korean CP949) read as code page 932: the names keep
// their bytes, and one warning says that some readers refuse them.
TEST(VantrelConvert, NamesInTheUserDefinedAreaKeepTheirBytesWithOneWarning) {
  // {first} is replaced per case by where the first such character was found.
  const std::string warning =
      "vantrel-convert: warning: names hold characters of code page 932's user-defined area (first: {first}), which "
      "some PMD readers refuse; was the file written in another code page?\n";
  const struct {
    const char* what;
    std::string objects[2];  // bytes of the two objects' names
    std::string texture;
    const char* first;  // empty: no warning
  } cases[] = {
      {"a bone, lead byte F0", {"\x82\xa0", "\xf0\x40\x82\xa2"}, "t.bmp", "bone 1"},
      {"two bones and a texture, lead byte F9", {"\xf9\xfc", "\xf0\x40"}, "\xf5\x80.bmp", "bone 0"},
      {"a texture alone", {"a", "b"}, "\xf5\x80.bmp", "the texture of material 0"},
      {"code page 932 with no such character", {"\x82\xa0", "\x87\x40\x82\xa2"}, "t.bmp", ""},
  };
  // Each case writes its own model with the two objects and one textured material.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::string mqo = "Metasequoia Document\nFormat Text Ver 1.0\nMaterial 1 {\n\t\"m\" col(1 1 1 1) tex(\"" + c.texture +
                      "\")\n}\n";
    for (const std::string& name : c.objects)
      mqo += "Object \"" + name + "\" {\n\tvertex 3 {\n\t\t0 0 0\n\t\t1 0 0\n\t\t0 1 0\n\t}\n\tface 1 {\n\t\t3 V(0 1 2) M(0)\n\t}\n}\n";
    dir.write("m.mqo", mqo + "Eof\n");
    // The texture is written, so no not-found warning joins the output.
    dir.write(c.texture, "BM");
    const ConvertRun run = runConvert({dir.file("m.mqo").string(), dir.file("m.pmd").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    std::string expected = warning;
    expected.replace(expected.find("{first}"), 7, c.first);
    // With first empty the warning must be absent; otherwise present.
    EXPECT_EQ(run.err.find(expected) != std::string::npos, *c.first != '\0') << run.err;
    // find and rfind agree only when the phrase occurs at most once.
    EXPECT_EQ(run.err.find("user-defined area"), run.err.rfind("user-defined area")) << "once";
    const std::string pmd = test::readBytes(dir.file("m.pmd"));
    // Names are looked for with their NUL terminator, so their bytes must appear unchanged.
    for (const std::string& name : c.objects) EXPECT_NE(pmd.find(name + '\0'), std::string::npos) << "its bytes kept";
    EXPECT_NE(pmd.find(c.texture + '\0'), std::string::npos);
  }
}

// The model's name is code page 932 bytes that are not UTF-8, and so is the output's name; the
// paths go through as bytes.
TEST(VantrelConvert, NamesThatAreNotUTF8KeepTheirBytes) {
  TempDir dir;
  const std::string model(test::kShiftJisModel);
  const std::filesystem::path fixtures = std::filesystem::path(kDoll).parent_path();
  copyDoll(dir.path() / (model + ".mqo"));
  std::filesystem::copy_file(fixtures / "doll.xml", dir.path() / (model + ".xml"));
  const std::string output = "out_\x83\x7E.pmd";  // not UTF-8 either

  const ConvertRun plain = runConvert({(dir.path() / (model + ".mqo")).string(), (dir.path() / output).string()});
  EXPECT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(plain.err, "");
  ASSERT_TRUE(std::filesystem::is_regular_file(dir.path() / output)) << "the very bytes name the output";
  // No second file may appear under a re-encoded spelling of the same name.
  EXPECT_EQ(dir.entryCount(), 4u);  // the model, its texture and settings, the output
  const std::string pmd = test::readBytes(dir.path() / output);
  // the model name and the comment read the name as code page 932: モデル, "モデル.mqo から変換"
  EXPECT_EQ(pmd.substr(7, 7), model + '\0');
  // Offset 27 follows the 20-byte model-name field; the comment starts with the model's file name.
  EXPECT_EQ(pmd.substr(27, 20), model + ".mqo \x82\xA9\x82\xE7\x95\xCF\x8A\xB7" + '\0');

  // the settings file beside it is found by its own bytes
  const std::string sub = model.substr(0, 2) + "/" + output;  // モ
  const ConvertRun settings =
      runConvert({"--settings", (dir.path() / (model + ".mqo")).string(), (dir.path() / sub).string()});
  EXPECT_EQ(settings.status, 0) << settings.err;
  // The settings file is found beside the model by the same bytes and supplies the model name.
  EXPECT_EQ(test::readBytes(dir.path() / sub).substr(7, 10), std::string("\x83\x65\x83\x58\x83\x67\x90\x6C\x8C\x60"))
      << "テスト人形 from the settings file";
}

// Whatever the text of the output path, one that the system resolves to the model or to a side
// file read for it (once the folders the export makes exist) is refused, and nothing changes.
TEST(VantrelConvert, AnOutputThatTheSystemResolvesToAFileReadForItIsRefused) {
  // Relative inputs and outputs are resolved from w, the working folder of each run.
  const std::filesystem::path dollFolder = std::filesystem::path(kDoll).parent_path();
  TempDir dir{test::kSpacedJapanesePrefix};
  test::makeHostileLayout(dir.path(), dollFolder);
  const std::string w = (dir.path() / "w").string();
  for (const test::HostileOutput& c : test::hostileOutputs(dir.path())) {
    SCOPED_TRACE(c.what);
    // The whole tree, links included, so a write through any link or a folder left behind shows
    // up.
    const auto before = test::treeContents(dir.path());
    const ConvertRun run = runConvert({"--settings", "--comment", c.input, c.output}, {.cwd = w});
    EXPECT_EQ(run.status, 1);
    // The output is named in the message exactly as given, not as resolved.
    EXPECT_EQ(run.err, "vantrel-convert: cannot write " + c.output +
                           (c.isModel ? ": it is the input model\n" : ": it is a side file read for the model\n"));
    EXPECT_EQ(test::treeContents(dir.path()), before) << "nothing written, no folder left";
  }
}

// The side files are those beside the file the system read, whatever the text of its path.
TEST(VantrelConvert, SideFilesAreThoseBesideTheFileRead) {
  // Two folders, x and w, each with its own m.mqo and a settings file naming its folder.
  TempDir dir{test::kSpacedJapanesePrefix};
  for (const char* folder : {"x", "w"}) {
    std::filesystem::create_directories(dir.file(folder));
    copyDoll(dir.file(std::string(folder) + "/m.mqo"));
    dir.write(std::string(folder) + "/m.xml",
              std::string("<model><header><model-name>in ") + folder + "</model-name></header></model>");
  }
  std::filesystem::create_directories(dir.file("x/y"));
  std::filesystem::create_directories(dir.file("w/sub"));
  std::filesystem::create_directory_symlink("../x/y", dir.file("w/lnk"));
  const struct {
    const char* input;
    const char* name;  // the model's name, from the settings file read
  } cases[] = {{"lnk/../m.mqo", "in x"}, {"./sub/../m.mqo", "in w"}, {"./lnk/./../m.mqo", "in x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    const ConvertRun run = runConvert({"--settings", c.input, "out.pmd"}, {.cwd = dir.file("w").string()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // Five bytes: the four of "in x" or "in w" and the NUL after them.
    EXPECT_EQ(test::readBytes(dir.file("w/out.pmd")).substr(7, 5), std::string(c.name) + '\0');
  }
}

// ソ, 表, 能 and 十 end in the byte of "\" in code page 932: the name is kept whole, as a folder's
// name and as a file's.
TEST(VantrelConvert, NamesWithABackslashByteAreKeptWhole) {
  // The folder, the model, its settings file and the output's folder all carry the same bytes, so
  // a trailing 0x5C byte read as a separator would break some path.
  const std::filesystem::path fixtures = std::filesystem::path(kDoll).parent_path();
  for (const test::ShiftJisName& name : test::kBackslashByteNames) {
    const std::string bytes(name.bytes);
    SCOPED_TRACE(s3d::String(name.text).toUTF8());
    TempDir dir;
    std::filesystem::create_directory(dir.path() / bytes);
    copyDoll(dir.path() / bytes / (bytes + ".mqo"));
    std::filesystem::copy_file(fixtures / "doll.xml", dir.path() / bytes / (bytes + ".xml"));
    const std::string model = (dir.path() / bytes / (bytes + ".mqo")).string();
    const std::filesystem::path output = dir.path() / bytes / bytes / (bytes + ".pmd");

    const ConvertRun plain = runConvert({model, output.string()});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    ASSERT_TRUE(std::filesystem::is_regular_file(output)) << "created under exactly the bytes given";
    // Only the one folder, with no stray entry from a split name.
    EXPECT_EQ(dir.entryCount(), 1u);
    EXPECT_EQ(test::entryCount(dir.path() / bytes), 4u) << "the model, its settings file, its texture and the output's folder";
    const std::string pmd = test::readBytes(output);
    EXPECT_EQ(pmd.substr(7, bytes.size() + 1), bytes + '\0') << "the model name is the code page 932 reading";
    EXPECT_EQ(pmd.substr(27, bytes.size() + 5), bytes + ".mqo ") << "and so is the comment";

    // The second run replaces the output written by the first.
    const ConvertRun settings = runConvert({"--settings", model, output.string()});
    EXPECT_EQ(settings.status, 0) << settings.err;
    EXPECT_EQ(settings.err.find("not found"), std::string::npos) << "the settings file beside it is found: " << settings.err;
    EXPECT_EQ(test::readBytes(output).substr(7, 10), std::string("\x83\x65\x83\x58\x83\x67\x90\x6C\x8C\x60"));
  }
}

// Each mode set beforehand must survive the replacement rather than one taken from the umask.
TEST(VantrelConvert, AReplacedOutputKeepsItsMode) {
  for (const mode_t mode : {0666, 0600, 0640, 0755}) {
    SCOPED_TRACE(mode);
    TempDir dir{test::kSpacedJapanesePrefix};
    const std::string out = dir.write("out.pmd", "old");
    ASSERT_EQ(::chmod(out.c_str(), mode), 0);
    const ConvertRun run = runConvert({kDoll, out});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(test::readBytes(out).substr(0, 3), "Pmd");
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    // The mask keeps only the permission and special bits, dropping the file type.
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
}

// The system's own words for why the file could not be written.
TEST(VantrelConvert, AFullDiskOrAReadOnlyFolderGivesTheSystemsReason) {
  // Mounting needs the right to mount; the test is skipped without it.
  TempDir dir{test::kSpacedJapanesePrefix};
  test::SmallMount full(dir.file("full"), "size=64k");
  test::SmallMount readOnly(dir.file("read-only"), "size=64k", MS_RDONLY);
  if (!full.mounted() || !readOnly.mounted()) GTEST_SKIP() << "no tmpfs can be mounted here";
  // 128 KiB does not fit in 64 KiB, so the writing stops with the file system full.
  dir.write("full/filler", std::string(128 * 1024, 'f'));  // as much as fits
  const struct {
    const char* output;
    const char* reason;  // after "cannot write OUTPUT"
  } cases[] = {
      {"full/out.pmd", ": No space left on device"},
      {"full/new/out.pmd", ": No space left on device"},
      {"read-only/out.pmd", ": cannot create the file: Read-only file system"},
      {"read-only/new/out.pmd", ": cannot create the file: Read-only file system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const std::string out = dir.file(c.output).string();
    const ConvertRun run = runConvert({kDoll, out});
    EXPECT_EQ(run.status, 1);
    // The whole of stderr is compared: a full disk fails while writing, a read-only folder when
    // the file is created.
    EXPECT_EQ(run.err, "vantrel-convert: cannot write " + out + c.reason + "\n");
  }
  // Only the filler remains, so any temporary file and any folder the export made were removed.
  EXPECT_EQ(test::entryCount(dir.file("full")), 1u) << "nothing left beside the filler";
  EXPECT_EQ(test::entryCount(dir.file("read-only")), 0u);
}

// The help goes to standard output and ends with status 0.
TEST(VantrelConvert, HelpListsTheOptions) {
  TempDir dir{test::kSpacedJapanesePrefix};
  const ConvertRun run = runConvert({"--help"});
  EXPECT_EQ(run.status, 0);
  for (const char* option :
       {"--scale 1|0.125|0.1", "--cut 0|1|2", "--double-sided", "--settings", "--comment"})
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
}

}  // namespace
}  // namespace vantrel
