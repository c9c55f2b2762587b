#pragma once

// A file system that cannot make files without a name, for a test program: include this in
// one source file of the program, whose openat() it then is (the libraries' calls included).
// While velkaron::test::noUnnamedFiles is set, opening with O_TMPFILE fails with EOPNOTSUPP,
// as it does where a file system has no such files (a child process sets it itself); every
// other call goes to the system as it is.

#include <atomic>
#include <cerrno>
#include <cstdarg>

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace velkaron::test {

inline std::atomic<bool> noUnnamedFiles {false};

} // namespace velkaron::test

extern "C" int openat(int folder, const char *path, int flags, ...)
{
    mode_t mode = 0;
    const bool unnamed = (flags & O_TMPFILE) == O_TMPFILE;
    if ((flags & O_CREAT) != 0 || unnamed) {
        va_list arguments;
        va_start(arguments, flags);
        mode = mode_t(va_arg(arguments, int));
        va_end(arguments);
    }
    if (unnamed && velkaron::test::noUnnamedFiles.load()) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return int(syscall(SYS_openat, folder, path, flags, mode));
}
