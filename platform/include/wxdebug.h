// Debug helpers of the SDK base classes. Object names (NAME) are kept in every
// build because filters pass them to constructors; logging and assertions
// compile to nothing, as in a retail build.
#pragma once
#include "windows.h"

#define NAME(x) ((LPCTSTR)(x))

#define LOG_TIMING 0x01
#define LOG_TRACE 0x02
#define LOG_MEMORY 0x04
#define LOG_LOCKING 0x08
#define LOG_ERROR 0x10

#define DbgLog(x) ((void)0)
#define DbgBreak(x) ((void)0)
#define DbgInitialise(h) ((void)0)
#define DbgTerminate() ((void)0)
#define DbgDumpObjectRegister() ((void)0)
#ifndef ASSERT
#define ASSERT(x) ((void)0)
#endif
#define EXECUTE_ASSERT(x) ((void)(x))
#define ValidateReadPtr(p, cb) ((void)0)
#define ValidateWritePtr(p, cb) ((void)0)
#define ValidateReadWritePtr(p, cb) ((void)0)
#define CheckPointer(p, ret)                                                                       \
    {                                                                                              \
        if ((p) == NULL) return (ret);                                                             \
    }
