// A sort of many items on several threads: parts sorted at once, then
// merged pair by pair. Items that compare equal may end in any order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "each_at_once.h"

template <typename Item, typename Less>
void sortAtOnce(std::vector<Item>& items, Less less) {
  constexpr size_t kParts = 8;
  constexpr size_t kItemsForThreads = 4096;
  if (items.size() < kItemsForThreads) {
    std::sort(items.begin(), items.end(), less);
    return;
  }
  const auto at = [&items](size_t part) {
    return items.begin() + static_cast<std::ptrdiff_t>(items.size() * part / kParts);
  };
  eachAtOnce(kParts, 2, [&](size_t part) { std::sort(at(part), at(part + 1), less); });
  for (size_t width = 1; width < kParts; width *= 2) {
    eachAtOnce(kParts / (2 * width), 2, [&](size_t merge) {
      const size_t first = merge * 2 * width;
      std::inplace_merge(at(first), at(first + width), at(first + 2 * width), less);
    });
  }
}
