// A library of a link read in one go and its members parsed on several
// threads. The member headers are walked first, each recording the length
// of its image; every image is then parsed on its own. The library is taken
// only when every member parsed, without a report, to exactly the length
// its header records: then it is what reading the members one after
// another gives. Otherwise it is read again that way, which makes the
// reports in their order.
#pragma once

#include <memory>
#include <string>

#include "archive.h"

// The library at `path` as Archive::make reads it, reports included.
std::unique_ptr<Archive> readLibraryAtOnce(const std::string& path);
