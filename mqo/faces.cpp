/*
 * Builds and edits the flat-list face store of MqoFaces. Faces arrive one at a time through
 * push_back and endFace, or many at once through append, which first sizes every list and then
 * copies the pieces in parallel. An optional per-face list is switched on by back-filling one
 * entry for each existing face. That back-fill must therefore happen while count_ still counts
 * only the earlier faces. resize, reserve, shrink_to_fit and reservedBytes adjust or report the
 * lists' room, and operator== compares objects face by face through their views.
 */
#include "mqo/faces.h"

#include "platform/parallel.h"

namespace vantrel {
namespace {

// Grows a list by what the pieces hold, its elements left for the copying to write.
template <class T>
void growTo(FlatList<T>& list, size_t size) {
  // Reserving at least twice the old capacity keeps repeated appends amortized: with capacity 100
  // and 120 elements wanted, room for 200 is reserved. resize then leaves the new elements
  // unwritten through UnwrittenAllocator, so the parallel copy in append must write every one of
  // them.
  if (size > list.capacity()) list.reserve(std::max(size, 2 * list.capacity()));
  list.resize(size);
}

template <class T>
void shrink(FlatList<T>& list) {
  list.shrink_to_fit();
}

}  // namespace

MqoFaces::MqoFaces(std::initializer_list<MqoFaceValues> faces) {
  // Each face goes through push_back and so through endFace, which starts an optional list only
  // when some face first needs it.
  for (const MqoFaceValues& face : faces) push_back(face);
}

void MqoFaces::push_back(const MqoFace& face) {
  vertexIndices_.insert(vertexIndices_.end(), face.vertexIndices.begin(), face.vertexIndices.end());
  uvs_.insert(uvs_.end(), face.uvs.begin(), face.uvs.end());
  crs_.insert(crs_.end(), face.crs.begin(), face.crs.end());
  // endFace runs after the values are inserted, because it takes the lists' current sizes as this
  // face's ends.
  endFace(face.material, face.uid);
}

void MqoFaces::keepCornerEnds() {
  // Back-fills one end per existing face from the shared corner count: three faces of four corners
  // give 4, 8, 12. It runs before count_ grows, so a new face's end is pushed after these.
  cornerEnds_.resize(size());
  for (size_t f = 0; f < size(); ++f) cornerEnds_[f] = static_cast<uint32>((f + 1) * sameCorners_);
  hasCornerEnds_ = true;
}

size_t MqoFaces::capacity() const {
  // Starts unbounded and narrows to the smallest kept per-face list; with none kept it stays
  // SIZE_MAX, since faces then take room only in the corner list.
  size_t room = SIZE_MAX;
  if (hasCornerEnds_) room = std::min(room, cornerEnds_.capacity());
  if (hasUvs_) room = std::min(room, uvEnds_.capacity());
  if (hasMaterials_) room = std::min(room, materials_.capacity());
  return room;
}

void MqoFaces::keepUvs() {
  // A UV end of 0 for each earlier face makes every one of them start and end at 0, so none has
  // texture coordinates.
  uvEnds_.assign(size(), 0);
  hasUvs_ = true;
}

void MqoFaces::keepMaterials() {
  // Zeros match what operator[] returned for each earlier face while this list was absent.
  materials_.assign(size(), 0);
  hasMaterials_ = true;
}

void MqoFaces::keepCrs() {
  crsEnds_.assign(size(), 0);
  hasCrs_ = true;
}

void MqoFaces::keepUids() {
  uids_.assign(size(), 0);
  hasUids_ = true;
}

void MqoFaces::append(std::span<const MqoFaces> pieces) {
  struct Sizes {
    size_t faces, corners, uvs, crs;
  };
  // at[k] is where piece k starts in each list, and at.back() is the total: with 2 faces and 6
  // corners here plus a piece of 1 face with 3 corners, at holds {2, 6, ...} then {3, 9, ...}.
  std::vector<Sizes> at(pieces.size() + 1);
  at[0] = {size(), vertexIndices_.size(), uvs_.size(), crs_.size()};
  for (size_t k = 0; k < pieces.size(); ++k) {
    const MqoFaces& p = pieces[k];
    at[k + 1] = {at[k].faces + p.size(), at[k].corners + p.vertexIndices_.size(), at[k].uvs + p.uvs_.size(),
                 at[k].crs + p.crs_.size()};
    // Every flag is settled for all pieces before any copying, so pieces that come before the one
    // switching a list on are still written into it by the parallel step.
    if (!p.empty() && !hasCornerEnds_) {
      // the corner ends stay away while every face has the same number of corners
      if (p.hasCornerEnds_ || (at[k].faces > 0 && p.sameCorners_ != sameCorners_)) keepCornerEnds();
      else sameCorners_ = p.sameCorners_;
    }
    // A list switched on here is back-filled only for this object's own faces; the pieces' faces
    // are filled by the parallel step.
    if (p.hasUvs_ && !hasUvs_) keepUvs();
    if (p.hasMaterials_ && !hasMaterials_) keepMaterials();
    if (p.hasUids_ && !hasUids_) keepUids();
    if (p.hasCrs_ && !hasCrs_) keepCrs();
  }
  const Sizes& total = at.back();
  // Ends are stored as uint32, so a total past UINT32_MAX in any flat list is refused before
  // anything grows.
  if (std::max({total.corners, total.uvs, total.crs}) > UINT32_MAX) throw std::bad_alloc();
  if (hasCornerEnds_) growTo(cornerEnds_, total.faces);
  growTo(vertexIndices_, total.corners);
  if (hasUvs_) {
    growTo(uvEnds_, total.faces);
    growTo(uvs_, total.uvs);
  }
  if (hasMaterials_) growTo(materials_, total.faces);
  if (hasUids_) growTo(uids_, total.faces);
  if (hasCrs_) {
    growTo(crsEnds_, total.faces);
    growTo(crs_, total.crs);
  }
  // each piece into its own place: the pages of fresh room are first touched on every core
  s3d::RunParallel(pieces.size(), [&](size_t k) {
    const MqoFaces& p = pieces[k];
    const Sizes& from = at[k];
    // a list of ends the piece lacks holds the same end for each of its faces
    const auto ends = [&](bool has, const FlatList<uint32>& theirs, size_t by, FlatList<uint32>& ours) {
      // With ends of its own, the piece's ends shift by where its values start here: ends 2, 2, 5
      // with by = 10 become 12, 12, 15. Without them, each face gets the end by, which is also its
      // start, so it has no values.
      if (has) {
        uint32* out = ours.data() + from.faces;
        for (const uint32 end : theirs) *out++ = static_cast<uint32>(end + by);
      } else {
        std::fill_n(ours.begin() + static_cast<ptrdiff_t>(from.faces), p.size(), static_cast<uint32>(by));
      }
    };
    const auto values = [&](bool has, const FlatList<int32>& theirs, FlatList<int32>& ours) {
      // Per-face values a piece lacks are written as 0, the value operator[] gives while the list
      // is absent.
      const auto out = ours.begin() + static_cast<ptrdiff_t>(from.faces);
      if (has) std::copy(theirs.begin(), theirs.end(), out);
      else std::fill_n(out, p.size(), 0);
    };
    if (hasCornerEnds_) {
      if (p.hasCornerEnds_) {
        ends(true, p.cornerEnds_, from.corners, cornerEnds_);
      } else {
        // A piece without corner ends gives each face its shared count: with from.corners 6 and 4
        // corners per face, the ends are 10 and 14.
        for (size_t f = 0; f < p.size(); ++f) {
          cornerEnds_[from.faces + f] = static_cast<uint32>(from.corners + (f + 1) * p.sameCorners_);
        }
      }
    }
    std::copy(p.vertexIndices_.begin(), p.vertexIndices_.end(),
              vertexIndices_.begin() + static_cast<ptrdiff_t>(from.corners));
    if (hasUvs_) {
      ends(p.hasUvs_, p.uvEnds_, from.uvs, uvEnds_);
      std::copy(p.uvs_.begin(), p.uvs_.end(), uvs_.begin() + static_cast<ptrdiff_t>(from.uvs));
    }
    if (hasMaterials_) values(p.hasMaterials_, p.materials_, materials_);
    if (hasUids_) values(p.hasUids_, p.uids_, uids_);
    if (hasCrs_) {
      ends(p.hasCrs_, p.crsEnds_, from.crs, crsEnds_);
      std::copy(p.crs_.begin(), p.crs_.end(), crs_.begin() + static_cast<ptrdiff_t>(from.crs));
    }
  });
  // The face count is set last, once every kept list holds total.faces entries.
  count_ = total.faces;
}

void MqoFaces::resize(size_t f) {
  // Only shrinks; a count at or above size() changes nothing.
  if (f >= size()) return;
  if (hasCornerEnds_) {
    // start(cornerEnds_, f) is the end of face f - 1: with ends 3, 7, 10, resize(2) keeps 7
    // corners.
    vertexIndices_.resize(start(cornerEnds_, f));
    cornerEnds_.resize(f);
  } else {
    vertexIndices_.resize(f * sameCorners_);
  }
  if (hasUvs_) {
    uvs_.resize(start(uvEnds_, f));
    uvEnds_.resize(f);
  }
  if (hasCrs_) {
    crs_.resize(start(crsEnds_, f));
    crsEnds_.resize(f);
  }
  if (hasUids_) uids_.resize(f);
  if (hasMaterials_) materials_.resize(f);
  count_ = f;
}

// Room not written costs no memory but address space: the lists a face may add to get it.
void MqoFaces::reserve(size_t faces, size_t corners) {
  cornerEnds_.reserve(size() + faces);
  vertexIndices_.reserve(vertexIndices_.size() + corners);
  uvEnds_.reserve(size() + faces);
  uvs_.reserve(uvs_.size() + corners);
  materials_.reserve(size() + faces);
}

void MqoFaces::shrink_to_fit() {
  shrink(cornerEnds_);
  shrink(uvEnds_);
  shrink(crsEnds_);
  shrink(materials_);
  shrink(vertexIndices_);
  shrink(uvs_);
  shrink(uids_);
  shrink(crs_);
}

size_t MqoFaces::reservedBytes() const {
  // Sums capacity rather than size over all eight lists, including those not kept.
  return (cornerEnds_.capacity() + uvEnds_.capacity() + crsEnds_.capacity()) * sizeof(uint32) +
         (materials_.capacity() + vertexIndices_.capacity() + uids_.capacity()) * sizeof(int32) +
         uvs_.capacity() * sizeof(Vec2) + crs_.capacity() * sizeof(double);
}

bool operator==(const MqoFaces& a, const MqoFaces& b) {
  // Faces are compared through their views, so objects storing the same faces differently are
  // equal, such as one with a materials list of zeros and one without.
  if (a.size() != b.size()) return false;
  for (size_t f = 0; f < a.size(); ++f) {
    const MqoFace x = a[f];
    const MqoFace y = b[f];
    if (x.vertexIndices != y.vertexIndices || x.material != y.material || x.uvs != y.uvs || x.uid != y.uid ||
        x.crs != y.crs) {
      return false;
    }
  }
  return true;
}

}  // namespace vantrel
