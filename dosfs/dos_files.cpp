#include "dosfs/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

#include "standin/text.h"

namespace dosfs {

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// The entry of folder spelt like part without regard to case, or "".
std::string FindEntry(const std::string& folder, const std::string& part)
{
    std::string found;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (strcasecmp(entry->d_name, part.c_str()) == 0) {
                found = entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return found;
}

// The host folder of drive letter: DOS_DRIVE_X, or for C: the current
// folder when that is unset; false for a drive this PC does not have.
bool DriveRoot(char letter, std::string* root)
{
    char variable[] = "DOS_DRIVE_C";
    variable[10] = letter;
    const char* folder = letter >= 'A' && letter <= 'Z' ? std::getenv(variable) : nullptr;
    if (folder && *folder)
        *root = folder;
    else if (letter == 'C')
        *root = ".";
    else
        return false;
    return true;
}

std::string LastPart(const char* dosName)
{
    std::string name = dosName;
    size_t cut = name.find_last_of("\\/:");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    size_t cut = path.rfind('/');
    *folder = path.substr(0, cut);
    *name = path.substr(cut + 1);
}

std::vector<std::pair<std::string, uint16_t>> ReadAttributeFile(const std::string& folder)
{
    std::vector<std::pair<std::string, uint16_t>> lines;
    std::ifstream in(folder + "/" + ATTRIBUTE_FILE);
    std::string name, hex;
    while (in >> name >> hex)
        lines.emplace_back(name, static_cast<uint16_t>(std::strtoul(hex.c_str(), nullptr, 16)));
    return lines;
}

void WriteAttributeFile(const std::string& folder,
                        const std::vector<std::pair<std::string, uint16_t>>& lines)
{
    std::string file = folder + "/" + ATTRIBUTE_FILE;
    if (lines.empty()) {
        unlink(file.c_str());
        return;
    }
    std::ofstream out(file, std::ios::trunc);
    for (const auto& line : lines) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%02X", line.second);
        out << line.first << ' ' << hex << '\n';
    }
}

}  // namespace

// ------------------------------------------------------------------ faults

bool Faults::Parse(const std::string& rules, std::string* error)
{
    std::stringstream list(rules);
    std::string item;
    while (std::getline(list, item, ',')) {
        if (item.empty())
            continue;
        size_t equals = item.find('=');
        if (equals == std::string::npos) {
            *error = "fault rule without '=': " + item;
            return false;
        }
        std::string left = item.substr(0, equals);
        std::string right = item.substr(equals + 1);
        if (left == "diskfull" || left == "silentfull") {
            diskLimited_ = true;
            silent_ = left == "silentfull";
            diskLeft_ = static_cast<uint32_t>(std::strtoul(right.c_str(), nullptr, 10));
            continue;
        }
        size_t colon = left.find(':');
        if (colon == std::string::npos || ruleCount_ == MAX_RULES) {
            *error = "fault rule not of the form OP:NAME=ERROR: " + item;
            return false;
        }
        Rule& rule = rules_[ruleCount_];
        rule = Rule();
        rule.op = left.substr(0, colon);
        rule.name = left.substr(colon + 1);
        size_t hash = rule.name.find('#');
        if (hash != std::string::npos) {
            rule.nth = std::atoi(rule.name.c_str() + hash + 1);
            rule.name.erase(hash);
        }
        static const char* const OPS[] = {"open", "create", "read", "write", "close",
                                          "rename", "delete", "attr", "vector"};
        bool known = false;
        for (const char* op : OPS)
            known = known || rule.op == op;
        char* end = nullptr;
        if (right == "break") {
            rule.fault.ctrlBreak = true;
        } else if (right.compare(0, 8, "critical") == 0) {
            rule.fault.critical = true;
            rule.fault.error = static_cast<uint16_t>(DOS_CRITICAL_BASE + std::strtoul(right.c_str() + 8, &end, 10));
        } else {
            rule.fault.error = static_cast<uint16_t>(std::strtoul(right.c_str(), &end, 10));
        }
        bool fileCall = rule.op != "vector";  // a vector call only meets Ctrl-Break
        if (!known || (end && *end) || (!rule.fault.ctrlBreak && (rule.fault.error == 0 || !fileCall))) {
            *error = "bad fault rule: " + item;
            return false;
        }
        ruleCount_++;
    }
    return true;
}

