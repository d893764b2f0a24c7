// The frame thread: paces live video by handing the controller's GrabFrame
// to the GUI thread, one after another.
#include "APP/control/Commands.h"

// A frame's render may run a modal window's event loop (a handler that its
// message processing let run, a message about a frame file): the frame
// thread then goes on, and that loop renders the next frames, so live video
// runs on under the window.
void TFrameThread::Execute() {
  while (!Terminated()) {
    if (!Synchronize([this] { FrameThreadSync(); }, THandoverWait::UntilReturnedOrEventLoop)) {
      // Ending, or the GUI no longer serves hand-overs (shut-down).
      if (Terminated() || GuiSynchronizationCancelled()) break;
    }
  }
}

// A step handed over before the thread was paused or asked to end, and
// served after that, is dropped: a capture loop that started meanwhile reads
// the camera itself, and a closing program has freed what rendering uses.
void TFrameThread::FrameThreadSync() {
  if (!Suspended() && !Terminated()) AppCommand->GrabFrame();
}
