// What the DOS file layer asks of a host path.
#pragma once

#include <sys/stat.h>

#include <string>

namespace dosfs {

inline bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

inline bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace dosfs
