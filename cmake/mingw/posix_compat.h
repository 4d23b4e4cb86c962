/* Forced into every file of the mingw cross build only: the few POSIX names that the core's
   file code uses and the Windows C runtime spells otherwise or lacks. */
#pragma once

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

/* A descriptor that a child process does not inherit: Windows' name for it. */
#ifndef O_CLOEXEC
#define O_CLOEXEC _O_NOINHERIT
#endif
