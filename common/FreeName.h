// Numbered file names that name no existing file: the search both programs
// make for the next capture or export file, bounded so that it always ends.
#ifndef COMMON_FREENAME_H
#define COMMON_FREENAME_H

#include <QString>

#include <cstdint>
#include <functional>

// What a search found: the free name, or none and the text that tells the
// user why.
struct TFreeName {
  QString name;
  QString why;
  bool Found() const { return !name.isEmpty(); }
};

// The name of a number.
using NumberedName = std::function<QString(std::int32_t number)>;
// Whether a number is taken by files other than its name (the parts of an
// AVI file).
using NumberTaken = std::function<bool(std::int32_t number)>;

// nameFor(n) for the first number n from counter on that no directory entry
// holds (nor `taken`, where given), trying at most
// platform::FreeNameSearchLimit numbers; counter is left at it. The search
// ends without a name where a name cannot be used as it is (it holds a NUL,
// which would cut it short; its folder cannot be searched) or no number
// tried is free.
TFreeName NextFreeName(const NumberedName& nameFor, std::int32_t& counter,
                       const NumberTaken& taken = {});

// prefix + the number in decimal, with leading zeros up to `digits` digits,
// + suffix: the camera application numbers its captures without zeros
// (digits 1), the viewer its exports with four.
QString NumberedFileName(const QString& prefix, std::int32_t number, int digits,
                         const QString& suffix);

// NextFreeName over the numbered names prefix + number + suffix.
TFreeName NextFreeNumberedName(const QString& prefix, int digits, const QString& suffix,
                               std::int32_t& counter, const NumberTaken& taken = {});

#endif
