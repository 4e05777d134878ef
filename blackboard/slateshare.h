// Slateshare: a named block of shared memory (the blackboard) through which
// cooperating modules, in one process or several, exchange parameters.
//
// Export list (ordinal order): 1 OpenBlackboard, 2 CloseBlackboard. Bind them
// by linking against libSlateshare.so, or by name with
// dlsym(dlopen("libSlateshare.so", ...), "OpenBlackboard").
#pragma once
#include <windows.h>

extern "C" {
// Returns a fresh read/write view of the block `name` (created with
// size + 4 bytes, zero-filled, when it does not exist yet), or null. The first
// successful open decides the block for every later open in the process.
void* WINAPI OpenBlackboard(const char* name, int size);
// Unmaps the view and returns the process's use count after the call (0 when
// the process holds no block).
int WINAPI CloseBlackboard(void* base);
}