bool Faults::Match(const char* op, const char* dosName, bool breaks, Fault* fault)
{
    std::string last = LastPart(dosName);
    for (int i = 0; i < ruleCount_; i++) {
        Rule& rule = rules_[i];
        if (rule.fault.ctrlBreak != breaks || rule.op != op ||
            (rule.name != "*" && strcasecmp(rule.name.c_str(), last.c_str()) != 0))
            continue;
        rule.seen++;
        if (rule.nth == 0 || rule.nth == rule.seen) {
            *fault = rule.fault;
            return true;
        }
    }
    return false;
}

uint32_t Faults::Take(uint32_t count)
{
    if (!diskLimited_)
        return count;
    uint32_t taken = count < diskLeft_ ? count : diskLeft_;
    diskLeft_ -= taken;
    return taken;
}

// ------------------------------------------------------------------ names

namespace {

// The most characters DOS reads of a name after its drive, counted as given.
constexpr size_t MAX_AFTER_DRIVE = 79;
constexpr size_t BASE_LENGTH = 8;
constexpr size_t EXTENSION_LENGTH = 3;
// Characters no part of a name may hold, besides control characters; the
// wildcards belong to the directory search, never to a name.
constexpr const char* REFUSED_CHARACTERS = "\"*,:;<=>?[]|";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Refused(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || std::strchr(REFUSED_CHARACTERS, c) != nullptr;
}

// One part as DOS keeps it: without spaces, the name cut to 8 characters and
// the extension to 3, a dot with nothing after it no extension, in capitals.
// A second dot is a name DOS cannot spell: no such file in the last part, no
// such path in a folder part.
uint16_t CutPart(const std::string& part, bool last, std::string* cut)
{
    std::string base, extension;
    bool dotted = false;
    for (char c : part) {
        if (Refused(c))
            return DOS_PATH_NOT_FOUND;
        if (c == ' ')
            continue;
        if (c == '.') {
            if (dotted)
                return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
            dotted = true;
        } else if (dotted) {
            extension += c;
        } else {
            base += c;
        }
    }
    base = Upper(base.substr(0, BASE_LENGTH));
    extension = Upper(extension.substr(0, EXTENSION_LENGTH));
    *cut = extension.empty() ? base : base + "." + extension;
    return DOS_OK;
}

}  // namespace

uint16_t ParseDosName(const char* dosName, DosName* parsed)
{
    std::string name = dosName;
    if (name.empty())
        return DOS_FILE_NOT_FOUND;
    bool hasDrive = name.size() >= 2 && name[1] == ':';
    if (name.size() - (hasDrive ? 2 : 0) > MAX_AFTER_DRIVE)
        return DOS_PATH_NOT_FOUND;
    parsed->drive = 'C';
    parsed->parts.clear();
    if (hasDrive) {
        parsed->drive = Upper(name.substr(0, 1))[0];
        name.erase(0, 2);
    }
    // Two separators first, with or without the drive, are a network name,
    // which DOS without a network refuses (further in, a doubled one is an
    // empty part, passed over).
    if (name.size() >= 2 && IsSeparator(name[0]) && IsSeparator(name[1]))
        return DOS_PATH_NOT_FOUND;
    std::vector<std::string> pieces(1);
    for (char c : name) {
        if (IsSeparator(c))
            pieces.emplace_back();
        else
            pieces.back() += c;
    }
    for (size_t i = 0; i < pieces.size(); i++) {
        const std::string& piece = pieces[i];
        if (piece == "..") {
            if (!parsed->parts.empty())
                parsed->parts.pop_back();
            continue;
        }
        if (piece.empty() || piece == ".")
            continue;
        std::string part;
        if (uint16_t error = CutPart(piece, i + 1 == pieces.size(), &part))
            return error;
        parsed->parts.push_back(part);
    }
    return DOS_OK;
}

uint16_t Disk::Resolve(const char* dosName, std::string* hostPath)
{
    DosName parsed;
    if (uint16_t error = ParseDosName(dosName, &parsed))
        return error;
    std::string path;
    if (!DriveRoot(parsed.drive, &path))
        return DOS_PATH_NOT_FOUND;
    for (size_t i = 0; i < parsed.parts.size(); i++) {
        const std::string& part = parsed.parts[i];
        std::string entry = FindEntry(path, part);
        bool last = i + 1 == parsed.parts.size();
        if (!last && (entry.empty() || !IsDirectory(path + "/" + entry)))
            return DOS_PATH_NOT_FOUND;
        path += "/" + (entry.empty() ? part : entry);
    }
    *hostPath = path;
    return DOS_OK;
}

