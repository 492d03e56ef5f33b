/*
 * Write records only the first failing error, by compare-and-swap, so racing threads cannot
 * overwrite it. Finish closes standard output to catch errors that surface only when the stream is
 * closed.
 */
#include "cli/ReportStreams.h"

#include <cerrno>
#include <system_error>

#include "platform/files/Files.h"
#include "platform/files/ProcessStart.h"

namespace dropshrink::cli {
namespace {

constexpr int kWriteError = 1;

bool IsBrokenPipe(int error) {
  return error == static_cast<int>(std::errc::broken_pipe);
}

}  // namespace

bool ReportStreams::Write(std::FILE* stream, const std::string& text) {
  if (Failed()) return false;
  // Cleared so a stale errno is not taken for this write's.
  errno = 0;
  if (std::fputs(text.c_str(), stream) >= 0 && std::fflush(stream) == 0) return true;
  // A stream may fail without telling why; the error is then still an error.
  int expected = 0;
  error_.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
  return false;
}

int ReportStreams::Finish(int status) {
  if (!Failed() && std::fclose(stdout) != 0) {
    int expected = 0;
    error_.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
  }
  const int error = error_.load();
  if (error == 0) return status;
  if (IsBrokenPipe(error)) return platform::BrokenPipeStatus();
  std::fprintf(stderr, "dropshrink-cli: write error: %s\n", platform::ErrorText(error).c_str());
  return kWriteError;
}

}  // namespace dropshrink::cli
