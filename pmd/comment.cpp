// The comment files beside the model.
#include "platform/encoding.h"
#include "pmd/settings.h"

namespace vantrel {

namespace {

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
  comment.text = s3d::encoding::withLineFeeds(s3d::encoding::decode(*file.bytes, s3d::encoding::detect(*file.bytes)));
  return comment;
}

bool readComment(PmdData& pmd, const String& path) { return readWholeText(pmd.comment, path); }

bool readEnglishComment(PmdData& pmd, const String& path) { return readWholeText(pmd.englishComment, path); }

}  // namespace vantrel
