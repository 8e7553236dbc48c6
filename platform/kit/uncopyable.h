// s3d::Uncopyable: base of kit objects that are neither copied nor assigned.
#pragma once

namespace s3d {

class Uncopyable {
 protected:
  Uncopyable() = default;
  ~Uncopyable() = default;

 public:
  Uncopyable(const Uncopyable&) = delete;
  Uncopyable& operator=(const Uncopyable&) = delete;
};

}  // namespace s3d
