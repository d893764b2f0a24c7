// Creating the files the programs name: a new file is created only where no
// directory entry of that name exists (a dangling symbolic link included) and
// never through a link; a file that is replaced on purpose is written under
// a temporary name in the same folder first and then renamed over the old
// one, so that the name always holds either the old or the whole new file.
#ifndef PLATFORM_NEWFILE_H
#define PLATFORM_NEWFILE_H

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/handle.h"

namespace platform {

// Whether a directory entry of that name exists: a file, a folder or a
// symbolic link, also one pointing nowhere.
bool NameTaken(const char* path);

// What a look at one name found: no entry of that name (Free), an entry of
// any kind (Taken), or a name that cannot be used (Unusable, errno telling
// why: EINVAL for a name holding a NUL, which the system would cut there;
// ENAMETOOLONG, EACCES, ENOTDIR, ELOOP as lstat gives them).
enum class NameProbe { Free, Taken, Unusable };
NameProbe ProbeName(std::string_view path);

// The most numbers one search for a free numbered name tries: enough for
// any folder a user fills by hand, few enough that the search takes no
// noticeable time.
constexpr std::int32_t FreeNameSearchLimit = 10000;

// The first number from counter on whose name probe finds free, trying at
// most FreeNameSearchLimit numbers and none beyond INT32_MAX; counter is left
// at it. False where probe finds a name unusable (errno as probe left it,
// counter left at that number) or no number tried is free (errno EEXIST,
// counter left after the numbers tried, so that a next search goes on from
// there).
bool FindFreeNumber(std::int32_t& counter, const std::function<NameProbe(std::int32_t)>& probe);

// Creates path as a new, empty file open for writing (permissions 0666 less
// the umask). Fails, with errno telling why, where any directory entry of
// that name exists: nothing is overwritten and no link is followed.
UniqueFd CreateNewFile(const char* path);

// Creates a new, empty file in the folder of path under a short random name
// of its own (so that it passes no limit of a name's length), as
// CreateNewFile does; its name is returned through temporary. No descriptor,
// with errno telling why, when none can be created.
UniqueFd CreateTemporaryBeside(const char* path, std::string& temporary);

// The temporary file that is to replace the file at path, in its folder
// (CreateTemporaryBeside). A regular file at path is replaced only where the
// user could write it in place: otherwise no temporary is made and errno is
// EACCES (or EROFS). The temporary gets the mode, owner and group of that
// file, so that a private file stays private; where the owner or group
// cannot be given (another user's file, written by an unprivileged user),
// nothing is made and errno is EPERM. temporary is left empty where a
// refusal made none. Where path holds no regular file, the
// temporary is as CreateTemporaryBeside makes it.
UniqueFd CreateReplacementBeside(const char* path, std::string& temporary);

// A new file that has no name until it is whole, so that a process ended at
// any moment leaves under that name either nothing or the whole file: it is
// made without a name (O_TMPFILE) in the folder it is to be named in, or,
// where the file system makes no unnamed files, under a temporary name
// beside it (CreateTemporaryBeside). Name() then gives it its name, only
// where no directory entry of that name exists. A file that never got its
// name is removed when its owner goes.
class PendingFile {
 public:
  PendingFile() = default;
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  // Makes the file, empty and open for writing, in the folder of path
  // (removing one made before and not named). False, with errno telling
  // why, when it cannot be made.
  bool Create(const char* path);
  // Gives the file the name path (in the folder Create was given), where no
  // directory entry of that name exists. False, with errno telling why
  // (EEXIST: the name is taken), when it cannot; the file then stays
  // without its name. True at once when it has a name already.
  bool Name(const char* path);
  // Closes the file; one without a name goes, a named one stays.
  void Close();
  // Closes the file and removes it, under its name too.
  void Remove();

  int Fd() const { return fd_.get(); }
  bool IsOpen() const { return static_cast<bool>(fd_); }
  bool Named() const { return !name_.empty(); }

 private:
  UniqueFd fd_;
  std::string temporary_;  // its name until named, where no unnamed file could be made
  std::string name_;       // the name it was given
};

// A C file closed when its owner goes.
struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file != nullptr) std::fclose(file);
  }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// How a named file is written: as a new file (where the name is free), or
// replacing whatever file holds the name, through a temporary file.
enum class FileCreation { Replace, NewOnly };

// Writes a file's whole contents to the open file; false when a write fails.
using FileContentWriter = std::function<bool(std::FILE* file)>;

// The open file as a C file for binary writing, which then owns it; null
// when fd is not open or no C file can be made over it.
FilePtr AsCFile(UniqueFd fd);
// A C file for binary writing over a second descriptor of fd (the first
// stays with its owner, a PendingFile); null, with errno telling why, when
// none can be made.
FilePtr CFileOver(int fd);

// Creates path as creation says and fills it through write; the file is
// closed before this returns. False when the file cannot be created, a write
// fails or the closing flush fails. A new file gets its name only once whole
// (PendingFile), a replacing one by its rename once whole: a failed write,
// or a process ended while it writes, leaves under the name nothing or the
// old contents, and no temporary file stays after a failure. A
// replaced file keeps its mode, owner and group; one the user could not
// write in place is not replaced (CreateReplacementBeside).
// Writes past a file-size limit fail only where SIGXFSZ is ignored. A path
// holding a NUL is refused (EINVAL): the system would cut the name there and
// write a file nobody named.
bool WriteWholeFile(std::string_view path, FileCreation creation, const FileContentWriter& write);

}  // namespace platform

#endif
