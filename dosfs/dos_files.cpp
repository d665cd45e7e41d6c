/*
 * Serves DOS file calls through POSIX ones and answers with DOS error codes. A call by name asks
 * the fault rules, turns the name into a host path, checks what is there, and then touches the
 * host file. Create and Open put the descriptor into the files_ table, where a call by handle
 * finds it again together with the name the fault rules go by. Room given back or taken is
 * reported to faults_, which keeps the simulated disk's count.
 */
#include "dosfs/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "dosfs/host_paths.h"

namespace dosfs {

Disk::Disk() = default;

namespace {

// The bytes a host file holds; 0 when it is not there.
uint32_t SizeOf(const std::string& path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) ? static_cast<uint32_t>(status.st_size) : 0;
}

}  // namespace

bool Disk::Configure(const char* faultRules, std::string* error)
{
    faults_ = Faults();  // these rules replace those of an earlier call
    // Null rules succeed and leave no fault armed. After a failed parse the items ahead of the bad
    // one stay in force.
    return !faultRules || faults_.Parse(faultRules, error);
}

// A true result says only that a rule matched: *error may then be 0, as with a zero rule, so
// callers test the return value and not the code.
bool Disk::Injected(const char* op, const char* dosName, uint16_t* error)
{
    // Match writes the fault only on a match, so without this reset LastFault would still show the
    // one of an earlier call.
    lastFault_ = Fault();
    if (!faults_.Match(op, dosName, false, &lastFault_))
        return false;
    *error = lastFault_.error;
    return true;
}

bool Disk::BreakDuring(const char* op, const char* name)
{
    // A local fault, since LastFault tells of calls that failed and a Ctrl-Break is not one.
    Fault fault;
    return faults_.Match(op, name, true, &fault);
}

// DOS has not looked at the handle yet: one that names no open file meets
// only the rules for any name.
bool Disk::BreakDuring(const char* op, uint16_t handle)
{
    if (handle < DOS_FIRST_FILE_HANDLE)  // the console
        return false;
    // Opened and not Find, which would clear lastFault_.
    OpenFile* file = Opened(handle);
    return BreakDuring(op, file ? file->dosName.c_str() : "");
}

Disk::OpenFile* Disk::Opened(uint16_t handle)
{
    // With MAX_HANDLES at 20, handles 5 to 24 map to slots 0 to 19. A descriptor of -1 marks a
    // free slot, so a closed handle is refused like one out of range.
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

// Takes over fd: it goes into the lowest free slot or, when none is free, is closed here, so a
// caller must not close it after a failure.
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
    if ((error = ResolveDosName(name, &path)) != DOS_OK)
        return error;
    if (IsDirectory(path) || (Exists(path) && (GetHostAttributes(path) & ATTR_READ_ONLY)))
        return DOS_ACCESS_DENIED;
    // Measured before the open, because O_TRUNC empties the file and its old size would be lost.
    uint32_t emptied = SizeOf(path);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return errno == ENOENT ? DOS_PATH_NOT_FOUND : DOS_ACCESS_DENIED;
    faults_.Give(emptied);
    // Of the caller's bits only read-only, hidden and system are kept, so 0x3F is stored as 0x27.
    // The new handle is writable even when read-only was asked for: later opens check that bit,
    // this handle does not.
    SetHostAttributes(path, static_cast<uint16_t>((attributes & 0x07) | ATTR_ARCHIVE));
    return NewHandle(fd, true, name, handle);
}

uint16_t Disk::Open(const char* name, uint8_t mode, uint16_t* handle)
{
    uint16_t error;
    std::string path;
    // Asked ahead of the name, so a rule can fire for a file that does not exist.
    if (Injected("open", name, &error))
        return error;
    // The low three bits hold the access mode and those above are ignored: 0x42 opens as 2, while
    // 3 to 7 are refused.
    if ((mode & 7) > 2)
        return DOS_INVALID_ACCESS;
    if ((error = ResolveDosName(name, &path)) != DOS_OK)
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
        return error;  // 0 for a read that ends in success with no byte
    // At the end of the file this gives 0, which goes back as success with *done at 0.
    ssize_t got = read(file->fd, buffer, count);
    if (got < 0)
        return DOS_ACCESS_DENIED;
    *done = static_cast<uint16_t>(got);
    return DOS_OK;
}

