/*
 * A non-modal dialog that shows the session's file information as read-only text in an edit
 * filling the window. The text is rebuilt from Session.ListFileInfo each time the window is
 * activated or shown, and when the file changes while the window is visible.
 */
#include "viewer/TFileInfo.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include "common/Dialogs.h"

// The global instance; it starts null.
TFileInfo* FileInfo = nullptr;

TFileInfo::TFileInfo(TAppForm* appForm, QWidget* parent)
    : QDialog(parent, Qt::Dialog), appForm_(appForm) {
  setObjectName(QStringLiteral("FileInfo"));
  setWindowTitle(QStringLiteral("FileInfo"));
  setModal(false);
  Memo = new QPlainTextEdit(this);
  Memo->setObjectName(QStringLiteral("Memo"));
  Memo->setReadOnly(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo);
  resize(396, 213);
  SetDialogKeys(*this, EscapeKey::Closes);
  // Registers with the main form, which can then call FileChanged.
  if (appForm_ != nullptr) appForm_->SetFileInfoView(this);
}

void TFileInfo::FormActivate() {
  if (appForm_ == nullptr) return;
  QStringList lines;
  appForm_->Session.ListFileInfo(lines);
  // The text is replaced whole.
  Memo->setPlainText(lines.join(QLatin1Char('\n')));
}

bool TFileInfo::event(QEvent* e) {
  // Activation refreshes the text before the base class handles the event.
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QDialog::event(e);
}

void TFileInfo::ShowNonModal() {
  // Centred on the main form.
  if (parentWidget() == nullptr && appForm_ != nullptr)
    move(appForm_->geometry().center() - rect().center());
  // Above the settings dialog too, which stays on top while it is shown:
  // never taking the keys unseen beneath it.
  ShowInSight(*this);
  // The text is filled even when the window was already visible.
  FormActivate();
}

// While hidden, the next activation refreshes the text instead.
void TFileInfo::FileChanged() {
  if (isVisible()) FormActivate();
}
