#pragma once
// A failing console operation throws ConsoleError with the error's number. The program runner
// knows the program line that was executing and turns it into a trapped or an untrapped error.

#include <string_view>

namespace pq {

// Error numbers that the console raises.
enum ErrorNumber : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEnd = 62,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kDiskWriteProtect = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
};

struct ConsoleError {
  int number;
};

[[noreturn]] inline void raise_error(int number) { throw ConsoleError{number}; }

// The message of an error number, exactly as the screen shows it; "Unprintable error" for a
// number the console does not know.
std::string_view error_message(int number);

}  // namespace pq
