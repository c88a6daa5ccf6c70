/*
 * Implements the tracker's key and bar calls; each one does nothing when no WalkProgress was
 * given.
 */
#include "riff/walk_progress.h"

namespace riff {

bool ProgressTracker::EscapeReleased() {
  int key = 0;
  if (progress_ == nullptr || !progress_->TakeKeyUp(&key) || key != kVkEscape) return false;
  cancelled_ = true;
  return true;
}

void ProgressTracker::SetRangeFrom(int64_t size) {
  if (progress_ == nullptr) return;
  int64_t range = size < 0 ? 0 : size;
  // Example: a size of 0x30000, starting from divisor 1, is halved twice to 0xC000, leaving
  // divisor 4.
  while (range > 0xFFFF) {
    range >>= 1;
    divisor_ <<= 1;
  }
  progress_->SetRange(static_cast<uint32_t>(range));
}

void ProgressTracker::SetPositionAt(int64_t dataOffset) {
  if (progress_ != nullptr && dataOffset >= 0) {
    progress_->SetPosition(static_cast<uint32_t>(dataOffset / divisor_));
  }
}

}  // namespace riff
