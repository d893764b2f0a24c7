// A file system without unnamed files, for the tests: while NoUnnamedFiles
// is set, open() refuses O_TMPFILE with EOPNOTSUPP, as vfat, NFS or FUSE
// file systems do. Defined here, open() takes the place of the C library's:
// include this header in one source file of a test program only.
#ifndef PLATFORM_TESTS_NOUNNAMEDFILES_H
#define PLATFORM_TESTS_NOUNNAMEDFILES_H

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

std::atomic<bool> NoUnnamedFiles{false};

extern "C" int open(const char* path, int flags, ...) {
  int mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    std::va_list arguments;
    va_start(arguments, flags);
    mode = va_arg(arguments, int);
    va_end(arguments);
  }
  if (NoUnnamedFiles && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, path, flags, mode));
}

#endif
