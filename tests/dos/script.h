// The test programs that play a script: the file the first word names, read
// whole, and each of its lines handed on with its line end cut off.
#pragma once

// Returns 1 when the script does not open, else 0 once every line is played.
int PlayScript(int argc, char** argv, void (*play)(char* line));
