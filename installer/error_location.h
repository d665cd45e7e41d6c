// Where the report "Runtime error NNN at SSSS:OOOO." says the installer
// stopped: SSSS is the main-flow step that was running, OOOO the file
// operation. The end-to-end tests read the numbers from this file
// (tests/e2e/error_location.py), one constant a line as written here.
#pragma once

#include <stdint.h>

// The steps.
constexpr uint16_t STEP_CHECK_REZORA = 3;     // is REZORA.EXE there
constexpr uint16_t STEP_FIND_CODEC_PORT = 4;  // IW.INI read
constexpr uint16_t STEP_WRITE_RUVOROZE = 6;
constexpr uint16_t STEP_WRITE_RUZUZARU = 7;
constexpr uint16_t STEP_WRITE_BATCH = 9;  // QUILLON.BAT

// The file operations.
constexpr uint16_t OP_OPEN = 1;  // open or create
constexpr uint16_t OP_READ = 2;  // read, or test for the end
constexpr uint16_t OP_WRITE = 3;
constexpr uint16_t OP_CLOSE = 4;
constexpr uint16_t OP_READ_BACK = 5;  // the file opened afresh, read and compared
constexpr uint16_t OP_LOOK_UP = 6;    // its attributes asked for
