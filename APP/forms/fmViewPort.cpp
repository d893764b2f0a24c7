/*
 * Runs the region-of-interest dialog, with region_ as the one region shared by the map, the edits
 * and the camera. The box is dragged through MoveBox and ReadBoxPosition, and the edits are
 * applied through Apply, Enter or the timer via ReadRegionEdits and PlaceBox. Predefined sizes go
 * through Centre. Each path then calls ShowRegionEdits and SendRegion, and RegionLocked stops
 * every path while a capture runs. The constructor builds the widgets and ConnectHandlers wires
 * them last, and FormCreate then shows the full sensor.
 */
#include "APP/forms/fmViewPort.h"

#include <QButtonGroup>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "APP/control/Commands.h"
#include "common/Dialogs.h"
#include "common/Format.h"
#include "common/Parse.h"
#include "common/TextWidths.h"

// Starts null; this file never reads or sets it.
TViewPortForm* ViewPortForm = nullptr;

namespace {

// Apply waits this long after the last digit or backspace in the edits.
constexpr int ApplyDelayMs = 1000;

// The predefined sizes, in list order.
struct PredefinedSize {
  const char* caption;
  std::int32_t sizeX;
  std::int32_t sizeY;
};
// Array order is the radio button id order, which RadioPredefinedClick uses as the index.
constexpr PredefinedSize PredefinedSizes[] = {{"320x180", 320, 180},   {"400x360", 400, 360},
                                              {"640x540", 640, 540},   {"768x576", 768, 576},
                                              {"960x540", 960, 540},   {"1024x720", 1024, 720},
                                              {"1440x900", 1440, 900}, {"1920x1080", 1920, 1080}};
// Index of "1920x1080", the whole sensor, checked when the dialog is built.
constexpr int FullSensorIndex = 7;

// The box's colour, light blue-grey.
const QColor BoxColour(215, 218, 232);

// Integer division truncates, so a non-negative value drops to the step below: RoundDown(1000, 18)
// = 55 * 18 = 990.
std::int32_t RoundDown(std::int32_t value, std::int32_t step) { return value / step * step; }

std::optional<std::int32_t> EditNumber(const QString& text) {
  std::int32_t value = 0;
  if (!ParseInt32(text, value)) return std::nullopt;
  return value;
}

// Rounds to the nearest integer, halves to even.
int Nearest(double value) { return static_cast<int>(std::nearbyint(value)); }

}  // namespace

// Example: offset X 1000 and size X 1000 round to 992 and 992, and 992 + 992 > 1920 moves the
// offset to 928. A size below its step becomes 0.
std::optional<TRegion> RegionFromTexts(const QString& offsetX, const QString& offsetY,
                                       const QString& sizeX, const QString& sizeY) {
  const auto ox = EditNumber(offsetX);
  const auto oy = EditNumber(offsetY);
  const auto sx = EditNumber(sizeX);
  const auto sy = EditNumber(sizeY);
  // One unreadable text refuses the whole region.
  if (!ox || !oy || !sx || !sy) return std::nullopt;
  // The edits take digits only, so no value is negative.
  TRegion r;
  r.StartX = RoundDown(*ox, RegionStepX);
  r.StartY = RoundDown(*oy, RegionStepY);
  r.SizeX = std::min(RoundDown(*sx, RegionStepX), SensorWidth);
  r.SizeY = std::min(RoundDown(*sy, RegionStepY), SensorHeight);
  // 1920 and 1080 are multiples of 16 and 18, so an offset moved back stays on its step.
  if (r.StartX + r.SizeX > SensorWidth) r.StartX = SensorWidth - r.SizeX;
  if (r.StartY + r.SizeY > SensorHeight) r.StartY = SensorHeight - r.SizeY;
  return r;
}

// --- Construction --------------------------------------------------------------------

