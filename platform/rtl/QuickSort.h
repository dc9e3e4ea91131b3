#pragma once
// The platform's quicksort, shared by the pointer list and the string list. Its order among equal
// items is part of the observable behaviour (scripts and saved lists see it), so the partition
// steps are kept exactly; only the recursion goes into the smaller part first (the parts are
// independent, so the result is the same) to bound the stack depth.

namespace rtl_hooks {
// Called now and then by long library work, so that a caller with a time limit (a script run)
// can stop it by raising; the work leaves its data whole (sorting: a permutation of the items).
inline void (*longWorkPoll)() = nullptr;
} // namespace rtl_hooks

namespace rtl_detail {

// compare(i, j) compares the items at two indexes; swap(i, j) exchanges them.
template <class Compare, class Swap>
void PlatformQuickSort(int left, int right, Compare&& compare, Swap&& swap) {
  while (left < right) {
    if (rtl_hooks::longWorkPoll != nullptr) rtl_hooks::longWorkPoll();
    int i = left;
    int j = right;
    int pivot = left + (right - left) / 2;
    do {
      // The bounds only matter for a comparison that is not a consistent order.
      while (i < right && compare(i, pivot) < 0)
        ++i;
      while (j > left && compare(j, pivot) > 0)
        --j;
      if (i <= j) {
        if (i != j) swap(i, j);
        if (pivot == i)
          pivot = j;
        else if (pivot == j)
          pivot = i;
        ++i;
        --j;
      }
    } while (i <= j);
    // Now [left, j] and [i, right] remain.
    if (j - left < right - i) {
      if (left < j) PlatformQuickSort(left, j, compare, swap);
      left = i;
    } else {
      if (i < right) PlatformQuickSort(i, right, compare, swap);
      right = j;
    }
  }
}

} // namespace rtl_detail
