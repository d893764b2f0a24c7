#include "common/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

namespace {

// Esc as the dialog's designers meant it. Sees the key when no control of
// the dialog took it, before QDialog's own handling would hide the window.
class TEscapeFilter : public QObject {
 public:
  TEscapeFilter(QDialog& dialog, EscapeKey escape)
      : QObject(&dialog), dialog_(dialog), escape_(escape) {
    dialog.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != &dialog_ || event->type() != QEvent::KeyPress ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape)
      return QObject::eventFilter(watched, event);
    if (escape_ == EscapeKey::Closes) dialog_.close();
    return true;
  }

 private:
  QDialog& dialog_;
  const EscapeKey escape_;
};

}  // namespace

namespace {
// The program's shown form that stays on top, other than `except`; null
// when none is shown.
QWidget* ShownTopmostWindow(const QWidget* except) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // Forms only: pop-up menus and tool tips are no owners.
    const Qt::WindowType type = window->windowType();
    if (window != except && window->isVisible() && (type == Qt::Window || type == Qt::Dialog) &&
        window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
      return window;
  }
  return nullptr;
}
}  // namespace

QWidget* ModalOwner() {
  if (QWidget* modal = QApplication::activeModalWidget(); modal != nullptr && modal->isVisible())
    return modal;
  if (QWidget* topmost = ShownTopmostWindow(nullptr)) return topmost;
  return QApplication::activeWindow();
}

void OpenAbove(QWidget& window, const QWidget* owner) {
  if (owner == nullptr || owner->window() == &window) return;
  const QWindow* above = owner->window()->windowHandle();
  if (above == nullptr) return;
  window.winId();  // the native window that carries the stacking hint
  window.windowHandle()->setTransientParent(const_cast<QWindow*>(above));
}

namespace {

// The window the keyboard was last given back to: while the window manager
// has not yet given it the focus, the program's active window is still the
// one that closed.
QPointer<QWidget>& LastGivenBack() {
  static QPointer<QWidget> window;
  return window;
}

// The window the user works in: the one with the keyboard, or the one it is
// on its way back to.
QWidget* KeyboardWindow() {
  if (QWidget* active = QApplication::activeWindow(); active != nullptr && active->isVisible())
    return active;
  QWidget* last = LastGivenBack();
  return last != nullptr && last->isVisible() ? last : nullptr;
}

// Without this the window manager gives the keys to the window the closed
// one stayed above, which is the settings dialog more often than not.
void GiveKeyboardBack(QWidget* window) {
  if (window == nullptr || !window->isVisible() || window->isMinimized()) return;
  LastGivenBack() = window;
  window->activateWindow();
}

// What a window shown by ShowInSight knows of its place: the window it was
// last stacked above, for as long as that window stays mapped, and the
// window the keyboard goes back to when it closes.
//
// The window manager ties a transient window to its owner's mapping: an
// owner that is hidden and shown again is a new window to it, which knows
// nothing of the windows stacked above the old one, while Qt's side still
// names the same owner.
class TStacking : public QObject {
 public:
  static TStacking& Of(QWidget& window) {
    // Found by its name: without a meta-object of its own, it cannot be
    // told apart from other objects by type.
    if (auto* stacking = window.findChild<QObject*>(Name(), Qt::FindDirectChildrenOnly))
      return *static_cast<TStacking*>(stacking);
    return *new TStacking(window);
  }

  // True while the window manager keeps the window above `owner`.
  bool Above(const QWidget& owner) const {
    const QWindow* handle = window_.windowHandle();
    return owner_ == &owner && handle != nullptr &&
           handle->transientParent() == owner.windowHandle();
  }

  void StackAbove(QWidget& owner) {
    OpenAbove(window_, &owner);
    if (owner_ == &owner) return;
    disconnect(ownerHidden_);
    owner_ = &owner;
    // Hidden, the owner is forgotten: mapped again, it is a new window.
    ownerHidden_ =
        connect(owner.windowHandle(), &QWindow::visibleChanged, this, [this](bool visible) {
          if (!visible) owner_ = nullptr;
        });
  }

  // Out and in again: the window manager reads whom a window stays above
  // when the window is mapped. The window comes back where it was, not
  // where a dialog is first placed.
  void Remap() {
    const QPoint at = window_.pos();
    remapping_ = true;
    window_.hide();
    remapping_ = false;
    window_.move(at);
  }

  void SetIssuer(QWidget* issuer) {
    if (issuer != &window_) issuer_ = issuer;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Hide && !event->spontaneous() &&
        !remapping_ && QApplication::activeWindow() == &window_)
      GiveKeyboardBack(issuer_);
    return QObject::eventFilter(watched, event);
  }

 private:
  explicit TStacking(QWidget& window) : QObject(&window), window_(window) {
    setObjectName(Name());
    window.installEventFilter(this);
  }

  static QString Name() { return QStringLiteral("qdv_stacking"); }

  QWidget& window_;
  QPointer<QWidget> owner_;
  QMetaObject::Connection ownerHidden_;
  QPointer<QWidget> issuer_;
  bool remapping_ = false;
};

}  // namespace

void ShowInSight(QWidget& window) {
  TStacking& stacking = TStacking::Of(window);
  stacking.SetIssuer(KeyboardWindow());
  if (QWidget* topmost = ShownTopmostWindow(&window)) {
    if (window.isVisible() && !stacking.Above(*topmost)) stacking.Remap();
    stacking.StackAbove(*topmost);
  }
  if (window.isMinimized()) window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
  window.show();
  window.raise();
  window.activateWindow();
}

TKeyboardReturn::TKeyboardReturn() : issuer_(KeyboardWindow()) {}

TKeyboardReturn::~TKeyboardReturn() { GiveKeyboardBack(issuer_); }

int ExecInSight(QDialog& dialog) {
  const TKeyboardReturn keyboard;
  OpenAbove(dialog, ModalOwner());
  return dialog.exec();
}

void RemoveDefaultButtons(QDialog& dialog) {
  for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
    button->setAutoDefault(false);
    button->setDefault(false);
  }
}

void SetDialogKeys(QDialog& dialog, EscapeKey escape) {
  RemoveDefaultButtons(dialog);
  new TEscapeFilter(dialog, escape);
}
