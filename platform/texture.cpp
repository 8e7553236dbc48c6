/*
 * Holds a process-wide texture side limit that renderers may only lower, and builds DynamicTexture
 * handles sharing one resource with the image and its size.
 */
#include "platform/texture.h"

#include <algorithm>
#include <atomic>

namespace s3d {

namespace {
std::atomic<int32> maxTextureSide{kMaxTextureSide};
}  // namespace

int32 MaxTextureSide() { return maxTextureSide.load(std::memory_order_relaxed); }

void LimitTextureSide(int32 side) {
  // Non-positive sides are ignored; 10000 still stores 8192.
  if (side > 0) maxTextureSide.store(std::min(side, kMaxTextureSide), std::memory_order_relaxed);
}

DynamicTexture::DynamicTexture(Image image) {
  // Leaves data_ null, so width and height report 0.
  if (image.isEmpty()) return;
  auto resource = std::make_shared<TextureResource>();
  resource->width = image.width();
  resource->height = image.height();
  resource->image = std::move(image);
  data_ = std::move(resource);
}

DynamicTexture::DynamicTexture(int32 width, int32 height, Color fill) : DynamicTexture(Image(width, height, fill)) {}

int32 DynamicTexture::width() const { return data_ ? data_->width : 0; }

int32 DynamicTexture::height() const { return data_ ? data_->height : 0; }

}  // namespace s3d
