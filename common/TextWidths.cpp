/*
 * Works out how wide labels, line edits and status-bar panels must be to show given texts whole,
 * and applies those widths. WidthForText measures the text at the control's font, then adds what
 * the control keeps for itself: a line edit's margins, cursor, overhang and style frame, or a
 * label's margins and indent; any other widget gets the bare text width. The fit functions take
 * the largest of the designed width and every text's need, then set it as a fixed or a minimum
 * width. Status panels choose between the two by their stretch flag before they join the bar.
 */
#include "common/TextWidths.h"

#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>

namespace {

// Room a QLabel's text does not get: frame, contents margins, margin and the
// indent Qt gives a framed label on its aligned side.
int LabelChrome(const QLabel* label, const QFontMetrics& metrics) {
  // A negative indent leaves the choice to Qt, which is reproduced here: half an 'x' advance for a
  // framed label, none for an unframed one.
  int indent = label->indent();
  if (indent < 0)
    indent = label->frameWidth() > 0 ? metrics.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
  const QMargins margins = label->contentsMargins();
  return margins.left() + margins.right() + 2 * label->margin() + indent;
}

// A QLineEdit's text sits 2 pixels in from its contents on either side,
// needs a pixel for the cursor and room for glyphs that overhang.
int LineEditWidth(const QLineEdit* edit, const QFontMetrics& metrics, const QString& text) {
  constexpr int HorizontalMargin = 2;
  const QMargins textMargins = edit->textMargins();
  const QMargins margins = edit->contentsMargins();
  // Only negative bearings reach past the advance; for example, a minimum left bearing of -2 and a
  // right bearing of 1 add 2 pixels.
  const int overhang = qMax(0, -metrics.minLeftBearing()) + qMax(0, -metrics.minRightBearing());
  const int inner = metrics.horizontalAdvance(text) + 1 + overhang + 2 * HorizontalMargin +
                    textMargins.left() + textMargins.right() + margins.left() + margins.right();
  QStyleOptionFrame option;
  option.initFrom(edit);
  // The style wraps its frame around the inner size only when this line width is set, so a
  // frameless edit adds no frame.
  option.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
  return edit->style()
      ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(inner, metrics.height()), edit)
      .width();
}

int WidthForTexts(const QWidget* control, int designWidth, const QStringList& texts) {
  int width = designWidth;
  // An empty list leaves the designed width; with a design of 60 and texts needing 48 and 72, the
  // result is 72.
  for (const QString& text : texts) width = qMax(width, WidthForText(control, text));
  return width;
}

}  // namespace

int WidthForText(const QWidget* control, const QString& text) {
  const QFontMetrics metrics(control->font());
  if (const auto* edit = qobject_cast<const QLineEdit*>(control))
    return LineEditWidth(edit, metrics, text);
  const int advance = metrics.horizontalAdvance(text);
  if (const auto* label = qobject_cast<const QLabel*>(control))
    return advance + LabelChrome(label, metrics);
  return advance;
}

void FitWidth(QWidget* control, int designWidth, const QStringList& widestTexts) {
  control->setFixedWidth(WidthForTexts(control, designWidth, widestTexts));
}

void FitMinimumWidth(QWidget* control, int designWidth, const QStringList& widestTexts) {
  control->setMinimumWidth(WidthForTexts(control, designWidth, widestTexts));
}

void FitStatusPanel(QLabel* panel, int designWidth, const QStringList& widestTexts, bool stretch) {
  if (stretch)
    FitMinimumWidth(panel, designWidth, widestTexts);
  else
    FitWidth(panel, designWidth, widestTexts);
}

void AddStatusPanel(QStatusBar* bar, QLabel* panel, int designWidth, const QStringList& widestTexts,
                    bool stretch) {
  FitStatusPanel(panel, designWidth, widestTexts, stretch);
  // Stretch factor 1 gives the panel the bar's leftover room; 0 keeps it at its fitted width.
  bar->addWidget(panel, stretch ? 1 : 0);
}

int StatusBarMinimumWidth(QStatusBar* bar) {
  if (QLayout* layout = bar->layout()) layout->activate();
  return bar->minimumSizeHint().width();
}

QFont DesignFont() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  return font;
}
