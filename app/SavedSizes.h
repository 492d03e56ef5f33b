#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "batch/Job.h"
#include "engine/OutputFormat.h"

namespace app {

// What the pictures of a batch that were converted and kept weighed before and after.
struct SavedSizes {
  std::size_t pictures = 0;
  std::uint64_t before = 0;
  std::uint64_t after = 0;
  // What the outputs were written as.
  dropshrink::OutputFormat format = dropshrink::OutputFormat::Jpeg;
};

// Outputs a later picture of the batch replaced are left out, as the outcome leaves them out.
SavedSizes SumSaved(const std::vector<dropshrink::batch::Job>& jobs,
                    dropshrink::OutputFormat format);

// "48.2 MB": bytes in units of 1024 (B, KB, MB, GB), as the target size is set, one decimal
// from KB on.
std::string ShortSize(std::uint64_t bytes);
// "12 shrunk: 48.2 MB -> 6.1 MB"; another format than JPEG is named: "12 shrunk to WebP: ...".
std::string SavedText(const SavedSizes& saved);

}  // namespace app
