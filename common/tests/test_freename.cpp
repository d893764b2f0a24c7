// The numbered-name search both programs use: the digits each writes, what
// takes a number, and the counter left at the free one.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include "common/FreeName.h"

namespace {

TEST(FreeNameTest, NumberedNamesAndTheFirstFreeOne) {
  const struct {
    // Width the number is zero-padded to: four digits give F_0002 for 2, keep 123456 whole and
    // write -3 as -003.
    int digits;
    const char* suffix;
    std::set<int> files, folders, taken;
    std::int32_t counter;
    const char* name;  // empty: none found
    std::int32_t left;
  } cases[] = {
      {1, ".RAW", {0, 1, 2, 4}, {}, {}, 0, "F_3.RAW", 3},
      {1, ".jpg", {}, {}, {}, 12345, "F_12345.jpg", 12345},
      {4, ".BMP", {0}, {1}, {}, 0, "F_0002.BMP", 2},
      {4, ".AVI", {}, {}, {5, 6}, 5, "F_0007.AVI", 7},
      {4, ".BMP", {}, {}, {}, 123456, "F_123456.BMP", 123456},
      {4, ".BMP", {}, {}, {}, -3, "F_-003.BMP", -3},
      {1, "\0.BMP", {}, {}, {}, 0, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString prefix = dir.filePath(QStringLiteral("F_"));
    // A suffix opening with NUL is read as five characters, so both the NUL and .BMP reach the
    // search; read to its end it would be empty.
    const QString suffix = QString::fromLatin1(c.suffix, c.suffix[0] == 0 ? 5 : -1);
    for (int n : c.files)
      QFile(NumberedFileName(prefix, n, c.digits, suffix)).open(QFile::WriteOnly);
    for (int n : c.folders) QDir().mkdir(NumberedFileName(prefix, n, c.digits, suffix));
    std::int32_t counter = c.counter;
    // The predicate marks numbers taken that no file holds: from 5, with 5 and 6 taken, the name
    // is F_0007 and the counter is left at 7.
    const TFreeName found = NextFreeNumberedName(
        prefix, c.digits, suffix, counter, [&](std::int32_t n) { return c.taken.count(n) > 0; });
    EXPECT_EQ(found.name, *c.name ? dir.filePath(QString::fromLatin1(c.name)) : QString());
    EXPECT_EQ(found.Found(), found.why.isEmpty());
    EXPECT_EQ(counter, c.left);
  }
}

}  // namespace
