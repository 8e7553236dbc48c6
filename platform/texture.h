// s3d::DynamicTexture: a shared handle to a texture made on the CPU side (format R8G8B8A8,
// number 28); a renderer uploads it on first use, then drops the CPU side's pixels, and releases
// it with the last handle.
#pragma once

#include <memory>

#include "platform/image.h"

namespace s3d {

// The widest and tallest texture image decoded: a larger one (a 16,000-pixel square takes a
// gigabyte) is left out, and so is one beyond what the graphics card draws.
constexpr int32 kMaxTextureSide = 8192;
// kMaxTextureSide, or the card's limit when the renderer has told a smaller one.
int32 MaxTextureSide();
// The renderer's call once it knows its card's largest texture.
void LimitTextureSide(int32 side);

struct TextureResource {
  int32 width = 0, height = 0;
  // The pixels until a renderer has uploaded them; then the card's copy is the only one.
  mutable Image image;
  // Renderer-side resource, created on first draw and released with the last handle.
  mutable std::shared_ptr<void> gpu;
};

class DynamicTexture {
 public:
  static constexpr int32 kFormatR8G8B8A8 = 28;

  DynamicTexture() = default;
  // Empty when the image is empty. The image's pixels are shared, not copied.
  explicit DynamicTexture(Image image);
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