TViewPortForm::TViewPortForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("ViewPortForm"));
  setWindowTitle(QStringLiteral("ViewPort"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPointSize(8);
  setFont(font);
  setFixedSize(510, 278);

  GroupBox = new QGroupBox(this);
  GroupBox->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox->setGeometry(4, 2, 502, 272);
  CreateMap();
  CreateEdits();
  CreatePredefined();

  TimerApply = new QTimer(this);
  TimerApply->setObjectName(QStringLiteral("TimerApply"));
  TimerApply->setInterval(ApplyDelayMs);

  ConnectHandlers();
  // Enter in an edit applies the region itself (Edit_OXKeyPress); the
  // dialog is hidden by its close box only.
  SetDialogKeys(*this, EscapeKey::Ignored);
}

void TViewPortForm::CreateMap() {
  // 384 x 216 is a fifth of 1920 x 1080, so ScaleX and ScaleY are both 0.2.
  FullView = new QFrame(GroupBox);
  FullView->setObjectName(QStringLiteral("FullView"));
  FullView->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  FullView->setGeometry(10, 16, 384, 216);

  // The box is the map's sibling in GroupBox, not its child, so its coordinates include FullView's
  // origin. PlaceBox adds that origin and ReadBoxPosition subtracts it.
  WhiteBox = new QFrame(GroupBox);
  WhiteBox->setObjectName(QStringLiteral("WhiteBox"));
  QPalette colours = WhiteBox->palette();
  colours.setColor(QPalette::Window, BoxColour);
  WhiteBox->setPalette(colours);
  WhiteBox->setAutoFillBackground(true);
  WhiteBox->setGeometry(FullView->geometry());
  // Keeps the box drawn above the map created before it.
  WhiteBox->raise();
}

void TViewPortForm::CreateEdits() {
  int x = 10;
  const int y = 242;
  // Lays widgets left to right: a label advances x by its width, and an edit by its width plus 8.
  auto label = [this, &x](const QString& text, int width) {
    auto* l = new QLabel(text, GroupBox);
    l->setGeometry(x, y, width, 21);
    x += width;
  };
  auto edit = [this, &x](QLineEdit*& e, const char* name) {
    e = new QLineEdit(GroupBox);
    e->setObjectName(QString::fromLatin1(name));
    // Up to four digits, blanks kept and shown as spaces; four blanks at
    // design.
    e->setInputMask(QStringLiteral("0000; "));
    // Four digits shown whole at the font in use.
    FitWidth(e, 40, {QStringLiteral("0000")});
    e->setGeometry(x, y, e->width(), 21);
    x += e->width() + 8;
  };
  label(QStringLiteral("Size:"), 30);
  label(QStringLiteral("X"), 10);
  edit(Edit_SX, "Edit_SX");
  label(QStringLiteral("Y"), 10);
  edit(Edit_SY, "Edit_SY");
  // Extra gap between the size pair and the offset pair.
  x += 6;
  label(QStringLiteral("Offset:"), 38);
  label(QStringLiteral("X"), 10);
  edit(Edit_OX, "Edit_OX");
  label(QStringLiteral("Y"), 10);
  edit(Edit_OY, "Edit_OY");

  Button_Apply = new QPushButton(QStringLiteral("Apply"), GroupBox);
  Button_Apply->setObjectName(QStringLiteral("Button_Apply"));
  // Enter in an edit is handled by Edit_OXKeyPress, not by this button as the dialog's default.
  Button_Apply->setAutoDefault(false);
  Button_Apply->setGeometry(402, y - 2, 92, 25);
  // Enabled by Edit_OXChange on the first text change.
  Button_Apply->setEnabled(false);
}

void TViewPortForm::CreatePredefined() {
  RadioPredefined = new QGroupBox(QStringLiteral(" Predefined "), GroupBox);
  RadioPredefined->setObjectName(QStringLiteral("RadioPredefined"));
  RadioPredefined->setGeometry(400, 10, 96, 222);
  PredefinedButtons = new QButtonGroup(RadioPredefined);
  int id = 0;
  for (const PredefinedSize& size : PredefinedSizes) {
    auto* button = new QRadioButton(QString::fromLatin1(size.caption), RadioPredefined);
    button->setGeometry(6, 18 + 25 * id, 88, 20);
    // The id matches the table index.
    PredefinedButtons->addButton(button, id);
    ++id;
  }
  // Checked before ConnectHandlers runs, so no handler fires and the camera gets no call here.
  PredefinedButtons->button(FullSensorIndex)->setChecked(true);
}

void TViewPortForm::ConnectHandlers() {
  // idToggled fires for the button unchecked as well as the one checked; only the checked one
  // acts.
  connect(PredefinedButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    if (checked) RadioPredefinedClick(id);
  });
  connect(Button_Apply, &QPushButton::clicked, this, &TViewPortForm::Button_ApplyClick);
  for (QLineEdit* edit : {Edit_OX, Edit_OY, Edit_SX, Edit_SY}) {
    connect(edit, &QLineEdit::textChanged, this, &TViewPortForm::Edit_OXChange);
    // Key presses in the edits reach eventFilter, which hands them to Edit_OXKeyPress.
    edit->installEventFilter(this);
  }
  connect(TimerApply, &QTimer::timeout, this, &TViewPortForm::TimerApplyTimer);
  // The box's mouse events go to eventFilter.
  WhiteBox->installEventFilter(this);
}

