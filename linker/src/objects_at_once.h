// The object files of a link read and verified on several threads. Reading
// and checking one object touches nothing but its own file and its own
// Coff, so the objects need not wait for each other; only their reports
// must come in the order of a read one after another. So a thread keeps
// only objects whose reading reported nothing, and the caller reads every
// other one again itself, in order, which makes its reports exactly as the
// one-thread read made them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "coff.h"

// The largest input file that the linker reads whole, in one go; a larger
// one is read a window at a time, as any reader reads it.
constexpr uint64_t kMostHeldInputBytes = uint64_t{1} << 28;

// One object file of the link, read whole where it is not too large (an
// object of thousands of sections is then not read again for each one):
// Coff::make, with its reports.
std::unique_ptr<Coff> readObject(const std::string& path);

// For each path, in order: its object, read and verified without a report,
// or none where reading or checking it reported anything. A handful of
// objects is not worth the threads: then every answer is none.
std::vector<std::unique_ptr<Coff>> readObjectsAtOnce(const std::vector<std::string>& paths);
