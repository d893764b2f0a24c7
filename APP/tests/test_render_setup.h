// The camera application as its program block builds it, for the live-video
// tests and benchmarks: the simulated camera at power-on in deterministic
// timing (each frame read returns the next frame at once), the controller,
// and the main window created and shown. Needs the application object.
// StopLiveVideoApplication ends it all, as the program ends.
#ifndef APP_TESTS_TEST_RENDER_SETUP_H
#define APP_TESTS_TEST_RENDER_SETUP_H

#include "APP/control/Commands.h"
#include "APP/forms/fmMain.h"
#include "APP/forms/fmSettings.h"
#include "simcam/SimCamera.h"

inline simcam::SimCamera& StartLiveVideoApplication() {
  simcam::SimCamera& sim = simcam::Install();
  sim.PowerOn();
  sim.SetTiming(simcam::Timing::Deterministic);
  CommandsUnitInit();
  MainForm = new TMainForm;
  MainForm->FormCreate();
  MainForm->show();
  return sim;
}

// Ends what StartLiveVideoApplication started, and the settings dialog when
// a test made one, in the program's order: the threads first, then the
// forms; the main window's link socket goes with it.
inline void StopLiveVideoApplication() {
  TThread::ShutDownAll();
  if (AppCommand != nullptr) AppCommand->DetachViews();
  delete SettingsForm;
  SettingsForm = nullptr;
  delete MainForm;
}

#endif
