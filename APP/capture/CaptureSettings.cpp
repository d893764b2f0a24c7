/*
 * Moves the capture slot through its phases: Claim takes only a free slot, BeginLoop and EndLoop
 * bracket the loop, StopCapture marks only a running loop, and Release frees it; asserts check
 * this order.
 */
#include "APP/capture/CaptureSettings.h"

#include <cassert>

bool TCaptureSettings::Claim() {
  if (phase_ != TPhase::Free) return false;
  phase_ = TPhase::Owned;
  return true;
}

void TCaptureSettings::Release() {
  assert(phase_ == TPhase::Owned);
  phase_ = TPhase::Free;
}

void TCaptureSettings::BeginLoop() {
  assert(phase_ == TPhase::Owned);
  phase_ = TPhase::Looping;
}

void TCaptureSettings::EndLoop() {
  // A loop asked to end returns to Owned the same way.
  assert(phase_ == TPhase::Looping || phase_ == TPhase::Stopping);
  phase_ = TPhase::Owned;
}

bool TCaptureSettings::StopCapture() {
  // A second stop request while stopping also returns false.
  if (phase_ != TPhase::Looping) return false;
  phase_ = TPhase::Stopping;
  return true;
}

void TCaptureSettings::ResetCounters() {
  frameFileCounter_ = 0;
  aviCounter_ = 0;
  rawCounter_ = 0;
}

void TCaptureSettings::SetPool(std::int32_t blocks, std::int32_t sizeMB) {
  poolBlockCount_ = blocks;
  poolBlockSizeMB_ = sizeMB;
}
