#include "runtime/new_file.h"

void TemporaryName(char* temporary, const char* name)
{
    uint16_t length = 0;
    for (; name[length] && length < NEW_FILE_NAME_SIZE - 1; length++)
        temporary[length] = name[length];
    temporary[length] = 0;
    if (length)
        temporary[length - 1] = '$';
}

Placing MakeTemporary(const char* temporary, NewFile* file)
{
    Placing placing = {file->write(file, temporary, false), NEW_FILE_WRITE, OLD_IN_PLACE};
    if (placing.error == DOS_OK) {
        placing.stage = NEW_FILE_CHECK;
        placing.error = file->write(file, temporary, true);
    }
    if (placing.error != DOS_OK)
        FileDelete(temporary);
    return placing;
}

Placing PutInPlace(const char* temporary, const char* name, const char* backup)
{
    Placing placing = {FileDelete(backup ? backup : name), NEW_FILE_DELETE, OLD_IN_PLACE};
    if (placing.error == DOS_FILE_NOT_FOUND)
        placing.error = DOS_OK;
    if (placing.error == DOS_OK && backup) {
        placing.stage = NEW_FILE_RENAME;
        placing.error = FileRename(name, backup);
    }
    if (placing.error == DOS_OK) {
        placing.stage = NEW_FILE_RENAME;
        placing.error = FileRename(temporary, name);
        placing.state = placing.error == DOS_OK                        ? NEW_IN_PLACE
                        : backup && FileRename(backup, name) == DOS_OK ? OLD_IN_PLACE
                                                                       : NONE_IN_PLACE;
    }
    if (placing.error != DOS_OK)
        FileDelete(temporary);
    return placing;
}

Placing ReplaceFile(const char* name, const char* backup, NewFile* file)
{
    char temporary[NEW_FILE_NAME_SIZE];
    TemporaryName(temporary, name);
    Placing placing = MakeTemporary(temporary, file);
    return placing.error == DOS_OK ? PutInPlace(temporary, name, backup) : placing;
}
