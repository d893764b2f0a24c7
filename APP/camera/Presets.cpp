#include "APP/camera/Presets.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <type_traits>
#include <variant>

#include "common/Format.h"
#include "common/Parse.h"
#include "common/RegularFile.h"
#include "platform/newfile.h"

namespace {

// No preset holds more: 35 short lines and a capture folder of at most a
// path's length. A larger file is refused unread.
constexpr std::int64_t PresetFileLimit = 64 * 1024;

QString Flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
QString Signed(std::int32_t value) { return FormatText("%d", value); }
QString Unsigned(std::uint32_t value) { return FormatText("%u", value); }
// Shortest general form with up to 15 significant digits.
QString Real(double value) { return FormatFloat("%.15g", value); }

// --- Reading ------------------------------------------------------------------

// An entry's text as a value of each kind the entries hold. A flag is on
// when its integer is 1.
bool ParseEntry(const QString& text, std::int32_t& value) { return ParseInt32(text, value); }
bool ParseEntry(const QString& text, std::uint32_t& value) { return ParseUInt32(text, value); }
bool ParseEntry(const QString& text, double& value) { return ParseReal(text, value); }
bool ParseEntry(const QString& text, bool& on) {
  std::int32_t value = 0;
  if (!ParseInt32(text, value)) return false;
  on = value == 1;
  return true;
}

// Typed look-ups in one file's entries. The first entry that is no number
// of its kind, or a missing real number, is remembered with its conversion
// error and its name, and every later look-up is skipped. A missing integer
// or flag is listed and its value left alone: files of older versions lack
// some, and the load keeps those settings as they are.
class TEntryReader {
 public:
  TEntryReader(const TPresetList& list, QStringList& missing) : list_(list), missing_(missing) {}

  QString Text(const char* name) const {
    QString value;
    list_.Find(QLatin1String(name), value);
    return value;
  }

  template <typename Value>
  void Read(const char* name, Value& value) {
    if (Failed()) return;
    QString text;
    const bool held = list_.Find(QLatin1String(name), text);
    if (!held && !std::is_floating_point_v<Value>) {
      missing_.append(QLatin1String(name));
      return;
    }
    if (ParseEntry(text, value)) return;
    Fail(name, std::is_floating_point_v<Value> ? NotARealText(text) : NotAnIntegerText(text));
  }

  void CheckFolder(const char* name, const QString& folder) {
    if (!Failed() && !UsableCaptureFolder(folder)) Fail(name, UnusableCaptureFolderText(folder));
  }

  bool Failed() const { return !why_.isEmpty(); }
  const QString& Why() const { return why_; }

 private:
  void Fail(const char* name, const QString& text) {
    why_ = text + QStringLiteral("\nEntry \"") + QLatin1String(name) + QLatin1Char('"');
  }

  const TPresetList& list_;
  QStringList& missing_;
  QString why_;
};

// --- The entries --------------------------------------------------------------

// Where an entry's value lives, and so its kind: the capture folder (a text
// the load checks), another text, an integer, a real number or a flag of the
// values, or one of the region's fields.
struct CaptureFolder {
  QString TPresetValues::*text;
};
using RegionField = std::uint32_t ViewPortRecord::*;
using PresetMember = std::variant<CaptureFolder, QString TPresetValues::*,
                                  std::int32_t TPresetValues::*, std::uint32_t TPresetValues::*,
                                  double TPresetValues::*, bool TPresetValues::*, RegionField>;

struct PresetEntry {
  // As the load looks it up (without regard to case), Missing lists it and
  // Has takes it.
  const char* name;
  PresetMember member;
  // The entry's place in the order the load applies the entries, so that
  // the error shown is the one the load would meet first.
  std::size_t loadStep;
  // How the file spells the name where that differs.
  const char* written = nullptr;

