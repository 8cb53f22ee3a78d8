// Extracting members of a library into the files of their names. The files
// of one extraction land together or none does, like the outputs of the
// other programs, and two members are never written into one file.
#pragma once

#include <cstddef>
#include <vector>

#include "library_image.h"

// Extracts the members at `positions` of `library` in that order (one may
// be asked for twice), each into the file of its stored name, announced
// unless quiet. A name that would reach outside the current directory, or
// that stands for the library itself, is refused and passed over: the
// command fails, and the other members are still extracted. Two members
// whose files are one file are refused before anything is written, unless
// they would write it with the very same bytes: then it is written once.
// 1 when every member asked for was extracted.
int extractMembers(LibraryImage& library, const std::vector<size_t>& positions);
