#include "platform/newfile.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace platform {

bool NameTaken(const char* path) {
  struct stat info {};
  return ::lstat(path, &info) == 0;
}

NameProbe ProbeName(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return NameProbe::Unusable;
  }
  const std::string name(path);
  struct stat info {};
  if (::lstat(name.c_str(), &info) == 0) return NameProbe::Taken;
  return errno == ENOENT ? NameProbe::Free : NameProbe::Unusable;
}

bool FindFreeNumber(std::int32_t& counter, const std::function<NameProbe(std::int32_t)>& probe) {
  constexpr std::int64_t largest = std::numeric_limits<std::int32_t>::max();
  const std::int64_t last =
      std::min<std::int64_t>(largest, std::int64_t{counter} + FreeNameSearchLimit - 1);
  for (std::int64_t number = counter; number <= last; ++number) {
    switch (probe(static_cast<std::int32_t>(number))) {
      case NameProbe::Free: counter = static_cast<std::int32_t>(number); return true;
      case NameProbe::Unusable: counter = static_cast<std::int32_t>(number); return false;
      case NameProbe::Taken: break;
    }
  }
  counter = static_cast<std::int32_t>(std::min(largest, last + 1));
  errno = EEXIST;
  return false;
}

UniqueFd CreateNewFile(const char* path) {
  // O_EXCL fails on any existing entry, a dangling link included; O_NOFOLLOW
  // keeps a link in the last component from being followed where O_EXCL
  // would not already refuse it.
  return UniqueFd(::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
}

namespace {

// The folder part of path, with its trailing slash ("" for a bare name).
std::string FolderOf(const char* path) {
  const std::string name(path);
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
}

}  // namespace

UniqueFd CreateTemporaryBeside(const char* path, std::string& temporary) {
  static constexpr char letters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  constexpr int attempts = 100;
  const std::string folder = FolderOf(path);
  for (int attempt = 0; attempt < attempts; ++attempt) {
    std::uint8_t random[6];
    if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) break;
    temporary = folder + ".~";
    for (std::uint8_t r : random) temporary += letters[r % (sizeof letters - 1)];
    UniqueFd fd = CreateNewFile(temporary.c_str());
    if (fd || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return UniqueFd();
}

namespace {

// Gives the replacement the old file's owner, group and mode (in that order:
// a change of owner clears the set-user-ID bits).
bool TakeOver(int fd, const struct stat& old) {
  if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) &&
      ::fchown(fd, old.st_uid, old.st_gid) != 0) {
    errno = EPERM;
    return false;
  }
  return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// Links the unnamed file fd under path. Through /proc any user may link his
// own unnamed file; AT_EMPTY_PATH, where /proc is not mounted, needs
// privileges.
bool LinkUnnamed(int fd, const char* path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path, AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT) return false;
  return ::linkat(fd, "", AT_FDCWD, path, AT_EMPTY_PATH) == 0;
}

// Moves the file `from` to the name `to` where no entry of that name exists.
// A file system that cannot rename without replacing gets a second link,
// which fails where the name is taken, and the first goes.
bool MoveToFreeName(const std::string& from, const char* to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  if (::link(from.c_str(), to) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

UniqueFd CreateReplacementBeside(const char* path, std::string& temporary) {
  struct stat old {};
  const bool regular = ::lstat(path, &old) == 0 && S_ISREG(old.st_mode);
  // The user's own rights, as writing in place would meet them.
  if (regular && ::faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) != 0) return UniqueFd();
  UniqueFd fd = CreateTemporaryBeside(path, temporary);
  if (!fd || !regular || TakeOver(fd.get(), old)) return fd;
  const int error = errno;
  fd.reset();
  ::unlink(temporary.c_str());
  temporary.clear();
  errno = error;
  return UniqueFd();
}

PendingFile::~PendingFile() { Close(); }

bool PendingFile::Create(const char* path) {
  Close();
  const std::string folder = FolderOf(path);
  fd_.reset(::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (fd_) return true;
  // File systems without unnamed files refuse them so (kernels that know no
  // unnamed files take the flag for O_DIRECTORY).
  if (errno != EOPNOTSUPP && errno != EISDIR) return false;
  fd_ = CreateTemporaryBeside(path, temporary_);
  return static_cast<bool>(fd_);
}

bool PendingFile::Name(const char* path) {
  if (Named()) return true;
  if (!fd_) {
    errno = EBADF;
    return false;
  }
  if (!(temporary_.empty() ? LinkUnnamed(fd_.get(), path) : MoveToFreeName(temporary_, path)))
    return false;
  temporary_.clear();
  name_ = path;
  return true;
}

void PendingFile::Close() {
  const int error = errno;
  fd_.reset();
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
  name_.clear();
  errno = error;
}

void PendingFile::Remove() {
  const int error = errno;
  if (Named()) ::unlink(name_.c_str());
  errno = error;
  Close();
}

FilePtr AsCFile(UniqueFd fd) {
  if (!fd) return nullptr;
  FilePtr file(::fdopen(fd.get(), "wb"));
  if (file != nullptr) fd.release();
  return file;
}

FilePtr CFileOver(int fd) { return AsCFile(UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0))); }

namespace {

// Fills the C file through write and closes it; false when anything failed,
// the closing flush included.
bool FillAndClose(FilePtr file, const FileContentWriter& write) {
  if (file == nullptr) return false;
  const bool written = write(file.get());
  return std::fclose(file.release()) == 0 && written;
}

}  // namespace

bool WriteWholeFile(std::string_view name, FileCreation creation, const FileContentWriter& write) {
  if (name.find('\0') != std::string_view::npos) {
    errno = EINVAL;
    return false;
  }
  const std::string owned(name);
  const char* const path = owned.c_str();
  if (creation == FileCreation::NewOnly) {
    // A file not written whole never gets the name; its owner removes it.
    PendingFile file;
    return file.Create(path) && FillAndClose(CFileOver(file.Fd()), write) && file.Name(path);
  }
  std::string temporary;
  UniqueFd fd = CreateReplacementBeside(path, temporary);
  if (!fd) return false;
  // rename replaces a link of that name, not the file it points to.
  if (FillAndClose(AsCFile(std::move(fd)), write) && ::rename(temporary.c_str(), path) == 0)
    return true;
  const int error = errno;
  ::unlink(temporary.c_str());
  errno = error;
  return false;
}

}  // namespace platform
