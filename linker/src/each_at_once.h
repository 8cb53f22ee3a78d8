// Work over the inputs of a link on several threads (the standard
// library's threads only). A step for one input touches that input and
// reads what every step shares; it prints nothing and reports nothing, so
// that what the user sees keeps its order: where a step could report, the
// caller does it again, in order, for the inputs that need it.
#pragma once

#include <cstddef>
#include <functional>

// Runs step(i) once for every i below count, on the calling thread and up
// to seven helper threads when there are at least `leastForThreads` of
// them, else on the calling thread alone (as also for work that a step
// itself hands out).
// Returns when every step has ended.
void eachAtOnce(size_t count, size_t leastForThreads, const std::function<void(size_t)>& step);

// Runs step(i) for every i below count, which answers false when it fails:
// at once as eachAtOnce does, or one after another on the calling thread
// when `inOrder` (a step that prints a trace) or when they are fewer than
// `leastForThreads`, stopping at the first failure. Returns the lowest i
// whose step failed, or count. Steps after a failure that ran at once have
// changed only what the failure makes moot. A step that ran at once and
// made a report (which is not shown) runs again in order on the calling
// thread, where its reports are made: a step that can report must give the
// same outcome when it runs again.
size_t firstFailure(size_t count, bool inOrder, size_t leastForThreads,
                    const std::function<bool(size_t)>& step);
