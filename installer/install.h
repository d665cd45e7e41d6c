// The installer's shared state and what its steps have in common.
#pragma once

#include <stdint.h>

#include "installer/error_location.h"
#include "installer/payloads.h"
#include "platform/platform.h"
#include "runtime/string255.h"

extern String255 UltraDir;   // ULTRADIR as the environment holds it
extern String255 CodecPort;  // empty until IW.INI gave the port

constexpr uint8_t ERROR_SHORT_WRITE = 101;  // the disk took fewer bytes than asked
constexpr uint16_t NAME_LIMIT = 80;         // DOS sees the first 79 bytes of a name

// The main-flow step now running (STEP_...): the location's first half.
extern uint16_t currentStep;

void ScreenText(const char* text);
void ScreenText(const String255& text);
void ScreenLineEnd();

// Tests a file operation's result; a failure ends the run with the report
// "Runtime error NNN at SSSS:OOOO." on standard output and NNN as exit code.
void CheckIo(DosError error, uint16_t operation);

void FindCodecPort();
void WriteToolFile(const String255& name, const Payload& payload);
void WriteBatchFile();