  const char* WrittenName() const { return written != nullptr ? written : name; }
};

// Every entry, in the order the file holds them.
constexpr PresetEntry PresetEntries[] = {
    {"Capture File Path", CaptureFolder{&TPresetValues::CaptureFilePath}, 0},
    {"Gain", &TPresetValues::Gain, 4},
    {"Exposure", &TPresetValues::Exposure, 28},
    {"ExpMin", &TPresetValues::ExpMin, 29},
    {"ExpMax", &TPresetValues::ExpMax, 30},
    {"ExpMs", &TPresetValues::ExpMs, 31},
    {"Width", &ViewPortRecord::Width, 5},
    {"Height", &ViewPortRecord::Height, 6},
    {"StartX", &ViewPortRecord::StartX, 7},
    {"StartY", &ViewPortRecord::StartY, 8},
    {"SizeX", &ViewPortRecord::SizeX, 9},
    {"SizeY", &ViewPortRecord::SizeY, 10},
    {"DecBinX", &ViewPortRecord::DecBinX, 11},
    {"DecBinY", &ViewPortRecord::DecBinY, 12},
    {"OffsetX", &ViewPortRecord::OffsetX, 13},
    {"OffsetY", &ViewPortRecord::OffsetY, 14},
    {"res1", &ViewPortRecord::res1, 15},
    {"res2", &ViewPortRecord::res2, 16},
    {"res3", &ViewPortRecord::res3, 17},
    {"res4", &ViewPortRecord::res4, 18},
    {"res5", &ViewPortRecord::res5, 19},
    {"res6", &ViewPortRecord::res6, 20},
    {"Frequency", &TPresetValues::Frequency, 3},
    {"OutMode", &TPresetValues::OutMode, 2, "outMode"},
    {"IPDelay", &TPresetValues::IPDelay, 24},
    {"BayerAlgIndex", &TPresetValues::BayerAlgIndex, 25},
    {"SaveImageMode", &TPresetValues::SaveImageMode, 26},
    {"ZoomValue", &TPresetValues::ZoomValue, 21},
    {"Gamma", &TPresetValues::Gamma, 22},
    {"SDRAM", &TPresetValues::SDRAM, 32},
    {"FrameRate", &TPresetValues::FrameRate, 23},
    {"UseEscKey", &TPresetValues::UseEscKey, 27},
    {"Frames2Capture", &TPresetValues::Frames2Capture, 1},
    {"WinState", &TPresetValues::WinState, 33},
    {"WinIconic", &TPresetValues::WinIconic, 34}};

constexpr std::size_t EntryCount = std::size(PresetEntries);

// The entries in the order the load applies them: each step taken once.
constexpr std::array<std::size_t, EntryCount> LoadOrder = [] {
  std::array<std::size_t, EntryCount> order{};
  std::array<bool, EntryCount> taken{};
  for (std::size_t i = 0; i < EntryCount; ++i) {
    const std::size_t step = PresetEntries[i].loadStep;
    if (step >= EntryCount || taken[step]) throw "each load step belongs to one entry";
    taken[step] = true;
    order[step] = i;
  }
  return order;
}();

bool InRegion(const PresetEntry& entry) {
  return std::holds_alternative<RegionField>(entry.member);
}
bool IsText(const PresetEntry& entry) {
  return std::holds_alternative<CaptureFolder>(entry.member) ||
         std::holds_alternative<QString TPresetValues::*>(entry.member);
}

// An entry's value into the values, by its kind. Texts are taken as they
// are (a missing one as empty, as the program writes an empty one); only a
// capture folder that cannot be used stops the load.
void Load(TEntryReader& file, const char* name, TPresetValues& v, CaptureFolder folder) {
  v.*folder.text = file.Text(name);
  file.CheckFolder(name, v.*folder.text);
}
void Load(TEntryReader& file, const char* name, TPresetValues& v, QString TPresetValues::*text) {
  v.*text = file.Text(name);
}
void Load(TEntryReader& file, const char* name, TPresetValues& v, RegionField field) {
  file.Read(name, v.ViewPort.*field);
}
template <typename Value>
void Load(TEntryReader& file, const char* name, TPresetValues& v, Value TPresetValues::*member) {
  file.Read(name, v.*member);
}

// An entry's value as the file holds it.
QString Written(const TPresetValues& v, CaptureFolder folder) { return v.*folder.text; }
QString Written(const TPresetValues& v, QString TPresetValues::*text) { return v.*text; }
QString Written(const TPresetValues& v, std::int32_t TPresetValues::*member) {
  return Signed(v.*member);
}
QString Written(const TPresetValues& v, std::uint32_t TPresetValues::*member) {
  return Unsigned(v.*member);
}
QString Written(const TPresetValues& v, double TPresetValues::*member) { return Real(v.*member); }
QString Written(const TPresetValues& v, bool TPresetValues::*member) { return Flag(v.*member); }
QString Written(const TPresetValues& v, RegionField field) { return Unsigned(v.ViewPort.*field); }

void ReadEntries(TEntryReader& file, TPresetValues& v) {
  for (const std::size_t i : LoadOrder) {
    const PresetEntry& entry = PresetEntries[i];
    std::visit([&](auto member) { Load(file, entry.name, v, member); }, entry.member);
  }
}

// Whether name is one of the entries of integers and flags.
[[maybe_unused]] bool IsNumberEntry(const char* name) {
  return std::ranges::any_of(PresetEntries, [name](const PresetEntry& entry) {
    return !IsText(entry) && std::strcmp(entry.name, name) == 0;
  });
}

}  // namespace

