#ifndef COMMON_TEXTWIDTHS_H
#define COMMON_TEXTWIDTHS_H

#include <QFont>
#include <QStringList>

class QLabel;
class QStatusBar;
class QWidget;

// Widths of labels and edits that show whole texts. The designed widths
// assume a narrower font than most systems have; a number cut short reads
// as a smaller one, so a control grows to its widest text instead.

// Width a label or an edit needs to show the text whole at its font, its
// frame, margins, indent and text cursor included.
int WidthForText(const QWidget* control, const QString& text);
// Fixes the control's width at the designed width, or at what the widest of
// the texts needs where that is more.
void FitWidth(QWidget* control, int designWidth, const QStringList& widestTexts);
// The same as a minimum width, for controls that a layout may widen.
void FitMinimumWidth(QWidget* control, int designWidth, const QStringList& widestTexts);
// Adds a panel to a status bar at the designed width or its widest text's;
// a stretching panel (the last) also takes the room left to the bar's edge.
void AddStatusPanel(QStatusBar* bar, QLabel* panel, int designWidth, const QStringList& widestTexts,
                    bool stretch);
// Fits a panel already in its bar again, for texts that changed their range.
void FitStatusPanel(QLabel* panel, int designWidth, const QStringList& widestTexts, bool stretch);
// The least width a status bar shows its panels in, from their present
// widths (a bar's nested layout keeps the widths from before a refit until
// it is laid out again).
int StatusBarMinimumWidth(QStatusBar* bar);

// The font the small windows' designed sizes were made for: Tahoma (or the
// system's stand-in for it) at 11 pixels, the size of an 8-point font on a
// 96-dpi screen. A window whose designed width has no room to spare for a
// wider font uses it.
QFont DesignFont();

#endif
