// What the fuzz targets share: a drive C: of their own, and quiet screens.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

// A fresh folder as drive C:, made once per process.
inline const std::filesystem::path& FuzzDrive()
{
    static const std::filesystem::path drive = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() /
                                  ("quillon-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p / "ULTRASND");
        setenv("DOS_DRIVE_C", p.c_str(), 1);
        return p;
    }();
    return drive;
}

inline void WriteDriveFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::ofstream(FuzzDrive() / name, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Standard error (the host's screen) and standard output sent nowhere while
// it lives, so that libFuzzer's own report stays readable.
class Quiet {
public:
    Quiet()
    {
        std::fflush(nullptr);
        savedOut = dup(1);
        savedErr = dup(2);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        close(null);
    }
    ~Quiet()
    {
        std::fflush(nullptr);
        dup2(savedOut, 1);
        dup2(savedErr, 2);
        close(savedOut);
        close(savedErr);
    }

private:
    int savedOut, savedErr;
};
