// A temporary with no name, for an output whose target does not exist yet:
// where the system makes such files (O_TMPFILE), the new content is written
// into a file that no folder lists and given the target's name when it
// lands, in one step that fails rather than replace a file that came there
// meanwhile. Until then no road that ends the program, not even one that no
// handler sees, leaves anything behind: the file goes with its last
// descriptor. Beside a named temporary this saves a name made and moved in
// the folder for every output, which a library's many members pay.
#pragma once

#include <cstdio>
#include <string>

struct UnnamedTemporary {
  std::FILE* file = nullptr;  // written through; closing it leaves `descriptor` open
  int descriptor = -1;        // the file itself, until it is named or dropped
};

// A file with no name in the folder of `target`, open for writing (in
// binary form or, for `textMode`, with the host's line ends); none (a null
// file) where the system makes none there or too few descriptors are left
// for the program's other files, so that a named temporary is made instead.
UnnamedTemporary createUnnamedBeside(const std::string& target, bool textMode = false);

// Gives the unnamed file open as `descriptor` the name `target`, where no
// file may stand: 1 on success.
int nameUnnamed(int descriptor, const std::string& target);

// Gives it instead a hidden name beside `target`, entered with the
// temporaries (see temporary_file.h), for a target that came to exist
// before the landing and is to be replaced as usual: that name, or empty.
std::string nameUnnamedBeside(int descriptor, const std::string& target);

// Lets the unnamed file go (no-op for -1).
void dropUnnamed(int& descriptor);
