// Drive C: of the host DOS layer (DOS_DRIVE_C) as a fresh host folder for
// one test, removed after it.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

class TempDrive {
public:
    explicit TempDrive(const std::string& prefix)
    {
        std::string pattern = "/tmp/" + prefix + "-XXXXXX";
        path_ = mkdtemp(pattern.data());
        setenv("DOS_DRIVE_C", path_.c_str(), 1);
    }
    ~TempDrive()
    {
        unsetenv("DOS_DRIVE_C");
        std::filesystem::remove_all(path_);
    }
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
};
