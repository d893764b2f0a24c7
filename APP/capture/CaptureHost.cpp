/*
 * Each host operation does nothing by default, and the capture folder is empty.
 */
#include "APP/capture/CaptureHost.h"

void ICaptureHost::PauseForCapture(bool /*paused*/) {}

void ICaptureHost::ShowCaptureStatus(const QString& /*text*/) {}

void ICaptureHost::ShowCaptureRate(const QString& /*text*/) {}

void ICaptureHost::RepaintCaptureStatus() {}

QString ICaptureHost::CaptureFolder() const { return QString(); }
