#include "pmd/side_files.h"

#include "platform/file_system.h"
#include "platform/parse.h"
#include "platform/xml.h"
#include "pmd/settings.h"

namespace vantrel {

namespace {

using s3d::FileSystem::ReadError;

// ": not a regular file", ": too large (over 64 MB)", ...; nothing more for a plain read error.
String readProblem(ReadError error, s3d::uint64 maxBytes) {
  if (error == ReadError::cannotRead) return String();
  String problem = u": " + String::FromUTF8(s3d::FileSystem::Describe(error));
  if (error == ReadError::tooLarge)
    problem += u" (over " + s3d::ToString(static_cast<s3d::int64>(maxBytes >> 20)) + u" MB)";
  return problem;
}

// The user sees the file's name; the command names its whole path.
Notice unusable(const String& english, const char16_t* japaneseKind, const String& path) {
  return {english, String(japaneseKind) + u"を読めません (" + s3d::FileSystem::FileName(path) + u")"};
}

String settingsProblem(const String& path, const s3d::XMLError& error) {
  const String file = u"settings file " + path;
  switch (error.kind) {
    case s3d::XMLError::Kind::decode: return file + u" cannot be decoded as " + error.encoding;
    case s3d::XMLError::Kind::parse:
      return file + u" is not well-formed: " + error.description +
             (error.line > 0 ? u" at line " + s3d::ToString(static_cast<s3d::int64>(error.line)) : String());
    case s3d::XMLError::Kind::read:
    case s3d::XMLError::Kind::opened: break;
  }
  return file + u" cannot be read" + readProblem(error.readError, s3d::XMLReader::kMaxFileBytes);
}

// False when the export must stop.
bool applySettingsFile(PreparedExport& prepared, const String& path) {
  const s3d::XMLReader xml(path);
  if (!xml.isOpened()) {
    const s3d::XMLError& error = xml.error();
    if (error.kind == s3d::XMLError::Kind::read && error.readError == ReadError::missing) {
      prepared.warnings.push_back({u"settings file " + path + u" not found; written without it", String()});
      return true;
    }
    prepared.failure = unusable(settingsProblem(path, error), u"設定ファイル", path);
    return false;
  }
  // one parse for the four readers, in the export's order
  readBoneSettings(prepared.pmd, xml.root());
  readIkSettings(prepared.pmd, xml.root());
  readFrameSettings(prepared.pmd, xml.root());
  readHeaderSettings(prepared.pmd, xml.root());
  return true;
}

bool applyCommentFile(PreparedExport& prepared, String& comment, const String& path) {
  CommentText read = readCommentText(path);
  if (read.error == ReadError::missing) {
    prepared.warnings.push_back({u"comment file " + path + u" not found; the default comment is kept", String()});
    return true;
  }
  if (read.error != ReadError::none) {
    const String english = u"comment file " + path + u" cannot be read" + readProblem(read.error, kMaxCommentFileBytes);
    prepared.failure = unusable(english, u"コメントファイル", path);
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
    if (!applySettingsFile(prepared, settings)) return;
  }
  if (options.applyComments) {
    const String japanese = basePath + u"_ja.txt";
    const String english = basePath + u"_en.txt";
    prepared.sideFiles.push_back(japanese);
    prepared.sideFiles.push_back(english);
    if (!applyCommentFile(prepared, prepared.pmd.comment, japanese)) return;
    applyCommentFile(prepared, prepared.pmd.englishComment, english);
  }
}

}  // namespace vantrel
