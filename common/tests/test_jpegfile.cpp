// JPEG files: a picture read back close to what was written, by Qt's reader
// and by ImageMagick (size, quality), and the file kept or replaced as the
// creation says.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>
#include <string_view>
#include <vector>

#include "common/JPEGFile.h"
#include "common/tests/GradientPicture.h"
#include "platform/tests/ShellCommand.h"

namespace {

using platform::FileCreation;

// The largest difference of a channel between the picture and the file.
int LargestDifference(const QImage& image, const std::vector<std::uint8_t>& bgr) {
  int largest = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb read = image.pixel(x, y);
      const std::uint8_t* p = &bgr[(static_cast<std::size_t>(y) * image.width() + x) * 3];
      for (const auto& [a, b] : {std::pair{qBlue(read), p[0]}, std::pair{qGreen(read), p[1]},
                                 std::pair{qRed(read), p[2]}})
        largest = std::max(largest, std::abs(a - int{b}));
    }
  return largest;
}

TEST(JPEGFileTest, NewOrReplacedFilesReadBackClose) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const int w = 67, h = 21;  // no multiple of the 16-pixel blocks
  const std::vector<std::uint8_t> picture = Gradient(w, h);
  const struct {
    const char* name;
    std::string_view existing;  // "file", "folder" or none
    FileCreation creation;
    bool written;
  } cases[] = {{"new.jpg", "", FileCreation::NewOnly, true},
               {"kept.jpg", "file", FileCreation::NewOnly, false},
               {"replaced.jpg", "file", FileCreation::Replace, true},
               {"folder.jpg", "folder", FileCreation::Replace, false},
               {"missing/new.jpg", "", FileCreation::NewOnly, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = dir.filePath(QLatin1String(c.name));
    if (c.existing == "file") {
      QFile old(name);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    } else if (!c.existing.empty()) {
      ASSERT_TRUE(QDir().mkdir(name));
    }
    EXPECT_EQ(WriteJPEGFile(name, picture.data(), w, h, c.creation), c.written);
    if (!c.written) {
      if (c.existing == "file") {
        EXPECT_EQ(QFile(name).size(), 3);
      }
      continue;
    }
    const QImage read(name, "JPEG");
    ASSERT_EQ(read.size(), QSize(w, h));
    EXPECT_LE(LargestDifference(read, picture), 24);
    const std::string identify = RunCommand(
        "command -v identify >/dev/null && identify -format "
        "'%m %w %h %Q' '" +
        name.toStdString() + "'");
    if (!identify.empty()) {
      EXPECT_EQ(identify, "JPEG 67 21 75");
    }
  }
  // Nothing but the files named: no temporary stays.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
            (QStringList{"folder.jpg", "kept.jpg", "new.jpg", "replaced.jpg"}));
}

}  // namespace
