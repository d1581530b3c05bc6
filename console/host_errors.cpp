#include "console/host_errors.h"

#include <cerrno>

#include "console/console_error.h"

namespace pq {

int error_number_for(int host_errno, DiskAction action) {
  switch (host_errno) {
    // No room: for a new file the folder cannot take it, for data the disk is full.
    case ENOSPC:
    case EDQUOT:
      return action == DiskAction::create ? kTooManyFiles : kDiskFull;
    // The disk, the folder or the file may not be written: the write-protect tab of a floppy.
    case EROFS:
    case EACCES:
    case EPERM:
    case ETXTBSY:
      return kDiskWriteProtect;
    case EIO:
      return kDiskMediaError;
    // The folder behind the drive is gone or its device away: the drive door is open.
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ENOTCONN:
      return kDiskNotReady;
    // The process or the system has no more files to give, or the name is taken by something
    // that is no file.
    case EMFILE:
    case ENFILE:
    case EISDIR:
    case EEXIST:
      return kTooManyFiles;
    default:
      // Any other refusal of a record write is the disk system's device error; any other
      // trouble while reading is the media's.
      return action == DiskAction::read ? kDiskMediaError : kDeviceIoError;
  }
}

void raise_host_error(const std::system_error& failure, DiskAction action) {
  raise_error(error_number_for(failure.code().value(), action));
}

}  // namespace pq
