// The doll fixture, the model with bones, IK, a texture and side files that the command and
// application tests convert.
#pragma once

#include <filesystem>

namespace vantrel::test {

inline constexpr const char* kDollModel = VANTREL_FIXTURES_DIR "/pmd/doll/doll.mqo";

// The doll under another name in another folder, with the texture it names beside it.
inline void copyDoll(const std::filesystem::path& to) {
  std::filesystem::copy_file(kDollModel, to);
  const std::filesystem::path texture = to.parent_path() / "服の柄.bmp";
  if (!std::filesystem::exists(texture))
    std::filesystem::copy_file(std::filesystem::path(kDollModel).parent_path() / "服の柄.bmp", texture);
}

}  // namespace vantrel::test
