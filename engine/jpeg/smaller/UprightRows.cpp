/*
 * Hands the encoder upright rows one at a time, reporting each row as writing progress, and
 * releases the spent picture after the last.
 */
#include "engine/jpeg/smaller/UprightRows.h"

namespace dropshrink {

const std::uint8_t* UprightRows::Row(std::int32_t y) {
  const std::uint8_t* row = upright_.Row(y);
  ReportProgress(progress_, progress_phase::kWriting, y, upright_.Height());
  return row;
}

void UprightRows::AllRead() {
  // Null when no spent picture was given; there is nothing to release then.
  if (spent_ != nullptr) spent_->Release();
}

}  // namespace dropshrink