// ------------------------------------------------------------------ attributes

uint16_t GetHostAttributes(const std::string& hostPath)
{
    if (IsDirectory(hostPath))
        return ATTR_DIRECTORY;
    std::string folder, name;
    SplitPath(hostPath, &folder, &name);
    for (const auto& line : ReadAttributeFile(folder))
        if (strcasecmp(line.first.c_str(), name.c_str()) == 0)
            return line.second;
    return ATTR_ARCHIVE;
}

void SetHostAttributes(const std::string& hostPath, uint16_t attributes)
{
    std::string folder, name;
    SplitPath(hostPath, &folder, &name);
    auto lines = ReadAttributeFile(folder);
    std::vector<std::pair<std::string, uint16_t>> kept;
    for (const auto& line : lines)
        if (strcasecmp(line.first.c_str(), name.c_str()) != 0)
            kept.push_back(line);
    if (attributes != ATTR_ARCHIVE)
        kept.emplace_back(name, attributes);
    if (!kept.empty() || !lines.empty())
        WriteAttributeFile(folder, kept);
}

// ------------------------------------------------------------------ files

Disk::Disk() = default;

bool Disk::Configure(const char* faultRules, std::string* error)
{
    faults_ = Faults();  // these rules replace those of an earlier call
    return !faultRules || faults_.Parse(faultRules, error);
}

bool Disk::Injected(const char* op, const char* dosName, uint16_t* error)
{
    lastFault_ = Fault();
    if (!faults_.Match(op, dosName, false, &lastFault_))
        return false;
    *error = lastFault_.error;
    return true;
}

bool Disk::BreakDuring(const char* op, const char* name)
{
    Fault fault;
    return faults_.Match(op, name, true, &fault);
}

// DOS has not looked at the handle yet: one that names no open file meets
// only the rules for any name.
bool Disk::BreakDuring(const char* op, uint16_t handle)
{
    if (handle < DOS_FIRST_FILE_HANDLE)  // the console
        return false;
    OpenFile* file = Opened(handle);
    return BreakDuring(op, file ? file->dosName.c_str() : "");
}

Disk::OpenFile* Disk::Opened(uint16_t handle)
{
    if (handle < DOS_FIRST_FILE_HANDLE || handle >= DOS_FIRST_FILE_HANDLE + MAX_HANDLES)
        return nullptr;
    OpenFile* file = &files_[handle - DOS_FIRST_FILE_HANDLE];
    return file->fd >= 0 ? file : nullptr;
}

Disk::OpenFile* Disk::Find(uint16_t handle)
{
    lastFault_ = Fault();  // a bad handle fails before any fault rule is asked
    return Opened(handle);
}

uint16_t Disk::NewHandle(int fd, bool writable, const char* dosName, uint16_t* handle)
{
    for (int i = 0; i < MAX_HANDLES; i++) {
        if (files_[i].fd < 0) {
            files_[i].fd = fd;
            files_[i].writable = writable;
            files_[i].dosName = dosName;
            *handle = static_cast<uint16_t>(DOS_FIRST_FILE_HANDLE + i);
            return DOS_OK;
        }
    }
    close(fd);
    return DOS_TOO_MANY_OPEN_FILES;
}

uint16_t Disk::Create(const char* name, uint16_t attributes, uint16_t* handle)
{
    uint16_t error;
    std::string path;
    if (Injected("create", name, &error))
        return error;
    if ((error = Resolve(name, &path)) != DOS_OK)
        return error;
    if (IsDirectory(path) || (Exists(path) && (GetHostAttributes(path) & ATTR_READ_ONLY)))
        return DOS_ACCESS_DENIED;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return errno == ENOENT ? DOS_PATH_NOT_FOUND : DOS_ACCESS_DENIED;
    SetHostAttributes(path, static_cast<uint16_t>((attributes & 0x07) | ATTR_ARCHIVE));
    return NewHandle(fd, true, name, handle);
}

