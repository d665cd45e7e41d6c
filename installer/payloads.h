// The two tools the installer carries, byte for byte. The build makes their
// definitions from the tools' executables (mkexe layout for DOS, where they
// lie ahead of the program image; mkexe embed for the host).
#pragma once

#include <stdint.h>

#include "platform/platform.h"

struct Payload {
    FarBytes bytes;
    uint16_t length;
};

extern const Payload RUVOROZE_PAYLOAD;
extern const Payload RUZUZARU_PAYLOAD;
