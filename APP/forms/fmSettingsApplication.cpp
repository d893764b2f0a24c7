// The settings dialog's Application tab: the capture folder, the frame
// limit of video captures, the RAW frame pool and the still-image format.
#include "APP/forms/fmSettings.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include <unistd.h>

#include "APP/camera/Presets.h"
#include "common/ControlFactories.h"
#include "common/FileDialogs.h"
#include "common/Format.h"
#include "common/Messages.h"
#include "common/Parse.h"
#include "common/RadioGroup.h"

namespace {

// The frame pool: each block at least 5 MB, at least 2 and at most 1,024
// blocks.
constexpr std::int32_t MinPoolBlockSizeMB = 5;
// Two blocks is the least count btBufferPoolClick lets through, and 1,024 the most; a count typed
// outside that range is pulled to the nearer end.
constexpr std::int32_t MinPoolBlockCount = 2;
constexpr std::int32_t MaxPoolBlockCount = 1024;

// Gives the physical memory as page count times page size, both read through sysconf; for example,
// 4,194,304 pages of 4,096 bytes give 17,179,869,184 bytes. When either query gives 0 or less, the
// largest uint64 is returned instead, so the pool check in btBufferPoolClick then lets any pool
// through.
std::uint64_t PhysicalMemoryBytes() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace

// Builds the Application tab into tsApplication from top to bottom: the folder row, the frame
// limit, the pool fields and the image format, with a stretch below them. No handler is connected
// here; ConnectApplicationHandlers uses the pointers set here, so it has to run after this.
void TSettingsForm::CreateApplicationTab() {
  auto* page = new QVBoxLayout(tsApplication);

  QGroupBox* directory =
      MakeGroup(tsApplication, "gbWorkingDirectory", QStringLiteral(" Working directory "));
  edPath = MakeEdit(directory, "edPath", QStringLiteral("./"), true);
  edPath->setStyleSheet(QStringLiteral("QLineEdit { background: palette(window); }"));
  btSetPath = Named(new QToolButton(directory), "btSetPath");
  btSetPath->setText(QStringLiteral("..."));
  btSetPath->setToolTip(QStringLiteral("Choose File Store Folder"));
  btGoto = Named(new QToolButton(directory), "btGoto");
  btGoto->setText(QStringLiteral(">"));
  btGoto->setToolTip(QStringLiteral("Explore File Store Folder"));
  auto* directoryRow = new QHBoxLayout(directory);
  directoryRow->addWidget(edPath);
  directoryRow->addWidget(btSetPath);
  directoryRow->addWidget(btGoto);
  page->addWidget(directory);

  QGroupBox* video = MakeGroup(tsApplication, "gbSaveVideo", QStringLiteral(" Save Video "));
  // The box starts ticked, with eFrames disabled and holding "0". That is the state
  // cbUnlimitedFramesClick sets on ticking, so changing one default means changing the other.
  cbUnlimitedFrames = MakeCheckBox(video, "cbUnlimitedFrames",
                                   QStringLiteral("Limit video saving with ESC key"), true);
  eFrames = MakeEdit(video, "eFrames", QStringLiteral("0"), false);
  eFrames->setEnabled(false);
  btSet = MakeButton(video, "btSet", QStringLiteral("Set"));
  auto* videoGrid = new QGridLayout(video);
  videoGrid->addWidget(cbUnlimitedFrames, 0, 0, 1, 4);
  videoGrid->addWidget(MakeLabel(video, "lbFrames1", QStringLiteral("Limit video save to")), 1, 0);
  videoGrid->addWidget(eFrames, 1, 1);
  videoGrid->addWidget(MakeLabel(video, "lbFrames2", QStringLiteral("frames")), 1, 2);
  videoGrid->addWidget(btSet, 1, 3);
  page->addWidget(video);

  QGroupBox* memory = MakeGroup(tsApplication, "gbBufferPool",
                                QStringLiteral(" Memory buffers for video capture "));
  // These numbers are only field text: the controller gets a pool only when btBufferPoolClick
  // runs.
  eBufferPoolSize = MakeEdit(memory, "eBufferPoolSize", QStringLiteral("16"), false);
  eBufferPoolCount = MakeEdit(memory, "eBufferPoolCount", QStringLiteral("32"), false);
  btBufferPool = MakeButton(memory, "btBufferPool", QStringLiteral("Set"));
  auto* memoryGrid = new QGridLayout(memory);
  memoryGrid->addWidget(
      MakeLabel(memory, "lbBufferPoolSize", QStringLiteral("Buffer pool size, MB:")), 0, 0);
  memoryGrid->addWidget(eBufferPoolSize, 0, 1);
  memoryGrid->addWidget(
      MakeLabel(memory, "lbBufferPoolCount", QStringLiteral("Buffer pool count:")), 1, 0);
  memoryGrid->addWidget(eBufferPoolCount, 1, 1);
  memoryGrid->addWidget(btBufferPool, 1, 2);
  page->addWidget(memory);

  rgSaveImageMode =
      Named(new TRadioGroup(QStringLiteral("Image Format"),
                            {QStringLiteral("BMP"), QStringLiteral("JPEG")}, tsApplication),
            "rgSaveImageMode");
  // Index 0 is BMP and 1 is JPEG; CollectPreset stores this index as SaveImageMode.
  rgSaveImageMode->SetItemIndex(0);
  page->addWidget(rgSaveImageMode);
  page->addStretch();
}

// cbUnlimitedFrames is tied to toggled, so a setChecked from code, as in ApplyPresetFrameLimit,
// runs its handler just as a click would.
void TSettingsForm::ConnectApplicationHandlers() {
  connect(btSetPath, &QToolButton::clicked, this, &TSettingsForm::btSetPathClick);
  connect(btGoto, &QToolButton::clicked, this, &TSettingsForm::btGotoClick);
  connect(cbUnlimitedFrames, &QCheckBox::toggled, this, &TSettingsForm::cbUnlimitedFramesClick);
  connect(btSet, &QPushButton::clicked, this, &TSettingsForm::btSetClick);
  connect(btBufferPool, &QPushButton::clicked, this, &TSettingsForm::btBufferPoolClick);
}

// --- Handlers ------------------------------------------------------------------

void TSettingsForm::btSetPathClick() {
  // The chooser opens at the field's present text; an empty result is taken as no choice and
  // changes nothing.
  const QString folder =
      ChooseFolderOrNew(this, QStringLiteral("Please select working directory:"), edPath->text());
  if (folder.isEmpty()) return;
  // Checked before anything is made of it.
  if (!UsableCaptureFolder(folder)) {
    ShowErrorMessage(UnusableCaptureFolderText(folder));
    return;
  }
  // A typed folder that does not exist yet is made; one that cannot be
  // made keeps the previous folder, instead of failing the next capture.
  std::error_code error;
  // With an error_code the call reports failure instead of throwing. A folder that already exists
  // is not an error, so choosing the present folder passes through. encodeName gives the path in
  // the file system's local encoding.
  std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), error);
  if (error) {
    ShowErrorMessage(QStringLiteral("Cannot make the folder \"%1\". %2")
                         .arg(folder, QString::fromLocal8Bit(error.message())));
    return;
  }
  // Checks the folder a second time and adds the closing slash before the field shows it.
  SetCaptureFolder(folder);
}

