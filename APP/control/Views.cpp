/*
 * Default bodies of the view interfaces: each operation does nothing and each query returns an
 * empty string, false or 0, so a form or a test fake overrides only what it needs.
 */
#include "APP/control/Views.h"

void IMainView::SetPanel(int /*index*/, const QString& /*text*/) {}

QString IMainView::Panel(int /*index*/) const { return QString(); }

void IMainView::RepaintStatusBar() {}

void IMainView::SetFPSTimerEnabled(bool /*enabled*/) {}

void IMainView::SetStatisticsTimer(int /*intervalMs*/, bool /*enabled*/) {}

void IMainView::SetVideoPanelFill(bool /*fill*/) {}

void IMainView::ShowPicture(const std::uint8_t* /*picture*/, int /*width*/, int /*height*/,
                            int /*bits*/, int /*drawnWidth*/, int /*drawnHeight*/) {}

void IMainView::CenterVideoPanel() {}

void ISettingsView::ShowNonModal() {}

// A view without an override always reads as not shown.
bool ISettingsView::IsShown() const { return false; }

void ISettingsView::SetDialogEnabled(bool /*enabled*/) {}

void ISettingsView::SetDebayerSelection(int /*mode*/) {}

// 0 selects BMP, so a missing dialog saves captures as BMP.
int ISettingsView::SaveImageMode() const { return 0; }

QString ISettingsView::CapturePath() const { return QString(); }

void ISettingsView::SetStatisticsText(const QString& /*editName*/, const QString& /*text*/) {}

void ISettingsView::SetExternalInputStatus(bool /*input1*/, bool /*input2*/) {}

void ISettingsView::UpdateExposure() {}

void IHistogramView::ShowWindow() {}

void IHistogramView::HideWindow() {}

void IHistogramView::UpdateHistogram(const void* /*data*/, int /*width*/, int /*height*/,
                                     int /*bits*/) {}

// Returns at once with result 0, without showing anything.
int IModalView::ShowModal() { return 0; }
