/*
 * Builds altered copies of counted strings for the installer, and tells whether a name is a file
 * from the attributes DOS reports.
 */
#include "installer/strings.h"

#include "platform/platform.h"
#include "runtime/text.h"

String255 UpperCase(const String255& s)
{
    // The copy brings the length along, so the loop has only characters to replace.
    String255 result = s;
    for (uint8_t i = 0; i < s.length; i++)
        result.text[i] = AsciiUpper(s.text[i]);
    return result;
}

String255 LowerCase(const String255& s)
{
    String255 result = s;
    for (uint8_t i = 0; i < s.length; i++)
        result.text[i] = AsciiLower(s.text[i]);
    return result;
}

String255 RightStr(const String255& s, uint8_t n)
{
    // Without this cap, s.length - n below would go negative and index before the text.
    if (n > s.length)
        n = s.length;
    String255 result;
    result.length = n;
    // With length 5 and n 3, indexes 2, 3 and 4 are copied.
    for (uint8_t i = 0; i < n; i++)
        result.text[i] = s.text[s.length - n + i];
    return result;
}

bool FileExists(const String255& name, DosError* error)
{
    char dosName[256];
    ToName(name, dosName, sizeof dosName);
    uint16_t attributes;
    DosError answer = FileGetAttributes(dosName, &attributes);
    if (error)
        *error = answer;
    // After a failed call attributes may hold no value, so it is not tested.
    if (answer != DOS_OK)
        return false;
    return !(attributes & (ATTR_DIRECTORY | ATTR_VOLUME_LABEL));
}
