#include "runtime/file_read.h"

DosError FileReadAt(uint16_t handle, void* buffer, uint16_t count, uint16_t* done, uint32_t at)
{
    DosError error = FileRead(handle, buffer, count, done);
    uint32_t end;
    if (!error && !*done && (error = FileSeekEnd(handle, &end)) == DOS_OK && end > at)
        error = DOS_READ_FAULT;
    return error;
}
