#include "platform/image.h"

#include <stb_image.h>

#include <limits>
#include <memory>

#include "platform/file_system.h"

namespace s3d {

static_assert(kMaxImageFileBytes <= static_cast<uint64>(std::numeric_limits<int>::max()), "stb_image takes an int size");

Image::Image(const String& path) {
  Optional<Point> tooLarge;
  *this = Image(path, std::numeric_limits<int32>::max(), tooLarge);
}

// stb_image picks the decoder by the bytes, not by the file's extension.
Image::Image(const String& path, int32 maxSide, Optional<Point>& tooLarge) {
  tooLarge.reset();
  const FileSystem::FileBytes file = FileSystem::ReadFile(path, kMaxImageFileBytes);
  const Optional<std::string>& bytes = file.bytes;
  if (!bytes || bytes->empty()) return;
  const auto* encoded = reinterpret_cast<const stbi_uc*>(bytes->data());
  const int size = static_cast<int>(bytes->size());
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_memory(encoded, size, &w, &h, &channels) != 0 && (w > maxSide || h > maxSide)) {
    tooLarge = Point{w, h};
    return;
  }
  std::unique_ptr<stbi_uc, void (*)(void*)> data(stbi_load_from_memory(encoded, size, &w, &h, &channels, 4),
                                                 &stbi_image_free);
  if (!data || w <= 0 || h <= 0) return;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  pixels_.resize(count);
  const stbi_uc* p = data.get();
  for (size_t i = 0; i < count; ++i, p += 4) pixels_[i] = Color(p[0], p[1], p[2], p[3]);
  width_ = w;
  height_ = h;
}

Image::Image(int32 width, int32 height, Color fill) {
  if (width <= 0 || height <= 0) return;
  pixels_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
  width_ = width;
  height_ = height;
}

}  // namespace s3d
