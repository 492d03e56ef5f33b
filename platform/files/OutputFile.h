#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/files/DestinationCheck.h"

namespace platform {

// SizeLimit: the process's file-size limit (ulimit -f) stopped the write.
enum class OutputResult { Ok, NotWritable, DiskFull, SizeLimit, ReplacesSource, Exists, ReadOnly };

// What a failed write, flush, close or rename with this error number means for the destination.
OutputResult OutputResultOf(int error);

// Whether `rules` let an output be written at `destination` now: Ok, or why not.
OutputResult RefusalAt(const char* destination, const ReplaceRules& rules);

// A file that replaces its destination only when complete: the bytes go to a file without a name
// in the destination's folder (a named partial file where the file system has no such files),
// which Commit names and renames over the destination. Destroyed uncommitted, the partial file is
// gone and the destination is left as it was. A folder that takes no new file
// fails the write even when the destination itself is writable: writing in place would destroy a
// good file before the new one is complete. What the destination holds is judged by the rules at
// Open and again just before the rename, and a file replaced passes its permission bits (and, where
// the runner may give it, its owner) to its replacement.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();

  OutputResult Open(const char* destination, const ReplaceRules& rules = {});
  // Where the bytes go between Open and Commit.
  std::FILE* Stream() const { return stream_; }
  // Flushes the stream and tells how many bytes it holds.
  OutputResult Written(std::uint64_t& bytes);
  // Flushes to the disk, closes and renames over the destination.
  OutputResult Commit();

 private:
  std::FILE* stream_ = nullptr;
  // Empty while the file has no name.
  std::string partial_;
  std::string folder_;
  std::string destination_;
  ReplaceRules rules_;
};

}  // namespace platform