uint16_t Disk::Open(const char* name, uint8_t mode, uint16_t* handle)
{
    uint16_t error;
    std::string path;
    if (Injected("open", name, &error))
        return error;
    if ((mode & 7) > 2)
        return DOS_INVALID_ACCESS;
    if ((error = Resolve(name, &path)) != DOS_OK)
        return error;
    if (!Exists(path))
        return DOS_FILE_NOT_FOUND;
    bool writable = (mode & 7) != 0;
    if (IsDirectory(path) || (writable && (GetHostAttributes(path) & ATTR_READ_ONLY)))
        return DOS_ACCESS_DENIED;
    int fd = open(path.c_str(), writable ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return DOS_ACCESS_DENIED;
    return NewHandle(fd, writable, name, handle);
}

uint16_t Disk::Read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done)
{
    uint16_t error;
    *done = 0;
    OpenFile* file = Find(handle);
    if (!file)
        return DOS_INVALID_HANDLE;
    if (Injected("read", file->dosName.c_str(), &error))
        return error;
    ssize_t got = read(file->fd, buffer, count);
    if (got < 0)
        return DOS_ACCESS_DENIED;
    *done = static_cast<uint16_t>(got);
    return DOS_OK;
}

uint16_t Disk::Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done)
{
    uint16_t error;
    *done = 0;
    OpenFile* file = Find(handle);
    if (!file)
        return DOS_INVALID_HANDLE;
    if (!file->writable)
        return DOS_ACCESS_DENIED;
    if (Injected("write", file->dosName.c_str(), &error))
        return error;
    if (count == 0) {  // DOS: a write of nothing cuts the file here
        off_t here = lseek(file->fd, 0, SEEK_CUR);
        return ftruncate(file->fd, here) == 0 ? DOS_OK : DOS_ACCESS_DENIED;
    }
    uint32_t room = faults_.Take(count);
    ssize_t put = room ? write(file->fd, buffer, room) : 0;
    if (put < 0)
        return DOS_ACCESS_DENIED;
    *done = faults_.Silent() ? count : static_cast<uint16_t>(put);
    return DOS_OK;
}

uint16_t Disk::Close(uint16_t handle)
{
    uint16_t error;
    OpenFile* file = Find(handle);
    if (!file)
        return DOS_INVALID_HANDLE;
    bool failed = Injected("close", file->dosName.c_str(), &error);
    close(file->fd);
    *file = OpenFile();
    return failed ? error : DOS_OK;
}

uint16_t Disk::Rename(const char* from, const char* to)
{
    uint16_t error;
    std::string source, target;
    if (Injected("rename", from, &error))
        return error;
    if ((error = Resolve(from, &source)) != DOS_OK || (error = Resolve(to, &target)) != DOS_OK)
        return error;
    if (Exists(target))  // DOS asks about the new name first
        return DOS_ACCESS_DENIED;
    if (!Exists(source))
        return DOS_FILE_NOT_FOUND;
    uint16_t attributes = GetHostAttributes(source);
    if (rename(source.c_str(), target.c_str()) != 0)
        return DOS_ACCESS_DENIED;
    SetHostAttributes(source, ATTR_ARCHIVE);
    if (!IsDirectory(target))
        SetHostAttributes(target, attributes);
    return DOS_OK;
}

uint16_t Disk::Delete(const char* name)
{
    uint16_t error;
    std::string path;
    if (Injected("delete", name, &error))
        return error;
    if ((error = Resolve(name, &path)) != DOS_OK)
        return error;
    if (!Exists(path))
        return DOS_FILE_NOT_FOUND;
    if (IsDirectory(path) || (GetHostAttributes(path) & ATTR_READ_ONLY))
        return DOS_ACCESS_DENIED;
    if (unlink(path.c_str()) != 0)
        return DOS_ACCESS_DENIED;
    SetHostAttributes(path, ATTR_ARCHIVE);
    return DOS_OK;
}

uint16_t Disk::GetAttributes(const char* name, uint16_t* attributes)
{
    uint16_t error;
    std::string path;
    if (Injected("attr", name, &error))
        return error;
    if ((error = Resolve(name, &path)) != DOS_OK)
        return error;
    if (!Exists(path))
        return DOS_FILE_NOT_FOUND;
    *attributes = GetHostAttributes(path);
    return DOS_OK;
}

}  // namespace dosfs
