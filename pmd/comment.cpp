// The comment files beside the model.
#include "pmd/comment.h"

#include "platform/encoding.h"

namespace vantrel {

CommentText readCommentText(const String& path) {
  CommentText comment;
  const s3d::FileSystem::FileBytes file = s3d::FileSystem::ReadFile(path, kMaxCommentFileBytes);
  if (!file.bytes) {
    comment.error = file.error;
    comment.systemError = file.systemError;
    return comment;
  }
  // undecodable bytes become U+FFFD and the rest is still the comment
  comment.text = s3d::encoding::withLineFeeds(s3d::encoding::decode(*file.bytes, s3d::encoding::detect(*file.bytes)));
  return comment;
}

}  // namespace vantrel
