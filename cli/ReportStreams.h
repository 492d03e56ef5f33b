#pragma once

#include <atomic>
#include <cstdio>
#include <string>

namespace dropshrink::cli {

// Standard output and error as the report's streams, each write checked as GNU tools check theirs:
// a report that cannot be written is an error, never a success. Once a write failed, nothing more
// is written and Failed() holds, so the run starts no further picture.
class ReportStreams {
 public:
  // Writes `text` to the stream and flushes it; false when it fails or a write failed before.
  bool Out(const std::string& text) { return Write(stdout, text); }
  bool Err(const std::string& text) { return Write(stderr, text); }

  // From any thread.
  bool Failed() const { return error_.load() != 0; }

  // Flushes and closes standard output, and says on standard error what failed, if anything. The
  // status to end with: `status` when every write succeeded; 128 + SIGPIPE, without a word, when a
  // reader went away, as a program that signal ends gives its shell; 1 for any other write error.
  int Finish(int status);

 private:
  bool Write(std::FILE* stream, const std::string& text);

  // The error number of the first failed write; 0 while none failed.
  std::atomic<int> error_{0};
};

}  // namespace dropshrink::cli
