// The comment files beside the model (base path + "_ja.txt" / "_en.txt").
#pragma once

#include "platform/file_system.h"
#include "platform/string.h"

namespace vantrel {

using s3d::String;

// Larger comment files are refused unread.
constexpr s3d::uint64 kMaxCommentFileBytes = 64ull * 1024 * 1024;

struct CommentText {
  String text;
  s3d::FileSystem::ReadError error = s3d::FileSystem::ReadError::none;  // none when read
  int systemError = 0;  // cannotRead: the system's error number, when it gave one
};

// A comment file's whole text, its encoding detected as the text reader detects it, every line
// break a single LF; read only when it is a regular file within kMaxCommentFileBytes, so a
// folder, FIFO or device is refused without waiting on it.
CommentText readCommentText(const String& path);

}  // namespace vantrel
