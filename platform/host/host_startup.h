// What the host's main() does before a program runs.
#pragma once

// Reads DOS_FAULTS (a bad rule ends the run with exit code 2).
void HostStartup();