bool UsableCaptureFolder(const QString& folder) {
  return !folder.contains(QChar(u'\0')) && !folder.contains(QLatin1Char('\n')) &&
         !folder.contains(QLatin1Char('\r'));
}

QString UnusableCaptureFolderText(const QString& folder) {
  return QStringLiteral("The folder \"%1\" cannot be used: its name holds a NUL or a line break")
      .arg(ShownWithoutControls(folder));
}

bool SafeStrToInt(const QString& text, std::int32_t& value) { return ParseInt32(text, value); }

// --- TPresetList ----------------------------------------------------------------

void TPresetList::Add(const QString& name, const QString& value) {
  if (!value.isEmpty()) entries_.append({name, value});
}

bool TPresetList::Find(const QString& name, QString& value) const {
  for (const auto& [entryName, entryValue] : entries_) {
    if (entryName.compare(name, Qt::CaseInsensitive) == 0) {
      value = entryValue;
      return true;
    }
  }
  return false;
}

QByteArray TPresetList::Text() const {
  QByteArray text;
  for (const auto& [name, value] : entries_)
    text += (name + QLatin1Char('=') + value).toLocal8Bit() + "\r\n";
  return text;
}

TPresetList TPresetList::FromText(const QByteArray& text) {
  TPresetList list;
  qsizetype start = 0;
  while (start < text.size()) {
    qsizetype end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    const QString line = QString::fromLocal8Bit(text.mid(start, end - start));
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals >= 0) list.Add(line.left(equals), line.mid(equals + 1));
    // CR LF counts as one line end.
    start = end + ((end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ? 2 : 1);
  }
  return list;
}

// --- TPresetValues ------------------------------------------------------------------

bool TPresetValues::Has(const char* name) const {
  assert(IsNumberEntry(name));
  return !Missing.contains(QLatin1String(name));
}

TRegionHeld TPresetValues::RegionHeld() const {
  const auto fields = std::ranges::count_if(PresetEntries, InRegion);
  const auto held = std::ranges::count_if(PresetEntries, [this](const PresetEntry& entry) {
    return InRegion(entry) && Has(entry.name);
  });
  if (held == 0) return TRegionHeld::None;
  return held == fields ? TRegionHeld::Whole : TRegionHeld::Part;
}

ViewPortRecord TPresetValues::RegionOver(ViewPortRecord current) const {
  for (const PresetEntry& entry : PresetEntries)
    if (const RegionField* field = std::get_if<RegionField>(&entry.member);
        field && Has(entry.name))
      current.*(*field) = ViewPort.*(*field);
  return current;
}

QByteArray PresetText(const TPresetValues& v) {
  TPresetList list;
  for (const PresetEntry& entry : PresetEntries)
    list.Add(QLatin1String(entry.WrittenName()),
             std::visit([&](auto member) { return Written(v, member); }, entry.member));
  return list.Text();
}

bool ParsePresetText(const QByteArray& text, TPresetValues& values, QString& why) {
  const TPresetList list = TPresetList::FromText(text);
  TPresetValues read = values;
  read.Missing.clear();
  TEntryReader file(list, read.Missing);
  ReadEntries(file, read);
  if (file.Failed()) {
    why = file.Why();
    return false;
  }
  values = read;
  return true;
}

// --- Files -----------------------------------------------------------------------

bool ReadPresetFileText(const QString& fileName, QByteArray& text, QString& why) {
  return ReadSmallFile(fileName, PresetFileLimit, text, why);
}

bool StorePresetText(const QString& fileName, const QByteArray& text, QString& why) {
  if (!IsRegularOrAbsent(fileName)) {
    why = QStringLiteral("Not a regular file");
    return false;
  }
  const QFileInfo info(fileName);
  const QString target = info.isSymLink() && info.exists() ? info.canonicalFilePath() : fileName;
  errno = 0;
  if (WriteWholeFile(target, platform::FileCreation::Replace, [&text](std::FILE* file) {
        const auto size = static_cast<std::size_t>(text.size());
        return std::fwrite(text.constData(), 1, size, file) == size;
      }))
    return true;
  why = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
  return false;
}
