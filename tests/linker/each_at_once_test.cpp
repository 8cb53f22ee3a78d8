// The work of a link on several threads: every item runs once, what the
// items leave is what a run in order leaves, the failure answered is the
// first in order, work handed out within an item runs in place, and the
// sort at once gives the order of a plain sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <numeric>
#include <random>
#include <vector>

#include "captured_output.h"
#include "diagnostics.h"
#include "each_at_once.h"
#include "sort_at_once.h"

namespace {

TEST(EachAtOnce, EveryItemRunsOnceWhateverTheCount) {
  for (const size_t count : {size_t{0}, size_t{1}, size_t{63}, size_t{64}, size_t{5000}}) {
    std::vector<std::atomic<int>> runs(count);
    eachAtOnce(count, 64, [&](size_t i) { ++runs[i]; });
    for (size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << count << " at " << i;
  }
}

TEST(EachAtOnce, WorkHandedOutWithinAnItemRunsInPlace) {
  std::vector<std::vector<int>> sums(100, std::vector<int>(100, 0));
  eachAtOnce(100, 2, [&](size_t i) {
    eachAtOnce(100, 2, [&](size_t j) { sums[i][j] = static_cast<int>(i * j); });
  });
  for (size_t i = 0; i < 100; ++i)
    for (size_t j = 0; j < 100; ++j) ASSERT_EQ(sums[i][j], static_cast<int>(i * j));
}

TEST(FirstFailure, AnswersTheFirstFailingItemInOrder) {
  struct Case {
    size_t count;
    bool inOrder;
    std::vector<size_t> failing;
    size_t first;
    size_t leastRun;  // items that must have run
  };
  const Case cases[] = {
      {200, false, {}, 200, 200},          {200, false, {150, 70, 199}, 70, 200},
      {200, true, {150, 70, 199}, 70, 71}, {10, false, {3, 7}, 3, 4},
      {200, false, {0}, 0, 200},
  };
  for (const Case& c : cases) {
    std::vector<std::atomic<int>> runs(c.count);
    const size_t first = firstFailure(c.count, c.inOrder, 64, [&](size_t i) {
      ++runs[i];
      return std::find(c.failing.begin(), c.failing.end(), i) == c.failing.end();
    });
    EXPECT_EQ(first, c.first) << c.count << (c.inOrder ? " in order" : "");
    size_t ran = 0;
    for (size_t i = 0; i < c.count; ++i) ran += static_cast<size_t>(runs[i].load());
    // In order, or when too few for threads, the items stop at the failure.
    if (c.inOrder || c.count < 64)
      EXPECT_EQ(ran, c.leastRun);
    else
      EXPECT_EQ(ran, c.count);
  }
}

// A step that reports runs again in order, where its reports are made, and
// only those reports are made, once each.
TEST(FirstFailure, ReportsComeInOrderOnce) {
  qortest::CapturedOutput captured;
  std::vector<std::atomic<int>> runs(200);
  const size_t first = firstFailure(200, false, 64, [&](size_t i) {
    ++runs[i];
    if (i == 150 || i == 30) reportError("ctx", "item ", i);
    return i != 150 && i != 170;
  });
  EXPECT_EQ(first, 150u);
  EXPECT_EQ(captured.errors(), "Error - item 30\nError - item 150\n");
  EXPECT_EQ(errorCount(), 2u);
  EXPECT_EQ(runs[30].load(), 2);
  EXPECT_EQ(runs[150].load(), 2);
  EXPECT_EQ(runs[170].load(), 1);
}

TEST(SortAtOnce, GivesThePlainSortsOrder) {
  std::mt19937 random(7);
  for (const size_t count : {size_t{0}, size_t{100}, size_t{4095}, size_t{4096}, size_t{50001}}) {
    std::vector<uint32_t> items(count);
    for (uint32_t& item : items) item = random() % 1000;
    std::vector<uint32_t> expected = items;
    std::sort(expected.begin(), expected.end());
    sortAtOnce(items, [](uint32_t a, uint32_t b) { return a < b; });
    EXPECT_EQ(items, expected) << count;
  }
}

}  // namespace
