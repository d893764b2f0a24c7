// Both frame-file writers (BMP, JPEG), new-only and replacing, where a write
// must not land: a name holding a NUL, a dangling link, a folder at the
// name, a full disk; and a replaced file keeping its mode. Whatever fails
// leaves the name as it was and no temporary file beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/BMPFile.h"
#include "common/JPEGFile.h"
#include "common/tests/GradientPicture.h"
#include "platform/tests/FileSizeLimit.h"

namespace {

using platform::FileCreation;

constexpr int Width = 200, Height = 100;  // files of several kilobytes
constexpr rlim_t FullDisk = 1000;         // bytes a file may grow to

using Writer = std::function<bool(const QString&, const std::uint8_t*, FileCreation)>;

struct WriterCase {
  const char* name;
  Writer write;
};

const WriterCase Writers[] = {
    {"BMP",
     [](const QString& name, const std::uint8_t* picture, FileCreation creation) {
       return WriteBMPFile(name, picture, Width, Height, 0, 0, creation);
     }},
    {"JPEG",
     [](const QString& name, const std::uint8_t* picture, FileCreation creation) {
       return WriteJPEGFile(name, picture, Width, Height, creation);
     }},
};

// What stands at the name before the write.
enum class Before { Nothing, OldFile, DanglingLink, Folder };
// What the write meets.
enum class Fault { None, NulInName, FullDisk };

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

TEST(FrameFileFaults, AFailedWriteLeavesTheNameAsItWasAndAReplacedFileKeepsItsMode) {
  const std::vector<std::uint8_t> picture = Gradient(Width, Height);
  const struct {
    const char* what;
    Before before;
    Fault fault;
    FileCreation creation;
    bool written;
  } cases[] = {
      {"new file", Before::Nothing, Fault::None, FileCreation::NewOnly, true},
      {"old file kept", Before::OldFile, Fault::None, FileCreation::NewOnly, false},
      {"old file replaced, mode kept", Before::OldFile, Fault::None, FileCreation::Replace, true},
      {"NUL in the name", Before::Nothing, Fault::NulInName, FileCreation::NewOnly, false},
      {"NUL in the name, replacing", Before::OldFile, Fault::NulInName, FileCreation::Replace,
       false},
      {"dangling link", Before::DanglingLink, Fault::None, FileCreation::NewOnly, false},
      {"folder at the name", Before::Folder, Fault::None, FileCreation::NewOnly, false},
      {"folder at the name, replacing", Before::Folder, Fault::None, FileCreation::Replace, false},
      {"full disk", Before::Nothing, Fault::FullDisk, FileCreation::NewOnly, false},
      {"full disk, replacing", Before::OldFile, Fault::FullDisk, FileCreation::Replace, false},
  };
  for (const WriterCase& writer : Writers) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << writer.name << ": " << c.what);
      QTemporaryDir dir;
      ASSERT_TRUE(dir.isValid());
      const std::string path = dir.filePath(QStringLiteral("FRAME_0")).toStdString();
      const std::string target = dir.filePath(QStringLiteral("elsewhere")).toStdString();
      switch (c.before) {
        case Before::Nothing: break;
        case Before::OldFile: {
          QFile old(QString::fromStdString(path));
          ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
          old.close();
          ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
          break;
        }
        case Before::DanglingLink: ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0); break;
        case Before::Folder: ASSERT_TRUE(QDir().mkdir(QString::fromStdString(path))); break;
      }
      // A NUL would cut the name to FRAME_0, the old file's.
      const QString name =
          QString::fromStdString(path) +
          (c.fault == Fault::NulInName ? QChar(u'\0') + QStringLiteral(".new") : QString());
      const auto write = [&] { return writer.write(name, picture.data(), c.creation); };
      const bool written =
          c.fault == Fault::FullDisk ? InChildWithFileSizeLimit(FullDisk, write) : write();
      EXPECT_EQ(written, c.written);

      const QByteArray contents = [&] {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      }();
      const mode_t mode = ModeOf(path);
      if (c.written) {
        EXPECT_TRUE(S_ISREG(mode));
        EXPECT_GT(contents.size(), 100);
        if (c.before == Before::OldFile) {
          EXPECT_EQ(mode & 07777, 0640u);
        }
      } else if (c.before == Before::OldFile) {
        EXPECT_EQ(contents, QByteArray("old"));
        EXPECT_EQ(mode & 07777, 0640u);
      } else if (c.before == Before::DanglingLink) {
        EXPECT_TRUE(S_ISLNK(mode));
        EXPECT_EQ(ModeOf(target), 0u);  // nothing written through the link
      } else if (c.before == Before::Folder) {
        EXPECT_TRUE(S_ISDIR(mode));
      } else {
        EXPECT_EQ(mode, 0u);
      }
      // Only the name itself: no temporary or truncated name stays.
      const QStringList entries =
          QDir(dir.path())
              .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
      EXPECT_EQ(entries, mode == 0 ? QStringList() : QStringList{QStringLiteral("FRAME_0")});
    }
  }
}

}  // namespace
