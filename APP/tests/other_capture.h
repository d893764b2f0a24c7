// Another capture in its loop, for the object's life: it owns the camera,
// and a stop request ends its loop but not its ownership.
#ifndef APP_TESTS_OTHER_CAPTURE_H
#define APP_TESTS_OTHER_CAPTURE_H

#include "APP/capture/CaptureSettings.h"

class TOtherCapture {
 public:
  explicit TOtherCapture(TCaptureSettings& captures) : captures_(captures) {
    captures_.Claim();
    captures_.BeginLoop();
  }
  ~TOtherCapture() {
    captures_.EndLoop();
    captures_.Release();
  }
  TOtherCapture(const TOtherCapture&) = delete;
  TOtherCapture& operator=(const TOtherCapture&) = delete;

 private:
  TCaptureSettings& captures_;
};

#endif
