// A growable array that costs one pointer while it is empty: for lists of a face that real
// files rarely fill (CRS values, and the triangles only the cutting writes). Reads and
// writes like s3d::Array; copies are deep.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <vector>

namespace vantrel {

// The elements live in a heap vector created on the first write through list(), so an array that
// was never written, was cleared, or was assigned an empty range is just a null pointer.
template <class T>
class LazyArray {
 public:
  using value_type = T;
  using size_type = std::size_t;
  using reference = T&;
  using const_reference = const T&;
  using iterator = T*;
  using const_iterator = const T*;

  LazyArray() noexcept = default;
  LazyArray(std::initializer_list<T> list) { assign(list.begin(), list.end()); }
  template <class Alloc>
  LazyArray(const std::vector<T, Alloc>& v) {  // NOLINT: reads like the Array it stands for
    assign(v.begin(), v.end());
  }
  // Copying goes through assign, so copying an empty array allocates nothing.
  LazyArray(const LazyArray& other) { assign(other.begin(), other.end()); }
  LazyArray(LazyArray&&) noexcept = default;
  LazyArray& operator=(const LazyArray& other) {
    // Guards against assigning from its own range, which assign would be rewriting while reading
    // it.
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  LazyArray& operator=(LazyArray&&) noexcept = default;
  LazyArray& operator=(std::initializer_list<T> list) {
    assign(list.begin(), list.end());
    return *this;
  }
  ~LazyArray() = default;

  // A null list counts as size 0, and data() then gives nullptr, so begin() equals end() and loops
  // over an empty array run zero times.
  size_type size() const noexcept { return list_ ? list_->size() : 0; }
  bool empty() const noexcept { return size() == 0; }
  T* data() noexcept { return list_ ? list_->data() : nullptr; }
  const T* data() const noexcept { return list_ ? list_->data() : nullptr; }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  // Indexing, front and back dereference the vector, so they need a non-empty array.
  T& operator[](size_type i) noexcept { return (*list_)[i]; }
  const T& operator[](size_type i) const noexcept { return (*list_)[i]; }
  T& front() noexcept { return list_->front(); }
  const T& front() const noexcept { return list_->front(); }
  T& back() noexcept { return list_->back(); }
  const T& back() const noexcept { return list_->back(); }

  void reserve(size_type n) {
    // reserve(0) leaves an unwritten array without a heap vector.
    if (n > 0) list().reserve(n);
  }
  void push_back(const T& value) { list().push_back(value); }
  void push_back(T&& value) { list().push_back(std::move(value)); }
  void resize(size_type n) {
    // resize(0) on an array without a vector keeps it pointer-only; once the vector exists, it is
    // resized even to 0 and kept.
    if (n > 0 || list_) list().resize(n);
  }
  // Frees the vector instead of emptying it, returning the array to one pointer.
  void clear() noexcept { list_.reset(); }
  template <class It>
  void assign(It first, It last) {
    // An empty range frees the vector, so assigning an empty list releases memory.
    if (first == last) {
      list_.reset();
      return;
    }
    list().assign(first, last);
  }

  // a copy as a plain array, for code that keeps one
  operator std::vector<T>() const { return std::vector<T>(begin(), end()); }  // NOLINT

  // Both comparisons check sizes first, then elements with ==; the second accepts a std::vector of
  // any allocator.
  friend bool operator==(const LazyArray& a, const LazyArray& b) { return equal(a, b.begin(), b.end()); }
  template <class Alloc>
  friend bool operator==(const LazyArray& a, const std::vector<T, Alloc>& b) {
    return equal(a, b.begin(), b.end());
  }

 private:
  // Every writing member goes through here, which creates the vector on demand.
  std::vector<T>& list() {
    if (!list_) list_ = std::make_unique<std::vector<T>>();
    return *list_;
  }
  template <class It>
  static bool equal(const LazyArray& a, It first, It last) {
    // Taking last - first needs random-access iterators, which both callers pass.
    if (static_cast<size_type>(last - first) != a.size()) return false;
    for (const T& x : a) {
      if (!(x == *first++)) return false;
    }
    return true;
  }

  std::unique_ptr<std::vector<T>> list_;
};

}  // namespace vantrel
