/*
 * Finds a numbered file name that names no existing file, and words the reason when none is found.
 * The names come from a caller's function, and platform::FindFreeNumber probes one number after
 * another.
 */
#include "common/FreeName.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include "common/Format.h"
#include "common/Parse.h"
#include "platform/newfile.h"

namespace {

QString Quoted(const QString& name) {
  return QLatin1Char('"') + ShownWithoutControls(name) + QLatin1Char('"');
}

// `first` is the first name tried, `last` the last one.
QString WhyNoName(const QString& first, const QString& last, int error) {
  // EEXIST means every number tried was taken, so the message names the range from the first name
  // to the last.
  if (error == EEXIST)
    return QStringLiteral("No free file name from ") + Quoted(first) + QStringLiteral(" to ") +
           Quoted(last);
  // A NUL in the name is reported as EINVAL. Any other error takes the system's own text.
  const QString reason = error == EINVAL ? QStringLiteral("the name holds a NUL character")
                                         : QString::fromLocal8Bit(std::strerror(error));
  return QStringLiteral("Cannot use the file name ") + Quoted(last) + QStringLiteral(": ") + reason;
}

}  // namespace

TFreeName NextFreeName(const NumberedName& nameFor, std::int32_t& counter,
                       const NumberTaken& taken) {
  // This is kept before the search, which moves `counter`.
  const QString first = nameFor(counter);
  QString name;
  const bool found = platform::FindFreeNumber(counter, [&](std::int32_t number) {
    // `name` ends up holding the last name tried, for both the result and the message.
    name = nameFor(number);
    const QByteArray encoded = QFile::encodeName(name);
    const platform::NameProbe probe =
        platform::ProbeName(std::string_view(encoded.constData(), encoded.size()));
    // `taken` is asked only for a name free on disk: a number with no file but another file
    // holding it still counts as taken.
    if (probe == platform::NameProbe::Free && taken && taken(number))
      return platform::NameProbe::Taken;
    return probe;
  });
  // errno is read at once, before any later call can change it.
  const int error = errno;
  if (found) return {name, {}};
  return {{}, WhyNoName(first, name, error)};
}

QString NumberedFileName(const QString& prefix, std::int32_t number, int digits,
                         const QString& suffix) {
  // The width comes from `digits`: 4 and 7 give "0007", and 1 and 7 give "7".
  return prefix + FormatText("%0*d", digits, number) + suffix;
}

TFreeName NextFreeNumberedName(const QString& prefix, int digits, const QString& suffix,
                               std::int32_t& counter, const NumberTaken& taken) {
  return NextFreeName(
      [&](std::int32_t number) { return NumberedFileName(prefix, number, digits, suffix); },
      counter, taken);
}