void TViewPortForm::FormCreate() {
  // TRegion's defaults are the whole sensor at offset 0.
  region_ = TRegion{};
  PlaceBox();
  ShowRegionEdits();
}

// --- Operations ------------------------------------------------------------------------

// Map pixels per sensor pixel, from the map's size.
double TViewPortForm::ScaleX() const { return FullView->width() / double{SensorWidth}; }
double TViewPortForm::ScaleY() const { return FullView->height() / double{SensorHeight}; }

bool TViewPortForm::RegionLocked() const {
  // Without a controller, the region counts as unlocked.
  return AppCommand != nullptr && AppCommand->Captures.CaptureRunning();
}

void TViewPortForm::PlaceBox() {
  // Example: StartX 928 and SizeX 992 give x = round(185.6) + 10 = 196 and width = round(198.4) =
  // 198.
  WhiteBox->setGeometry(Nearest(region_.StartX * ScaleX()) + FullView->x(),
                        Nearest(region_.StartY * ScaleY()) + FullView->y(),
                        Nearest(region_.SizeX * ScaleX()), Nearest(region_.SizeY * ScaleY()));
}

void TViewPortForm::ShowRegionEdits() {
  Edit_OX->setText(FormatText("%d", region_.StartX));
  Edit_OY->setText(FormatText("%d", region_.StartY));
  Edit_SX->setText(FormatText("%d", region_.SizeX));
  Edit_SY->setText(FormatText("%d", region_.SizeY));
}

void TViewPortForm::SendRegion() {
  ViewPortRecord record{};
  record.StartX = static_cast<std::uint32_t>(region_.StartX);
  record.StartY = static_cast<std::uint32_t>(region_.StartY);
  record.SizeX = static_cast<std::uint32_t>(region_.SizeX);
  record.SizeY = static_cast<std::uint32_t>(region_.SizeY);
  CameraDevice->UpdateViewPort(record);
  // The camera's answer is taken over as it is; the map and the edits keep
  // what was asked for.
  region_.StartX = static_cast<std::int32_t>(record.StartX);
  region_.StartY = static_cast<std::int32_t>(record.StartY);
  region_.SizeX = static_cast<std::int32_t>(record.SizeX);
  region_.SizeY = static_cast<std::int32_t>(record.SizeY);
  // Each region sent refreshes the settings view's exposure when that view exists.
  if (ISettingsView* settings = AppCommand->SettingsView()) settings->UpdateExposure();
}

bool TViewPortForm::ReadRegionEdits() {
  // displayText keeps the mask's blanks as spaces, for example "12  ".
  const std::optional<TRegion> region =
      RegionFromTexts(Edit_OX->displayText(), Edit_OY->displayText(), Edit_SX->displayText(),
                      Edit_SY->displayText());
  if (!region) return false;
  region_ = *region;
  return true;
}

// dx and dy are in map pixels; the box keeps its size.
void TViewPortForm::MoveBox(int dx, int dy) {
  if (RegionLocked()) return;
  // One axis: the box's new near edge, kept on the map.
  auto moved = [](int position, int extent, int delta, int mapStart, int mapExtent) {
    if (delta >= 0) {
      const int mapEnd = mapStart + mapExtent;
      // Example: map from 10, 384 wide (end 394), and box at 300, 100 wide. dx 5 would end at 405,
      // so the box stops at 294.
      return position + extent + delta > mapEnd ? mapEnd - extent : position + delta;
    }
    return std::max(position + delta, mapStart);
  };
  WhiteBox->move(moved(WhiteBox->x(), WhiteBox->width(), dx, FullView->x(), FullView->width()),
                 moved(WhiteBox->y(), WhiteBox->height(), dy, FullView->y(), FullView->height()));
  // The box moves first and region_ is read back from it. Only the offsets change.
  ReadBoxPosition();
  ShowRegionEdits();
  SendRegion();
}

void TViewPortForm::ReadBoxPosition() {
  // Example: box x 196 gives (196 - 10) / 0.2 = 930, which rounds down to 928 in steps of 16.
  const int qx = Nearest((WhiteBox->x() - FullView->x()) / ScaleX());
  const int qy = Nearest((WhiteBox->y() - FullView->y()) / ScaleY());
  region_.StartX = RoundDown(qx, RegionStepX);
  region_.StartY = RoundDown(qy, RegionStepY);
}

