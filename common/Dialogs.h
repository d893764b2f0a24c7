// How the programs' dialogs and message boxes behave on screen and at the
// keyboard, the same way in both programs.
//
// Stacking: a window opens above the window given as its owner (the window
// manager keeps it there), without becoming the owner's child, so it keeps
// its own lifetime and enabled state. Modal boxes and dialogs open above
// ModalOwner(), so that no window of the program that stays on top can hide
// a box that blocks the program.
//
// The keyboard: a window the user opens takes the keys, and gives them back,
// when it closes, to the window the user opened it from, which is not always
// the window the window manager would pick (the owner it stays above).
//
// Keys: Enter presses no button of a dialog (no button is a default button),
// and Esc never just hides a dialog: it either does nothing or closes the
// window the way its close box does, through its close handler.
#ifndef COMMON_DIALOGS_H
#define COMMON_DIALOGS_H

#include <QPointer>
#include <QWidget>

class QDialog;

// The window a modal box or dialog must open above: the modal dialog in
// progress; else the program's window that stays on top, while one is shown;
// else the active window. Null when the program shows no window.
QWidget* ModalOwner();

// Keeps `window` above `owner` from its next showing on. A null owner, or
// the window itself, leaves the window's stacking as it is.
void OpenAbove(QWidget& window, const QWidget* owner);

// Shows a window the user asked for where the user sees it, and gives it
// the keyboard: above the program's window that stays on top while one is
// shown (a window without that hint would open beneath it, and take the
// keys unseen), else simply raised; brought back from the task bar when it
// was minimised. Whether it was shown before, while another such window was
// shown or after that window was closed and shown again, makes no
// difference. When it closes, the keyboard goes back to the window the user
// was in.
void ShowInSight(QWidget& window);

// Runs a modal box or dialog above ModalOwner(); once it closes, the
// keyboard goes back to the window the user was in when it opened. Returns
// what exec() returned.
int ExecInSight(QDialog& dialog);

// While it lives, a modal loop that the caller runs itself (a test's
// replacement of a dialog, say) gives the keyboard back as ExecInSight does.
class TKeyboardReturn {
 public:
  TKeyboardReturn();
  ~TKeyboardReturn();
  TKeyboardReturn(const TKeyboardReturn&) = delete;
  TKeyboardReturn& operator=(const TKeyboardReturn&) = delete;

 private:
  QPointer<QWidget> issuer_;
};

enum class EscapeKey {
  Ignored,  // Esc does nothing: the window is closed by its close box only
  Closes    // Esc closes the window like its close box
};

// Turns every push button of the dialog into a plain one (no default
// button, none made default by focus) and sets what Esc does. Call once the
// dialog's buttons exist.
void SetDialogKeys(QDialog& dialog, EscapeKey escape);

// Only the buttons: for a dialog that handles every key itself.
void RemoveDefaultButtons(QDialog& dialog);

#endif
