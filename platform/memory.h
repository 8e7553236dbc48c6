// Hints to the operating system about memory the program holds.
#pragma once

#include <cstddef>

#include "platform/types.h"

namespace s3d {

// Asks for large pages under the whole pages of a big block that is about to be filled: the
// face list of a million-face model then costs a few thousand page faults instead of tens
// of thousands (each one dear under a hypervisor). Changes nothing else; a no-op where the
// system has no such hint.
void AdviseLargePages(void* data, size_t bytes);

// Backs the whole pages of [data, data + bytes) with memory now, the cores sharing the work.
// Fresh memory is zeroed page by page on first touch, one core at a time where a single
// thread then fills it; under a hypervisor that costs more than the filling. Changes no byte
// that can be read; a no-op where the system has no such request.
void PopulatePages(void* data, size_t bytes);

// list.reserve(n), the room for the elements to come under large pages.
template <class T>
void ReserveLarge(Array<T>& list, size_t n) {
  if (n <= list.capacity()) return;
  list.reserve(n);
  AdviseLargePages(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(T));
}

// ReserveLarge for a list that will surely grow to n: its memory is populated at once.
template <class T>
void ReservePopulated(Array<T>& list, size_t n) {
  if (n <= list.capacity()) return;
  ReserveLarge(list, n);
  PopulatePages(list.data() + list.size(), (list.capacity() - list.size()) * sizeof(T));
}

}  // namespace s3d
