// What the fuzz targets share: a drive C: of their own, and quiet screens.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/host_startup.h"

// A fresh folder as drive C:, made once per process.
inline const std::filesystem::path& FuzzDrive()
{
    static const std::filesystem::path drive = [] {
        std::filesystem::path p = std::filesystem::temp_directory_path() / ("quillon-fuzz-" + std::to_string(getpid()));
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

inline std::optional<std::string> ReadDriveFile(const std::string& name)
{
    std::ifstream in(FuzzDrive() / name, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void RemoveDriveFile(const std::string& name) { std::filesystem::remove(FuzzDrive() / name); }

// DOS_FAULTS rules for the file calls from now on ("" for none).
inline void SetFaults(const std::string& rules)
{
    setenv("DOS_FAULTS", rules.c_str(), 1);
    HostStartup();
}

// The command-line words of a program: word 0 its name, then the input cut
// at blanks, tabs, line ends and NUL bytes, as DOS splits its command tail.
class Words {
public:
    Words(const char* program, const uint8_t* data, size_t size)
    {
        words.emplace_back(program);
        std::string word;
        for (size_t i = 0; i <= size; i++) {
            char c = i < size ? static_cast<char>(data[i]) : ' ';
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0') {
                if (!word.empty())
                    words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
    }
    void Add(const std::string& word) { words.push_back(word); }
    const std::vector<std::string>& List() const { return words; }
    // Writable copies for ProgramMain, valid until the next call.
    char** Argv()
    {
        copies = words;
        pointers.clear();
        for (std::string& w : copies)
            pointers.push_back(&w[0]);
        pointers.push_back(nullptr);
        return pointers.data();
    }
    int Argc() const { return static_cast<int>(words.size()); }

private:
    std::vector<std::string> words, copies;
    std::vector<char*> pointers;
};

// Standard output caught while it lives; Text() is what was written.
class Captured {
public:
    Captured()
    {
        std::fflush(nullptr);
        file = std::tmpfile();
        savedOut = dup(1);
        dup2(fileno(file), 1);
    }
    ~Captured()
    {
        Restore();
        std::fclose(file);
    }
    std::string Text()
    {
        Restore();
        std::string text;
        std::rewind(file);
        for (int c; (c = std::fgetc(file)) != EOF;)
            text += static_cast<char>(c);
        return text;
    }

private:
    void Restore()
    {
        if (savedOut < 0)
            return;
        std::fflush(nullptr);
        dup2(savedOut, 1);
        close(savedOut);
        savedOut = -1;
    }
    std::FILE* file;
    int savedOut;
};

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
