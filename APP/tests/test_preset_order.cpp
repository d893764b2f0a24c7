// The order in which a preset's entries are loaded, seen from outside: of
// several unusable entries the load reports the one it meets first.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "APP/camera/Presets.h"

namespace {

// Every entry starts out unusable; each round rebuilds the text, takes the one name the failed
// parse reports, mends it and parses again. The reported names must then come out in load order,
// so each failed parse names the earliest unusable entry left.
TEST(PresetOrderTest, TheFirstUnusableEntryInLoadOrderIsReported) {
  const QStringList loadOrder = {"Capture File Path",
                                 "OutMode",
                                 "Frequency",
                                 "Gain",
                                 "Width",
                                 "Height",
                                 "StartX",
                                 "StartY",
                                 "SizeX",
                                 "SizeY",
                                 "DecBinX",
                                 "DecBinY",
                                 "OffsetX",
                                 "OffsetY",
                                 "res1",
                                 "res2",
                                 "res3",
                                 "res4",
                                 "res5",
                                 "res6",
                                 "ZoomValue",
                                 "Gamma",
                                 "FrameRate",
                                 "IPDelay",
                                 "BayerAlgIndex",
                                 "SaveImageMode",
                                 "UseEscKey",
                                 "Exposure",
                                 "ExpMin",
                                 "ExpMax",
                                 "ExpMs",
                                 "SDRAM",
                                 "WinState",
                                 "WinIconic"};
  // Every entry unusable, listed backwards; each one reported is then mended.
  QStringList bad = loadOrder;
  QStringList reported;
  // There are at most loadOrder.size() + 1 rounds: one per mended entry plus the last, whose parse
  // succeeds and breaks. With 34 entries that is 35 rounds.
  for (qsizetype round = 0; round <= loadOrder.size(); ++round) {
    QByteArray text;
    // Writing the entries in reverse keeps text order apart from load order. A parser that
    // reported in text order would give the list backwards.
    for (auto it = loadOrder.crbegin(); it != loadOrder.crend(); ++it) {
      const bool unusable = bad.contains(*it);
      // The path is made unusable by the 3-byte value "a\0b" with an embedded NUL and mended with
      // "a/". Every other entry is unusable as "x" and usable as "1".
      const QByteArray value = *it == "Capture File Path"
                                   ? (unusable ? QByteArray("a\0b", 3) : "a/")
                               : unusable ? "x"
                                          : "1";
      text += it->toLatin1() + '=' + value + "\r\n";
    }
    TPresetValues values;
    QString why;
    if (ParsePresetText(text, values, why)) break;
    // section(-2, -2) takes the text between the last two double quotes, the last quoted name in
    // the message.
    const QString name = why.section(QLatin1Char('"'), -2, -2);
    // removeOne fails on a name already mended or not listed, so a repeated or garbled report
    // stops the test here.
    ASSERT_TRUE(bad.removeOne(name)) << why.toStdString();
    reported.append(name);
  }
  EXPECT_EQ(reported, loadOrder);
}

}  // namespace
