// painterSort: the sort behind painter's order (faces of a mesh, meshes of a
// mesh set), without allocation.
//
// A top-down merge sort: a run of n items splits into its first n / 2 items
// and the other n - n / 2, both halves are sorted the same way, and the merge
// takes from the first half while compare(first, second) <= 0. The rest of
// the first half is then moved behind; the rest of the second half is already
// in place.
//
// The renderer's comparators never call two items equal: equal depths compare
// as 1 either way round, so the merge puts the second half's item first, and
// items of equal depth come out in reverse of their order before the sort
// (the order persists, so equal depths swap places every frame). Where such
// faces overlap, the picture depends on this. It is the order the frames have
// always been drawn in (the C library's merge sort), and being our own it no
// longer depends on which C library the game runs on.
//
// compare(a, b) returns an int, <= 0 when a may go first. scratch must have
// room for n items; the caller owns it, so that sorting never allocates.
#pragma once

template <class T, class Compare>
void painterSort(T* items, int n, T* scratch, const Compare& compare) {
  if (n <= 1) return;
  const int n1 = n / 2;
  T* first = items;
  T* second = items + n1;
  painterSort(first, n1, scratch, compare);
  painterSort(second, n - n1, scratch, compare);

  int left1 = n1;
  int left2 = n - n1;
  T* out = scratch;
  while (left1 > 0 && left2 > 0) {
    if (compare(*first, *second) <= 0) {
      *out++ = *first++;
      left1--;
    } else {
      *out++ = *second++;
      left2--;
    }
  }
  while (left1 > 0) {
    *out++ = *first++;
    left1--;
  }
  const int merged = n - left2;
  for (int i = 0; i < merged; i++) items[i] = scratch[i];
}
