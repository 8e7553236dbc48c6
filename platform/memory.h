// Hints to the operating system about memory the program holds.
#pragma once

#include <cstddef>
#include <span>

#include "platform/types.h"

namespace s3d {

// Asks for large pages under the whole pages of a big block that is about to be filled: the
// face list of a million-face model then costs a few thousand page faults instead of tens
// of thousands (each one dear under a hypervisor). Changes nothing else; a no-op where the
// system has no such hint.
void AdviseLargePages(void* data, size_t bytes);

// Backs the whole pages of [data, data + bytes) with memory now, the cores sharing the work
// (nothing for a block of less than 64 KiB).
// Fresh memory is zeroed page by page on first touch, one core at a time where a single
// thread then fills it; under a hypervisor that costs more than the filling. Changes no byte
// that can be read (each page is written with its own bytes, so no other thread may write the
// block meanwhile); a no-op where the system has no such request.
void PopulatePages(void* data, size_t bytes);

// A block of memory to be populated.
struct PageBlock {
  void* data = nullptr;
  size_t bytes = 0;
};

// PopulatePages for several blocks at once: the cores share the pages of all of them, which
// pays where each block alone is too small to keep them all busy.
void PopulatePages(std::span<const PageBlock> blocks);

// The number of elements of the given size to reserve for n of them so that a block of a large
// page or more fills whole large pages as the allocator maps it (glibc maps such a block on its
// own, and Linux then puts it on a large-page bound, so that all of it can lie under large pages).
size_t LargeCapacity(size_t n, size_t elementSize);

// list.reserve(n) to exactly n, the room for the elements to come under large pages: for a
// list whose pages are populated to its end, where rounded-up room would be memory never used.
template <class T>
void ReserveLargeExactly(Array<T>& list, size_t n) {
  if (n <= list.capacity()) return;
  list.reserve(n);
  AdviseLargePages(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(T));
}

// ReserveLargeExactly, rounded up to LargeCapacity.
template <class T>
void ReserveLarge(Array<T>& list, size_t n) {
  if (n <= list.capacity()) return;
  ReserveLargeExactly(list, LargeCapacity(n, sizeof(T)));
}

// ReserveLarge, and the block of fresh memory that the list's elements up to n will fill (none
// where the list had the room already).
template <class T>
PageBlock ReserveBlock(Array<T>& list, size_t n) {
  if (n <= list.capacity()) return {};
  ReserveLarge(list, n);
  return {list.data() + list.size(), (n - list.size()) * sizeof(T)};
}

// ReserveLarge for a list that will surely grow to n: the memory for its first n elements is
// populated at once.
template <class T>
void ReservePopulated(Array<T>& list, size_t n) {
  const PageBlock block = ReserveBlock(list, n);
  PopulatePages(block.data, block.bytes);
}

}  // namespace s3d
