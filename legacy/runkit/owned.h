// The demos' and the 3D tests' one way to free an object they own through
// a pointer field: deletes it (the graphics classes' destructors release
// their API objects and memory) and nulls the field, so a second call does
// nothing. The type must be complete where this is called.
#pragma once

template <class T>
void DeleteOwned(T *&owned) {
  delete owned;
  owned = nullptr;
}

// The same for an array made with new[] (its elements are not freed).
template <class T>
void DeleteOwnedArray(T *&owned) {
  delete[] owned;
  owned = nullptr;
}
