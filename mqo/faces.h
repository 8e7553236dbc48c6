// The faces of an MQO object: a few flat lists, and a light view of one face.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <new>
#include <span>
#include <vector>

#include "platform/math.h"
#include "platform/types.h"

namespace vantrel {

using s3d::Array;
using s3d::int32;
using s3d::uint32;
using s3d::Vec2;

// The elements of one face's list, a piece of the object's flat list of them.
template <class T>
class MqoFaceList : public std::span<const T> {
 public:
  using std::span<const T>::span;
  MqoFaceList() = default;
  MqoFaceList(std::span<const T> list) : std::span<const T>(list) {}
  friend bool operator==(MqoFaceList a, MqoFaceList b) { return std::ranges::equal(a, b); }
};

// One face of an object, looking into the object's lists (valid while they are unchanged).
struct MqoFace {
  MqoFaceList<int32> vertexIndices;
  int32 material = 0;
  MqoFaceList<Vec2> uvs;
  int32 uid = 0;
  MqoFaceList<double> crs;
};

// One face with lists of its own, for code that makes faces one at a time.
struct MqoFaceValues {
  Array<int32> vertexIndices;
  int32 material = 0;
  Array<Vec2> uvs;
  int32 uid = 0;
  Array<double> crs;

  MqoFace view() const { return {vertexIndices, material, uvs, uid, crs}; }
};

// Leaves the elements a list grows by unwritten (they are all written right after), so that
// their pages are first touched by whoever writes them.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  UnwrittenAllocator() = default;
  template <class U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <class T>
using FlatList = std::vector<T, UnwrittenAllocator<T>>;

// The faces of an object as a few flat lists, no heap block per face: a million faces are
// most of a big model. Face f's corners are vertexIndices_[start(cornerEnds_, f),
// cornerEnds_[f]), and so on; the corner ends exist only once faces differ in their number of
// corners, and the lists of materials, texture coordinates, UIDs and CRS values once some face
// gives one (a hostile file of bare "3 V(0 1 2)" lines costs 12 bytes a face).
class MqoFaces {
 public:
  class iterator {
   public:
    using value_type = MqoFace;
    using difference_type = std::ptrdiff_t;
    iterator() = default;
    iterator(const MqoFaces* faces, size_t f) : faces_(faces), f_(f) {}
    MqoFace operator*() const { return (*faces_)[f_]; }
    iterator& operator++() {
      ++f_;
      return *this;
    }
    iterator operator++(int) { return {faces_, f_++}; }
    friend bool operator==(const iterator&, const iterator&) = default;

   private:
    const MqoFaces* faces_ = nullptr;
    size_t f_ = 0;
  };

  MqoFaces() = default;
  MqoFaces(std::initializer_list<MqoFaceValues> faces);

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  MqoFace operator[](size_t f) const {
    const size_t corners = hasCornerEnds_ ? start(cornerEnds_, f) : f * sameCorners_;
    const size_t uvs = hasUvs_ ? start(uvEnds_, f) : 0;
    const size_t crs = hasCrs_ ? start(crsEnds_, f) : 0;
    return {{vertexIndices_.data() + corners, hasCornerEnds_ ? cornerEnds_[f] - corners : sameCorners_},
            hasMaterials_ ? materials_[f] : 0,
            {uvs_.data() + uvs, hasUvs_ ? uvEnds_[f] - uvs : 0},
            hasUids_ ? uids_[f] : 0,
            {crs_.data() + crs, hasCrs_ ? crsEnds_[f] - crs : 0}};
  }
  iterator begin() const { return {this, 0}; }
  iterator end() const { return {this, size()}; }

  void push_back(const MqoFace& face);
  void push_back(const MqoFaceValues& face) { push_back(face.view()); }
  // The faces of the pieces after these, in order; the copying is shared among the cores.
  void append(std::span<const MqoFaces> pieces);

  // A face built in place: its corners, texture coordinates and CRS values pushed, then endFace.
  void pushCorner(int32 vertex) { vertexIndices_.push_back(vertex); }
  void pushUv(const Vec2& uv) { uvs_.push_back(uv); }
  void pushCrs(double value) { crs_.push_back(value); }
  void endFace(int32 material, int32 uid) {
    if (!hasUvs_ && !uvs_.empty()) keepUvs();
    if (hasUvs_) endList(uvEnds_, uvs_.size());
    if (!hasCrs_ && !crs_.empty()) keepCrs();
    if (hasCrs_) endList(crsEnds_, crs_.size());
    if (!hasUids_ && uid != 0) keepUids();
    if (hasUids_) uids_.push_back(uid);
    if (!hasMaterials_ && material != 0) keepMaterials();
    if (hasMaterials_) materials_.push_back(material);
    const size_t end = vertexIndices_.size();
    if (!hasCornerEnds_) {
      if (count_ == 0) sameCorners_ = end;
      else if (end - count_ * sameCorners_ != sameCorners_) keepCornerEnds();
    }
    if (hasCornerEnds_) endList(cornerEnds_, end);
    else if (end > UINT32_MAX) throw std::bad_alloc();
    ++count_;  // last: the lists above were made for the faces before it
  }
  // Drops the faces from the f'th on.
  void resize(size_t f);
  // Room for faces more faces of corners more corners (and texture coordinates) in all.
  void reserve(size_t faces, size_t corners);
  void shrink_to_fit();
  size_t corners() const { return vertexIndices_.size(); }
  // Faces and corners there is room for.
  size_t capacity() const;
  size_t cornerCapacity() const { return vertexIndices_.capacity(); }
  // The memory the lists hold, used or not.
  size_t reservedBytes() const;

  friend bool operator==(const MqoFaces& a, const MqoFaces& b);

 private:
  template <class T>
  static size_t start(const FlatList<T>& ends, size_t f) {
    return f == 0 ? 0 : ends[f - 1];
  }
  // More than 2^32 corners in one object would need tens of gigabytes of text and memory.
  static void endList(FlatList<uint32>& ends, size_t end) {
    if (end > UINT32_MAX) throw std::bad_alloc();
    ends.push_back(static_cast<uint32>(end));
  }
  void keepCornerEnds();
  void keepUvs();
  void keepCrs();
  void keepUids();
  void keepMaterials();

  size_t count_ = 0;
  size_t sameCorners_ = 0;       // the corners of every face while cornerEnds_ is not kept
  FlatList<uint32> cornerEnds_;  // kept once faces differ in their number of corners
  FlatList<int32> vertexIndices_;
  FlatList<int32> materials_;  // each list of one element per face is empty until its has...
  FlatList<uint32> uvEnds_;
  FlatList<Vec2> uvs_;
  FlatList<int32> uids_;
  FlatList<uint32> crsEnds_;
  FlatList<double> crs_;
  bool hasCornerEnds_ = false;
  bool hasMaterials_ = false;  // else every face's material is 0
  bool hasUvs_ = false;        // else no face has texture coordinates
  bool hasUids_ = false;       // else every face's UID is 0
  bool hasCrs_ = false;        // else no face has CRS values
};

}  // namespace vantrel
