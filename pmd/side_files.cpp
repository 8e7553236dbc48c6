/*
 * Reads the settings file and the comment files that an export asks for into the prepared export.
 * The order is settings, then the Japanese comment, then the English one, and reading stops at the
 * first file that exists but cannot be used. The settings file is parsed once, and its four
 * readers share one bone table, so their unknown-name counts become warnings together at the end.
 * Each failure becomes a Notice whose English names the whole path and whose Japanese names only
 * the file, with the system's reason or the faulty line when known. A missing file is only a
 * warning.
 */
#include "pmd/side_files.h"

#include "convert/system_reason.h"
#include "platform/file_system.h"
#include "platform/parse.h"
#include "platform/xml.h"
#include "pmd/bone_settings.h"
#include "pmd/comment.h"
#include "pmd/frame_settings.h"
#include "pmd/header_settings.h"

namespace vantrel {

namespace {

using s3d::FileSystem::ReadError;

// ": not a regular file", ": too large (over 64 MB)", ": Input/output error"; nothing more for a
// read error the system gave no reason for.
String readProblem(ReadError error, int systemError, s3d::uint64 maxBytes) {
  // A cannotRead with no system number adds nothing, so the English line simply ends in "cannot be
  // read".
  if (error == ReadError::cannotRead && systemError == 0) return String();
  String problem = u": " + String::FromUTF8(s3d::FileSystem::Describe(error, systemError));
  // Shifting by 20 gives whole megabytes: kMaxCommentFileBytes, 64·1024·1024, becomes 64, which
  // reads "(over 64 MB)".
  if (error == ReadError::tooLarge)
    problem += u" (over " + s3d::ToString(static_cast<s3d::int64>(maxBytes >> 20)) + u" MB)";
  return problem;
}

// The user sees the file's name, and the system's reason or the line of the fault when there is
// one ("doll.xml の 12 行目"); the command names its whole path.
Notice unusable(const String& english, const char16_t* japaneseKind, const String& path, int systemError,
                s3d::uint64 line = 0) {
  String why;
  if (systemError != 0) why = u": " + systemReason(systemError).japanese;
  if (line > 0) why = u" の " + s3d::ToString(static_cast<s3d::int64>(line)) + u" 行目";
  // For example 「設定ファイルを読めません (doll.xml の 12 行目)」.
  return {english, String(japaneseKind) + u"を読めません (" + s3d::FileSystem::FileName(path) + why + u")"};
}

String settingsProblem(const String& path, const s3d::XMLError& error) {
  const String file = u"settings file " + path;
  // A decode error gives the system's reason when it has a number, else the encoding it failed on.
  // A parse error gives the description, plus the line when it is known. The read and opened kinds
  // fall through to the generic "cannot be read" text.
  switch (error.kind) {
    case s3d::XMLError::Kind::decode:
      if (error.systemError != 0) return file + u" cannot be decoded: " + systemReason(error.systemError).english;
      return file + u" cannot be decoded as " + error.encoding;
    case s3d::XMLError::Kind::parse:
      return file + u" is not well-formed: " + error.description +
             (error.line > 0 ? u" at line " + s3d::ToString(static_cast<s3d::int64>(error.line)) : String());
    case s3d::XMLError::Kind::read:
    case s3d::XMLError::Kind::opened: break;
  }
  return file + u" cannot be read" + readProblem(error.readError, error.systemError, s3d::XMLReader::kMaxFileBytes);
}

// False when the export must stop.
bool applySettingsFile(PreparedExport& prepared, const String& path) {
  const s3d::XMLReader xml(path);
  if (!xml.isOpened()) {
    const s3d::XMLError& error = xml.error();
    // A missing settings file is not a failure: it adds a warning whose Japanese text is empty and
    // lets the export go on.
    if (error.kind == s3d::XMLError::Kind::read && error.readError == ReadError::missing) {
      prepared.warnings.push_back({u"settings file " + path + u" not found; written without it", String()});
      return true;
    }
    // The popup carries the system's reason for every non-read error and for a cannotRead. Other
    // read errors, such as too large or not a regular file, show the file name alone.
    const int systemError = error.kind == s3d::XMLError::Kind::read && error.readError != ReadError::cannotRead
                                ? 0
                                : error.systemError;
    // Only a parse error passes its line, which the Japanese text shows as "の N 行目".
    const s3d::uint64 line = error.kind == s3d::XMLError::Kind::parse ? error.line : 0;
    prepared.failure = unusable(settingsProblem(path, error), u"設定ファイル", path, systemError, line);
    return false;
  }
  // one parse and one table of the bone names for the four readers, in the export's order
  SettingsBones bones(prepared.pmd);
  readBoneSettings(prepared.pmd, xml.root(), bones);
  readIkSettings(prepared.pmd, xml.root(), bones);
  readFrameSettings(prepared.pmd, xml.root(), bones);
  readHeaderSettings(prepared.pmd, xml.root());
  // Unknown-name warnings go after any warnings already gathered for this export.
  const Array<Notice> unknown = unknownBoneWarnings(bones);
  prepared.warnings.insert(prepared.warnings.end(), unknown.begin(), unknown.end());
  return true;
}

bool applyCommentFile(PreparedExport& prepared, String& comment, const String& path) {
  CommentText read = readCommentText(path);
  // A missing comment file leaves the pmd's current comment in place.
  if (read.error == ReadError::missing) {
    prepared.warnings.push_back({u"comment file " + path + u" not found; the default comment is kept", String()});
    return true;
  }
  if (read.error != ReadError::none) {
    const String english =
        u"comment file " + path + u" cannot be read" + readProblem(read.error, read.systemError, kMaxCommentFileBytes);
    // The same rule as for settings: only a cannotRead passes its system number to the popup.
    const int systemError = read.error == ReadError::cannotRead ? read.systemError : 0;
    prepared.failure = unusable(english, u"コメントファイル", path, systemError);
    return false;
  }
  comment = std::move(read.text);
  return true;
}

}  // namespace

void applySideFiles(PreparedExport& prepared, const String& basePath, const ExportOptions& options) {
  if (options.applySettings) {
    const String settings = basePath + u".xml";
    prepared.sideFiles.push_back(settings);
    // A failed settings file returns before either comment file is listed or read.
    if (!applySettingsFile(prepared, settings)) return;
  }
  if (options.applyComments) {
    const String japanese = basePath + u"_ja.txt";
    const String english = basePath + u"_en.txt";
    prepared.sideFiles.push_back(japanese);
    prepared.sideFiles.push_back(english);
    // If the Japanese comment fails, the English one is not read, though both are already listed
    // in sideFiles.
    if (!applyCommentFile(prepared, prepared.pmd.comment, japanese)) return;
    applyCommentFile(prepared, prepared.pmd.englishComment, english);
  }
}

}  // namespace vantrel
