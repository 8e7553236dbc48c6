// s3d::DynamicTexture: a shared handle to a texture made on the CPU side (format R8G8B8A8,
// number 28); a renderer uploads it on first use and releases it with the last handle.
#pragma once

#include <memory>

#include "platform/image.h"

namespace s3d {

struct TextureResource {
  Image image;
  // Renderer-side resource, created on first draw and released with the last handle.
  mutable std::shared_ptr<void> gpu;
};

class DynamicTexture {
 public:
  static constexpr int32 kFormatR8G8B8A8 = 28;

  DynamicTexture() = default;
  // Empty when the image is empty.
  explicit DynamicTexture(const Image& image);
  DynamicTexture(int32 width, int32 height, Color fill);

  bool isEmpty() const { return !data_; }
  int32 width() const;
  int32 height() const;
  const std::shared_ptr<const TextureResource>& resource() const { return data_; }
  friend bool operator==(const DynamicTexture&, const DynamicTexture&) = default;

 private:
  std::shared_ptr<const TextureResource> data_;
};

}  // namespace s3d
