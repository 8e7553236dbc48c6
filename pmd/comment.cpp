// The comment files beside the model.
#include "platform/encoding.h"
#include "pmd/settings.h"

namespace vantrel {

namespace {

// CRLF and a lone CR both become one LF, as the text reader gives a whole file.
String withLineFeeds(const std::u16string& text) {
  String out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\r') {
      out.push_back(text[i]);
      continue;
    }
    out.push_back(u'\n');
    if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
  }
  return out;
}

bool readWholeText(String& out, const String& path) {
  CommentText comment = readCommentText(path);
  if (comment.error != s3d::FileSystem::ReadError::none) return false;
  out = std::move(comment.text);
  return true;
}

}  // namespace

CommentText readCommentText(const String& path) {
  CommentText comment;
  const s3d::FileSystem::FileBytes file = s3d::FileSystem::ReadFile(path, kMaxCommentFileBytes);
  if (!file.bytes) {
    comment.error = file.error;
    return comment;
  }
  // undecodable bytes become U+FFFD and the rest is still the comment
  comment.text = withLineFeeds(s3d::encoding::decode(*file.bytes, s3d::encoding::detect(*file.bytes)));
  return comment;
}

bool readComment(PmdData& pmd, const String& path) { return readWholeText(pmd.comment, path); }

bool readEnglishComment(PmdData& pmd, const String& path) { return readWholeText(pmd.englishComment, path); }

}  // namespace vantrel
