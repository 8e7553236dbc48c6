/*
 * Decodes image files with stb_image from bytes read by FileSystem::ReadFile, or fills one colour,
 * into a shared RGBA pixel array viewed through pixels(). Any failure leaves pixels_ unset, so
 * pixels() is empty.
 */
#include "platform/image.h"

#include <stb_image.h>

#include <algorithm>
#include <limits>
#include <type_traits>

#include "platform/file_system.h"

namespace s3d {

// The file's size is cast to int for stb_image, so the read limit must fit in one.
static_assert(kMaxImageFileBytes <= static_cast<uint64>(std::numeric_limits<int>::max()), "stb_image takes an int size");
// stb_image's RGBA bytes are read as Colors in place
static_assert(sizeof(Color) == 4 && alignof(Color) == 1 && std::is_trivially_copyable_v<Color>);

Image::Image(const String& path) {
  // No side limit; the too-large report is discarded.
  Optional<Point> tooLarge;
  *this = Image(path, std::numeric_limits<int32>::max(), tooLarge);
}

// stb_image picks the decoder by the bytes, not by the file's extension.
Image::Image(const String& path, int32 maxSide, Optional<Point>& tooLarge) {
  // Reset so the caller's value tells only of this call.
  tooLarge.reset();
  const FileSystem::FileBytes file = FileSystem::ReadFile(path, kMaxImageFileBytes);
  const Optional<std::string>& bytes = file.bytes;
  // A missing, unreadable, oversized or empty file gives an empty image.
  if (!bytes || bytes->empty()) return;
  const auto* encoded = reinterpret_cast<const stbi_uc*>(bytes->data());
  const int size = static_cast<int>(bytes->size());
  int w = 0, h = 0, channels = 0;
  // The header is read before decoding, so an oversized image is refused without allocating its
  // pixels; an unreadable header still leaves decoding to try.
  if (stbi_info_from_memory(encoded, size, &w, &h, &channels) != 0 && (w > maxSide || h > maxSide)) {
    tooLarge = Point{w, h};
    return;
  }
  // Requesting 4 channels gives RGBA whatever the source holds; channels receives the source's
  // count.
  stbi_uc* data = stbi_load_from_memory(encoded, size, &w, &h, &channels, 4);
  if (!data) return;
  // Owned before the size check, so the early return below still frees it through stb_image.
  std::shared_ptr<const Color[]> pixels(reinterpret_cast<const Color*>(data),
                                        [](const Color* p) { stbi_image_free(const_cast<Color*>(p)); });
  if (w <= 0 || h <= 0) return;
  pixels_ = std::move(pixels);
  width_ = w;
  height_ = h;
}

Image::Image(int32 width, int32 height, Color fill) {
  if (width <= 0 || height <= 0) return;
  // Multiplied in size_t so large sides do not overflow int32.
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::shared_ptr<Color[]> pixels(new Color[count]);
  std::fill(pixels.get(), pixels.get() + count, fill);
  pixels_ = std::move(pixels);
  width_ = width;
  height_ = height;
}

std::span<const Color> Image::pixels() const {
  if (!pixels_) return {};
  return {pixels_.get(), static_cast<size_t>(width_) * static_cast<size_t>(height_)};
}

}  // namespace s3d
