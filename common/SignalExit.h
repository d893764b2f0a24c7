// Termination signals as the exit command: SIGTERM (logout, shut-down),
// SIGINT (Ctrl+C) and SIGHUP (the terminal closed) close a program through
// its message loop (threads joined, a running capture or conversion ended
// with its file complete) instead of ending the process at once.
#ifndef COMMON_SIGNALEXIT_H
#define COMMON_SIGNALEXIT_H

#include <QObject>

#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "common/GuiSync.h"
#include "platform/handle.h"

class QSocketNotifier;

// While it exists, the listed signals no longer end the process: the
// handler only writes the signal's number into a pipe (async-signal-safe),
// and the GUI thread, woken by the pipe, runs `onSignal` once per signal. The
// previous dispositions come back when it is destroyed. One at a time.
class TSignalExit : public QObject {
 public:
  TSignalExit(std::initializer_list<int> signalNumbers, std::function<void(int)> onSignal);
  ~TSignalExit() override;
  TSignalExit(const TSignalExit&) = delete;
  TSignalExit& operator=(const TSignalExit&) = delete;

 private:
  void ReadSignals();

  struct Previous;
  std::vector<Previous> previous_;
  std::function<void(int)> exit_;
  platform::UniqueFd pipeRead_;
  platform::UniqueFd pipeWrite_;
  QSocketNotifier* notifier_ = nullptr;
};

// How both programs end from outside. From its creation the termination
// signals run `exitCommand` in the GUI thread once the message loop serves
// them (a signal that comes earlier waits for it). ArmForMessageLoop, just
// before the message loop, installs the exit hook (GuiSync.h): when the GUI
// library ends the process with exit() because the display went away, the
// threads end and the exit actions registered then complete their files;
// from then on the termination signals act at once, since the loop that
// would have served them no longer runs.
class TProgramExit {
 public:
  explicit TProgramExit(std::function<void()> exitCommand);
  void ArmForMessageLoop();

 private:
  TSignalExit signals_;
  std::optional<TExitAction> defaultSignals_;
};

#endif
