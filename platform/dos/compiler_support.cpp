// What g++ may call on its own in a freestanding build.
#include <stddef.h>

extern "C" {

// Copies from the lowest address upward, an order memmove depends on for overlapping blocks.
void* memcpy(void* to, const void* from, size_t count)
{
    char* d = static_cast<char*>(to);
    const char* s = static_cast<const char*>(from);
    while (count--)
        *d++ = *s++;
    return to;
}

void* memmove(void* to, const void* from, size_t count)
{
    char* d = static_cast<char*>(to);
    const char* s = static_cast<const char*>(from);
    if (d <= s)
        return memcpy(to, from, count);
    // The destination starts above the source, so copying runs from the end: moving 3 bytes up by
    // one copies index 2, 1, 0, each read before it is overwritten.
    while (count--)
        d[count] = s[count];
    return to;
}

void* memset(void* to, int value, size_t count)
{
    char* d = static_cast<char*>(to);
    while (count--)
        *d++ = static_cast<char>(value);
    return to;
}

int memcmp(const void* a, const void* b, size_t count)
{
    // Compared as unsigned bytes, so 0x80 ranks above 0x7F; equal blocks and a count of 0 give 0.
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; count--; x++, y++)
        if (*x != *y)
            return *x - *y;
    return 0;
}
}