// --- Event handlers ----------------------------------------------------------------------

void TViewPortForm::RadioPredefinedClick(int index) {
  // Ignores ids outside the table.
  if (index < 0 || index >= static_cast<int>(std::size(PredefinedSizes))) return;
  if (RegionLocked()) return;
  region_.SizeX = PredefinedSizes[index].sizeX;
  region_.SizeY = PredefinedSizes[index].sizeY;
  Centre();
}

void TViewPortForm::Button_ApplyClick() {
  if (RegionLocked()) return;
  // With an unreadable text, nothing changes and the edits keep what was typed.
  if (!ReadRegionEdits()) return;
  PlaceBox();
  ShowRegionEdits();
  SendRegion();
}

// setText also emits textChanged, so ShowRegionEdits enables Apply too.
void TViewPortForm::Edit_OXChange() { Button_Apply->setEnabled(true); }

bool TViewPortForm::Edit_OXKeyPress(QLineEdit* edit, int key) {
  // Digits and backspace are returned unconsumed so the mask still edits the text.
  if ((key >= Qt::Key_0 && key <= Qt::Key_9) || key == Qt::Key_Backspace) {
    const QLineEdit* const edits[] = {Edit_OX, Edit_OY, Edit_SX, Edit_SY};
    const bool allFilled = std::none_of(std::begin(edits), std::end(edits), [](const QLineEdit* e) {
      // Blank mask positions show as spaces, so an edit holding no digit trims to empty.
      return e->displayText().trimmed().isEmpty();
    });
    // The region is applied a second after the last such key.
    if (allFilled) {
      // Stopping first restarts the full second, so each key pushes the apply later.
      TimerApply->stop();
      TimerApply->start();
    }
    return false;
  }
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    Button_ApplyClick();
    // Selecting the text lets the next digits replace it.
    edit->selectAll();
    return true;
  }
  return false;  // left to the mask
}

void TViewPortForm::TimerApplyTimer() {
  // The timer repeats, so it is stopped before each apply.
  TimerApply->stop();
  Button_ApplyClick();
}

void TViewPortForm::WhiteBoxMouseDown(Qt::MouseButton button, QPoint position) {
  if (button != Qt::LeftButton) return;
  // grab_ is in the box's own coordinates, the point held during the drag.
  grab_ = position;
  dragging_ = true;
}

void TViewPortForm::WhiteBoxMouseMove(QPoint position) {
  if (skipNextMove_) {
    skipNextMove_ = false;
    return;
  }
  // The position is the box's own: the box follows the mouse, so the grab
  // point stays under it.
  if (dragging_) MoveBox(position.x() - grab_.x(), position.y() - grab_.y());
}

void TViewPortForm::WhiteBoxMouseUp() { dragging_ = false; }

void TViewPortForm::WhiteBoxDblClick() {
  if (RegionLocked()) return;
  Centre();
  // The mouse-move that follows a double-click must not move the box again.
  skipNextMove_ = true;
}

// The region keeps its size and is centred on the sensor (not rounded to the
// steps of 16 and 18), then shown and sent.
void TViewPortForm::Centre() {
  // Example: 400 x 360 gives offsets 760 and 360, and 760 is not a multiple of 16.
  region_.StartX = (SensorWidth - region_.SizeX) / 2;
  region_.StartY = (SensorHeight - region_.SizeY) / 2;
  PlaceBox();
  ShowRegionEdits();
  SendRegion();
}

bool TViewPortForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == WhiteBox) {
    switch (event->type()) {
      // Handled mouse events return true, so the frame itself never receives them.
      case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        WhiteBoxMouseDown(mouse->button(), mouse->position().toPoint());
        return true;
      }
      case QEvent::MouseMove:
        WhiteBoxMouseMove(static_cast<QMouseEvent*>(event)->position().toPoint());
        return true;
      case QEvent::MouseButtonRelease: WhiteBoxMouseUp(); return true;
      case QEvent::MouseButtonDblClick: WhiteBoxDblClick(); return true;
      default: break;
    }
  } else if (event->type() == QEvent::KeyPress) {
    // Apart from the box, the filter is only installed on the edits. qobject_cast gives null for
    // any other object, which then falls through.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit != nullptr) return Edit_OXKeyPress(edit, static_cast<QKeyEvent*>(event)->key());
  }
  return QDialog::eventFilter(watched, event);
}
