// DOS attributes of host files, kept beside them.
#pragma once

#include <stdint.h>

#include <string>

namespace dosfs {

// Attributes live beside the files, one line "NAME HEX" per file, in a file
// of this name in each folder (a name DOS cannot spell). A file without a
// line has the archive bit alone; a folder is a directory.
constexpr const char* ATTRIBUTE_FILE = ".dosattr";

uint16_t GetHostAttributes(const std::string& hostPath);
void SetHostAttributes(const std::string& hostPath, uint16_t attributes);

}  // namespace dosfs
