/*
 * Keeps each folder's DOS attributes in a small text file that is read whole and rewritten whole.
 * A lookup or change splits the host path into folder and name, then compares names without regard
 * to case. Archive alone is the default and is stored as no line, so setting it erases an entry.
 */
#include "dosfs/attributes.h"

#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <utility>
#include <vector>

#include "dosfs/host_paths.h"
#include "dosdefs/dos_codes.h"

namespace dosfs {

namespace {

using AttributeLines = std::vector<std::pair<std::string, uint16_t>>;

// Needs a '/' in the path: "c/dir/A.TXT" gives "c/dir" and "A.TXT".
void SplitPath(const std::string& path, std::string* folder, std::string* name)
{
    size_t cut = path.rfind('/');
    *folder = path.substr(0, cut);
    *name = path.substr(cut + 1);
}

AttributeLines ReadAttributeFile(const std::string& folder)
{
    AttributeLines lines;
    std::ifstream in(folder + "/" + ATTRIBUTE_FILE);
    std::string name, hex;
    // A missing file fails the first read and so counts as no entries.
    while (in >> name >> hex)
        lines.emplace_back(name, static_cast<uint16_t>(std::strtoul(hex.c_str(), nullptr, 16)));
    return lines;
}

void WriteAttributeFile(const std::string& folder, const AttributeLines& lines)
{
    std::string file = folder + "/" + ATTRIBUTE_FILE;
    // Without entries the file itself goes, instead of staying behind empty.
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
    AttributeLines lines = ReadAttributeFile(folder);
    AttributeLines kept;
    for (const auto& line : lines)
        if (strcasecmp(line.first.c_str(), name.c_str()) != 0)
            kept.push_back(line);
    if (attributes != ATTR_ARCHIVE)
        kept.emplace_back(name, attributes);
    // Both lists empty means nothing was stored and nothing is to be, so the folder is left
    // untouched.
    if (!kept.empty() || !lines.empty())
        WriteAttributeFile(folder, kept);
}

}  // namespace dosfs
