// AVI capture: the rendered live picture of an 8-bit stream recorded as an
// uncompressed 24-bit AVI file in the capture folder ("VIDEO_<n>.AVI"),
// until Esc, "Stop Video" or the frame limit ends it.
#ifndef APP_AVICAPTURE_H
#define APP_AVICAPTURE_H

#include "APP/capture/CaptureHost.h"

// Runs one AVI capture; refused while another capture owns the camera.
// Every failure is shown in a message.
void CaptureAVIVideo(const TCaptureContext& capture);

#endif
