#pragma once

#include <cstdint>

#include "morvath/platform/framework/text/string.h"

namespace morvath {

/// The login name of the user who runs the process, or the user's number when it has none.
String GetUserNameW();

/// The host name without its domain, so it never holds a dot.
String GetComputerNameW();

uint32_t GetCurrentProcessId();
uint32_t GetCurrentThreadId();

/// The path of the program that a process runs; empty when it is gone or may not be looked at.
String GetExecutablePath(uint32_t processId);

/// The memory that this process has to itself, in bytes; 0 when it can't be read.
int64_t GetPrivateMemoryBytes();

}  // namespace morvath