uint16_t Disk::Seek(uint16_t handle, uint8_t origin, uint32_t offset, uint32_t* position)
{
    uint16_t error;
    *position = 0;
    OpenFile* file = Find(handle);
    if (!file)
        return DOS_INVALID_HANDLE;
    if (origin > DOS_SEEK_END)
        return DOS_INVALID_FUNCTION;
    if (Injected("seek", file->dosName.c_str(), &error))
        return error;
    static constexpr int WHENCE[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    // The target is worked out here and not left to lseek, so that it wraps at 32 bits: from 10
    // with offset 0xFFFFFFFC it is 6. For origin 2 this call already moves the host pointer to the
    // end; the absolute seek below sets the final place.
    off_t from = origin ? lseek(file->fd, 0, WHENCE[origin]) : 0;
    uint32_t target = static_cast<uint32_t>(from) + offset;
    if (from < 0 || lseek(file->fd, target, SEEK_SET) < 0)
        return DOS_ACCESS_DENIED;
    *position = target;
    return DOS_OK;
}

uint16_t Disk::Write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done)
{
    uint16_t error;
    *done = 0;
    OpenFile* file = Find(handle);
    if (!file)
        return DOS_INVALID_HANDLE;
    // Tested before the fault rules, so a write refused for its open mode is not counted by a #K
    // rule.
    if (!file->writable)
        return DOS_ACCESS_DENIED;
    if (Injected("write", file->dosName.c_str(), &error))
        return error;
    // The trip to the end learns the file's size. The pointer must come back afterwards, because
    // the write below starts from it.
    off_t here = lseek(file->fd, 0, SEEK_CUR);
    off_t end = lseek(file->fd, 0, SEEK_END);
    lseek(file->fd, here, SEEK_SET);
    if (count == 0) {  // DOS: a write of nothing cuts the file here
        if (ftruncate(file->fd, here) != 0)
            return DOS_ACCESS_DENIED;
        faults_.Give(end > here ? static_cast<uint32_t>(end - here) : 0);
        return DOS_OK;
    }
    // Bytes over those the file has take no room.
    uint32_t over = end > here ? static_cast<uint32_t>(end - here) : 0;
    if (over > count)
        over = count;
    // Only the part beyond the end draws on the disk. With the pointer at 90 in a 100-byte file
    // and 30 bytes to write, 10 replace old ones and 20 are asked of Take; if it grants 5, room is
    // 15 and the file ends at 105.
    uint32_t room = over + faults_.Take(count - over);
    ssize_t put = room ? write(file->fd, buffer, room) : 0;
    if (put < 0)
        return DOS_ACCESS_DENIED;
    *done = faults_.Silent() ? count : static_cast<uint16_t>(put);
    // A full disk is no error to DOS: unless the disk is silent, the program sees it as a count
    // smaller than it asked for.
    return DOS_OK;
}

uint16_t Disk::Close(uint16_t handle)
{
    uint16_t error;
    OpenFile* file = Find(handle);
    if (!file)
        return DOS_INVALID_HANDLE;
    // Asked while the slot still holds the name. An injected error does not keep the file open:
    // descriptor and slot are released either way.
    bool failed = Injected("close", file->dosName.c_str(), &error);
    close(file->fd);
    *file = OpenFile();
    return failed ? error : DOS_OK;
}

std::vector<Disk::OpenHandle> Disk::CloseAll()
{
    std::vector<OpenHandle> open;
    for (int i = 0; i < MAX_HANDLES; i++) {
        if (files_[i].fd < 0)
            continue;
        open.push_back({static_cast<uint16_t>(DOS_FIRST_FILE_HANDLE + i), files_[i].dosName});
        close(files_[i].fd);
        files_[i] = OpenFile();
    }
    return open;
}

std::string LeftOpenReport(const Disk::OpenHandle& open)
{
    return "DOS handle " + std::to_string(open.handle) + " left open at exit: " + open.dosName + "\n";
}

uint16_t Disk::Rename(const char* from, const char* to)
{
    uint16_t error;
    std::string source, target;
    // Only the old name is matched against the rules.
    if (Injected("rename", from, &error))
        return error;
    if ((error = ResolveDosName(from, &source)) != DOS_OK || (error = ResolveDosName(to, &target)) != DOS_OK)
        return error;
    if (Exists(target))  // DOS asks about the new name first
        return DOS_ACCESS_DENIED;
    if (!Exists(source))
        return DOS_FILE_NOT_FOUND;
    // Attributes are kept by path, so they are read before the move and written again under the
    // new name.
    uint16_t attributes = GetHostAttributes(source);
    if (rename(source.c_str(), target.c_str()) != 0)
        return DOS_ACCESS_DENIED;
    // Back to the state of a file without a line, so that a later file of the old name does not
    // inherit these attributes.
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
    if ((error = ResolveDosName(name, &path)) != DOS_OK)
        return error;
    if (!Exists(path))
        return DOS_FILE_NOT_FOUND;
    if (IsDirectory(path) || (GetHostAttributes(path) & ATTR_READ_ONLY))
        return DOS_ACCESS_DENIED;
    // Taken before the unlink, after which there is no size to ask for, and given back only once
    // the unlink has worked.
    uint32_t freed = SizeOf(path);
    if (unlink(path.c_str()) != 0)
        return DOS_ACCESS_DENIED;
    faults_.Give(freed);
    SetHostAttributes(path, ATTR_ARCHIVE);
    return DOS_OK;
}

// On failure *attributes is left as it was. A folder is accepted here, unlike in Open and Delete.
uint16_t Disk::GetAttributes(const char* name, uint16_t* attributes)
{
    uint16_t error;
    std::string path;
    if (Injected("attr", name, &error))
        return error;
    if ((error = ResolveDosName(name, &path)) != DOS_OK)
        return error;
    if (!Exists(path))
        return DOS_FILE_NOT_FOUND;
    *attributes = GetHostAttributes(path);
    return DOS_OK;
}

}  // namespace dosfs
