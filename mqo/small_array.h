// A growable array that keeps its first few elements inside itself: a face's corner lists
// (nearly always three or four entries) cost no heap allocation, and a million faces no
// million mallocs. Reads and writes like s3d::Array.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace vantrel {

// Elements sit in the inline bytes while size_ lacks the heap bit, and in a heap block of
// storage_.heap.capacity elements once it has it. Only release() takes the array back inline, by
// setting size_ to zero. clear() and shrinking resize() keep the heap block and its capacity.
template <class T, std::size_t N>
class SmallArray {
  // These allow elements to be moved with memcpy, built by placement new and never destroyed.
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  static_assert(N > 0);

 public:
  using value_type = T;
  using size_type = std::size_t;
  using difference_type = std::ptrdiff_t;
  using reference = T&;
  using const_reference = const T&;
  using pointer = T*;
  using const_pointer = const T*;
  using iterator = T*;
  using const_iterator = const T*;

  SmallArray() noexcept {}
  SmallArray(std::initializer_list<T> list) { assign(list.begin(), list.end()); }
  template <class Alloc>
  SmallArray(const std::vector<T, Alloc>& v) {  // NOLINT: reads like the Array it stands for
    assign(v.begin(), v.end());
  }
  SmallArray(const SmallArray& other) { assign(other.begin(), other.end()); }
  // take() copies the raw union and size_, then zeroes other.size_, so other is left empty and
  // inline and its destructor frees nothing.
  SmallArray(SmallArray&& other) noexcept { take(other); }
  SmallArray& operator=(const SmallArray& other) {
    if (this != &other) assign(other.begin(), other.end());
    return *this;
  }
  SmallArray& operator=(SmallArray&& other) noexcept {
    if (this != &other) {
      // Our own heap block is freed first, because take() overwrites the pointer to it.
      release();
      take(other);
    }
    return *this;
  }
  SmallArray& operator=(std::initializer_list<T> list) {
    assign(list.begin(), list.end());
    return *this;
  }
  ~SmallArray() { release(); }

  size_type size() const noexcept { return size_ & kSizeMask; }
  bool empty() const noexcept { return size() == 0; }
  // An inline array reports N even where the union is larger than N elements.
  size_type capacity() const noexcept { return onHeap() ? storage_.heap.capacity : N; }

  T* data() noexcept { return onHeap() ? storage_.heap.data : inlineData(); }
  const T* data() const noexcept { return onHeap() ? storage_.heap.data : inlineData(); }
  iterator begin() noexcept { return data(); }
  iterator end() noexcept { return data() + size(); }
  const_iterator begin() const noexcept { return data(); }
  const_iterator end() const noexcept { return data() + size(); }
  T& operator[](size_type i) noexcept { return data()[i]; }
  const T& operator[](size_type i) const noexcept { return data()[i]; }
  T& front() noexcept { return data()[0]; }
  const T& front() const noexcept { return data()[0]; }
  T& back() noexcept { return data()[size() - 1]; }
  const T& back() const noexcept { return data()[size() - 1]; }

  void reserve(size_type wanted) {
    if (wanted > capacity()) moveTo(wanted);
  }
  void push_back(const T& value) {
    const size_type n = size();
    if (n == capacity()) {
      // moveTo() frees the old heap block or overwrites the inline bytes with the heap pointer, so
      // a reference into this array would dangle before the store.
      const T copy = value;  // value may live in this array
      // With N = 4 the capacity goes 4 → 8 → 16 → 32. A heap capacity below 2N left by reserve(),
      // such as 5, also jumps to 8.
      moveTo(n < 2 * N ? 2 * N : 2 * n);
      ::new (data() + n) T(copy);
    } else {
      ::new (data() + n) T(value);
    }
    setSize(n + 1);
  }
  void resize(size_type n) { resize(n, T()); }
  // Shrinking only lowers the size; no storage is released.
  void resize(size_type n, const T& value) {
    const size_type old = size();
    if (n > old) {
      const T copy = value;
      reserve(n);
      for (size_type i = old; i < n; ++i) ::new (data() + i) T(copy);
    }
    setSize(n);
  }
  void clear() noexcept { setSize(0); }
  template <class It>
  void assign(It first, It last) {
    const size_type n = static_cast<size_type>(std::distance(first, last));
    // The size is set to zero first so that moveTo() copies none of the old elements into the new
    // block.
    clear();
    reserve(n);
    T* out = data();
    for (size_type i = 0; first != last; ++first, ++i) ::new (out + i) T(*first);
    setSize(n);
  }

  // a copy as a plain array, for code that keeps one
  operator std::vector<T>() const { return std::vector<T>(begin(), end()); }  // NOLINT

  friend bool operator==(const SmallArray& a, const SmallArray& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }
  template <class Alloc>
  friend bool operator==(const SmallArray& a, const std::vector<T, Alloc>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  // the top bit of size_ tells that the elements are on the heap
  static constexpr std::uint32_t kHeapBit = std::uint32_t{1} << 31;
  // Sizes and capacities stay within 31 bits; moveTo() enforces this for capacities.
  static constexpr std::uint32_t kSizeMask = kHeapBit - 1;

  struct Heap {
    T* data;
    std::uint32_t capacity;
  };
  // The heap pointer and capacity share bytes with the inline elements. Which one is live is told
  // only by kHeapBit.
  union Storage {
    alignas(T) unsigned char inlineBytes[N * sizeof(T)];
    Heap heap;
  };

  bool onHeap() const noexcept { return (size_ & kHeapBit) != 0; }
  T* inlineData() noexcept { return std::launder(reinterpret_cast<T*>(storage_.inlineBytes)); }
  const T* inlineData() const noexcept { return std::launder(reinterpret_cast<const T*>(storage_.inlineBytes)); }
  // The heap bit is kept as it is. n must not exceed the capacity, which keeps it below the bit.
  void setSize(size_type n) noexcept { size_ = (size_ & kHeapBit) | static_cast<std::uint32_t>(n); }

  // Moves the elements to a heap block of the given capacity.
  void moveTo(size_type wanted) {
    // This throws before anything changes. A failed allocation also leaves the array untouched,
    // since release() comes after it.
    if (wanted > kSizeMask) throw std::length_error("SmallArray");
    T* block = static_cast<T*>(::operator new(wanted * sizeof(T)));
    const size_type n = size();
    // data() still reads the old place here, because the heap bit of a move from inline storage is
    // not set yet.
    if (n > 0) std::memcpy(static_cast<void*>(block), data(), n * sizeof(T));
    // release() zeroes size_, and the next lines restore n together with the heap bit.
    release();
    storage_.heap = Heap{block, static_cast<std::uint32_t>(wanted)};
    size_ = kHeapBit | static_cast<std::uint32_t>(n);
  }
  void release() noexcept {
    if (onHeap()) ::operator delete(storage_.heap.data);
    size_ = 0;
  }
  void take(SmallArray& other) noexcept {
    // Every byte of the union is copied, so this serves both inline elements and a heap pointer.
    std::memcpy(static_cast<void*>(&storage_), &other.storage_, sizeof storage_);
    size_ = other.size_;
    other.size_ = 0;
  }

  Storage storage_;
  std::uint32_t size_ = 0;
};

}  // namespace vantrel
