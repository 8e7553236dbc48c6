// s3d::Image: decoded RGBA8 pixels from a file (BMP, PNG, JPEG, TGA, GIF ... via stb_image),
// chosen by the file's signature; empty when the file cannot be read or decoded.
#pragma once

#include <memory>
#include <span>

#include "platform/math.h"
#include "platform/string.h"

namespace s3d {

// A larger image file is not read: no texture needs more, and a name such as "/dev/zero" or a
// huge file must not take the machine's memory.
constexpr uint64 kMaxImageFileBytes = 256ull * 1024 * 1024;

// Copies share their pixels, which never change.
class Image {
 public:
  Image() = default;
  // The path is resolved like FileSystem::Exists (either separator, case-insensitive fallback);
  // only a regular file of at most kMaxImageFileBytes is read.
  explicit Image(const String& path);
  // Like Image(path), but an image wider or taller than maxSide, as its header says, is not
  // decoded: its size is given in tooLarge instead (a small file can hold gigabytes of pixels).
  Image(const String& path, int32 maxSide, Optional<Point>& tooLarge);
  Image(int32 width, int32 height, Color fill);

  bool isEmpty() const { return !pixels_; }
  int32 width() const { return width_; }
  int32 height() const { return height_; }
  // Row by row from the top, width() * height() of them.
  std::span<const Color> pixels() const;

 private:
  int32 width_ = 0, height_ = 0;
  // the decoder's own buffer: a texture's pixels are never copied on their way to the card
  std::shared_ptr<const Color[]> pixels_;
};

}  // namespace s3d
