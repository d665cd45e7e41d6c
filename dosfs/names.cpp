#include "dosfs/names.h"

#include <dirent.h>
#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "dosfs/host_paths.h"
#include "dosdefs/dos_codes.h"
#include "standin/text.h"

namespace dosfs {

namespace {

// The most characters DOS reads of a name after its drive, counted as given.
constexpr size_t MAX_AFTER_DRIVE = 79;
constexpr size_t BASE_LENGTH = 8;
constexpr size_t EXTENSION_LENGTH = 3;
// Characters no part of a name may hold, besides control characters; the
// wildcards belong to the directory search, never to a name.
constexpr const char* REFUSED_CHARACTERS = "\"*+,:;<=>?[]|";

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool Refused(char c) { return static_cast<unsigned char>(c) < 0x20 || std::strchr(REFUSED_CHARACTERS, c) != nullptr; }

// One part as DOS keeps it: without spaces, the name cut to 8 characters and
// the extension to 3, a dot with nothing after it no extension, in capitals.
// A second dot, or an extension without a name, is a name DOS cannot spell:
// no such file in the last part, no such path in a folder part.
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
    if (base.empty())
        return last ? DOS_FILE_NOT_FOUND : DOS_PATH_NOT_FOUND;
    base = Upper(base.substr(0, BASE_LENGTH));
    extension = Upper(extension.substr(0, EXTENSION_LENGTH));
    *cut = extension.empty() ? base : base + "." + extension;
    return DOS_OK;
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
            if (parsed->parts.empty())
                return DOS_PATH_NOT_FOUND;  // no folder above the root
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

uint16_t ResolveDosName(const char* dosName, std::string* hostPath)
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

}  // namespace dosfs
