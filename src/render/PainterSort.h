// painterSort: the sort behind painter's order (faces of a mesh, meshes of a
// mesh set), without allocation.
//
// A top-down merge sort: a run of n items splits into its first n / 2 items
// and the other n - n / 2, both halves are sorted the same way, and the merge
// takes from the first half while compare(first, second) <= 0, then the rest
// of the first half; the rest of the second half is already in place.
//
// The renderer's comparators order by depth and break ties by a fixed
// position (a face's slot in its mesh, a mesh's place in its set), so the
// result depends only on the items, never on the order they arrive in: a
// still camera draws the same frame every time. Being our own, the sort does
// not depend on the C library either.
//
// Two short cuts give exactly the merge's result, and make a sort of last
// frame's order, which is nearly sorted, cost little more than one pass:
// - Halves already in order (the first half's last item may go before the
//   second half's first) are left as they are: the merge would take the
//   whole first half, then the second.
// - Runs of up to InsertionRun items are sorted by insertion, each item
//   moving in front of every earlier one it does not have to follow.
// Both hold because compare(a, b) <= 0 depends only on a key of each item,
// through an order of the keys: either "a's key comes strictly first" or
// "a's key does not come after b's" (an ordinary three-way comparison, as
// the renderer's comparators, whose keys are never equal). Then the
// merge's result is the one ordering of the items by key in which items of
// equal key keep their order (the second kind) or are reversed (the first),
// and both short cuts produce that ordering too. compare must be of one of
// these kinds.
//
// scratch must have room for n items; the caller owns it, so that sorting
// never allocates.
#pragma once

namespace PainterSortDetail {

constexpr int InsertionRun = 8;

}  // namespace PainterSortDetail

template <class T, class Compare>
void painterSort(T* items, int n, T* scratch, const Compare& compare) {
  if (n <= PainterSortDetail::InsertionRun) {
    for (int i = 1; i < n; i++) {
      if (compare(items[i - 1], items[i]) <= 0) continue;
      const T held = items[i];
      int j = i;
      do {
        items[j] = items[j - 1];
        j--;
      } while (j > 0 && compare(items[j - 1], held) > 0);
      items[j] = held;
    }
    return;
  }
  const int n1 = n / 2;
  painterSort(items, n1, scratch, compare);
  painterSort(items + n1, n - n1, scratch, compare);
  if (compare(items[n1 - 1], items[n1]) <= 0) return;

  const T* first = items;
  const T* const firstEnd = items + n1;
  const T* second = firstEnd;
  const T* const secondEnd = items + n;
  T* out = scratch;
  while (first < firstEnd && second < secondEnd) {
    if (compare(*first, *second) <= 0) {
      *out++ = *first++;
    } else {
      *out++ = *second++;
    }
  }
  while (first < firstEnd) *out++ = *first++;
  const int merged = int(out - scratch);
  for (int i = 0; i < merged; i++) items[i] = scratch[i];
}
