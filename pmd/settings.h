// Readers of the model settings file (base path + ".xml") and the comment files
// (base path + "_ja.txt" / "_en.txt").
#pragma once

#include "platform/file_system.h"
#include "platform/xml.h"
#include "pmd/pmd_data.h"
#include "pmd/settings_bones.h"

namespace vantrel {

// Each reads the root element of a settings file already open, so that an export parses the
// file once and can say why it did not open. The bones the file names are looked up in bones,
// one table for all the readers of the file, which also counts the names that find none.
// "bones": bone types with their links, and the rigid bodies hung on them.
void readBoneSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones);
// "iks": IK chains; the bones they name get the IK types 2, 6 and 4.
void readIkSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones);
// "frames": replaces the display frames (also when the file has no "frames" element).
void readFrameSettings(PmdData& pmd, const s3d::XMLElement& root, SettingsBones& bones);
// "header": the Japanese and English model names.
void readHeaderSettings(PmdData& pmd, const s3d::XMLElement& root);

// The same, each with a table of its own.
void readBoneSettings(PmdData& pmd, const s3d::XMLElement& root);
void readIkSettings(PmdData& pmd, const s3d::XMLElement& root);
void readFrameSettings(PmdData& pmd, const s3d::XMLElement& root);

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
