/*
 * Writes the camera's trigger flags from five switches and arms the end of an externally
 * synchronised run. The same run is disarmed at the first empty frame read, keeping only the
 * output bits. The two external inputs are read through a device handle that is opened for each
 * poll.
 */
#include "APP/control/TriggerControl.h"

#include "platform/handle.h"

void TTriggerControl::SetTrigger(TCamera& camera, bool extSync, bool out1High, bool out2High,
                                 bool out1Enabled, bool out2Enabled,
                                 const std::function<void()>& startVideo) {
  // Each true switch adds its own bit, and a false one adds nothing: extSync and out1Enabled alone
  // give just those two bits.
  const DWORD flags =
      (extSync ? QDV_TRIGGER_EXTERNAL_SYNC : 0) | (out1High ? QDV_TRIGGER_OUT1_HIGH : 0) |
      (out2High ? QDV_TRIGGER_OUT2_HIGH : 0) | (out1Enabled ? QDV_TRIGGER_OUT1_ENABLED : 0) |
      (out2Enabled ? QDV_TRIGGER_OUT2_ENABLED : 0);
  camera.SetTriggerControl(flags);
  // An empty function is skipped, so a caller without live video can still switch external
  // synchronisation on.
  if (extSync && startVideo) startVideo();
  // Set after the write, so a later EndTriggeredRun only acts on a run whose flags reached the
  // camera.
  triggerShotArmed_ = extSync;
}

void TTriggerControl::SetTriggerMode(bool on, TThread* watcher) {
  triggerMode_ = on;
  // With no thread the flag still changes; only the resume or pause is skipped.
  if (watcher == nullptr) return;
  if (on) {
    watcher->Resume();
  } else {
    watcher->Suspend();
  }
}

bool TTriggerControl::EndTriggeredRun(TCamera& camera) {
  if (!triggerShotArmed_) return false;
  // Only the output bits are kept.
  constexpr DWORD outputs = QDV_TRIGGER_OUT1_HIGH | QDV_TRIGGER_OUT2_HIGH |
                            QDV_TRIGGER_OUT1_ENABLED | QDV_TRIGGER_OUT2_ENABLED;
  // A read-modify-write that clears external synchronisation and any other non-output bit the
  // camera reports, while the line levels stay as they were.
  camera.SetTriggerControl(camera.GetTriggerControl() & outputs);
  triggerShotArmed_ = false;
  return true;
}

std::optional<TExternalInputs> TTriggerControl::ReadExternalInputs() {
  // Every failure ends the poll silently; the next signal tries again.
  const platform::UniqueHandle camera(OpenCamera(0));
  if (!camera) return std::nullopt;
  DWORD status = 0;
  if (!GetExternalInputStatus(camera.get(), &status)) return std::nullopt;
  return TExternalInputs{(status & QDV_EXTERNAL_INPUT1_ACTIVE) != 0,
                         (status & QDV_EXTERNAL_INPUT2_ACTIVE) != 0};
}