// The folder is taken by value so the slash can be added to it: "/data/cap" is shown as
// "/data/cap/", and "/data/cap/" is kept as it is. An unusable folder leaves the field unchanged,
// shows a message and returns false.
bool TSettingsForm::SetCaptureFolder(QString folder) {
  if (!UsableCaptureFolder(folder)) {
    ShowErrorMessage(UnusableCaptureFolderText(folder));
    return false;
  }
  // Capture file names are the folder's text followed by the name.
  if (!folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  edPath->setText(folder);
  return true;
}

void TSettingsForm::btGotoClick() {
  // A relative path such as the default "./" is made absolute against the process's current
  // directory before the desktop opens it.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(edPath->text()).absolutePath()));
}

// Ticking clears the field to "0", disables it and sends 0 through btSetClick, so the controller's
// limit changes at once.
void TSettingsForm::cbUnlimitedFramesClick() {
  if (cbUnlimitedFrames->isChecked()) {
    eFrames->setText(QStringLiteral("0"));
    eFrames->setEnabled(false);
    btSetClick();
  } else {
    // The limit stays until "Set" is pressed.
    eFrames->setEnabled(true);
  }
}

void TSettingsForm::btSetClick() {
  // The message is shown only when the text does not parse as a 32-bit integer.
  if (!ApplyFrameLimit()) ShowErrorMessage(NotAnIntegerText(eFrames->text()));
}

// Text that does not parse returns false without touching the controller, so the old limit stays.
// ApplyPresetFrameLimit calls this directly and so shows no message.
bool TSettingsForm::ApplyFrameLimit() {
  std::int32_t frames = 0;
  if (!ParseInt32(eFrames->text(), frames)) return false;
  AppCommand->SetFrames2Capture(frames);
  return true;
}

// Whatever the fields hold, the size is raised to at least 5 MB and the count is clamped to 2
// through 1,024. The corrected values are written back, so the fields show what was checked; for
// example, a size of 3 and a count of 5000 become 5 and 1024.
void TSettingsForm::btBufferPoolClick() {
  std::int32_t size = MinPoolBlockSizeMB;
  std::int32_t count = MinPoolBlockCount;
  ParseInt32(eBufferPoolSize->text(), size);
  ParseInt32(eBufferPoolCount->text(), count);
  size = std::max(size, MinPoolBlockSizeMB);
  count = std::clamp(count, MinPoolBlockCount, MaxPoolBlockCount);
  eBufferPoolSize->setText(FormatText("%d", size));
  eBufferPoolCount->setText(FormatText("%d", count));
  // A pool larger than the machine's memory could never be filled: the
  // capture would fail only when it starts.
  const std::uint64_t bytes =
      static_cast<std::uint64_t>(size) * static_cast<std::uint64_t>(count) * (1ull << 20);
  // A pool that is refused leaves the corrected text in the fields, and the controller keeps its
  // previous pool.
  if (bytes > PhysicalMemoryBytes()) {
    ShowErrorMessage(
        FormatText("A buffer pool of %d blocks of %d MB does not fit into memory", count, size));
    return;
  }
  // The count is passed first and the size second.
  AppCommand->SetBufferPool(count, size);
}
