#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/Files.h"

// dropshrink-cli and the Debian tools that judge it, run through the shell as a user runs them.
namespace dropshrink::testing {

struct CommandRun {
  int status;
  std::string output;
};

// Runs a shell command as it is and returns what it wrote to its standard output.
inline CommandRun Capture(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  CommandRun run{-1, {}};
  if (pipe == nullptr) return run;
  char chunk[256];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) {
    run.output.append(chunk, got);
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Both output streams together.
inline CommandRun RunCommand(const std::string& command) {
  return Capture(command + " 2>&1");
}

inline std::string Cli() {
  return DROPSHRINK_CLI;
}

struct SplitRun {
  int status;
  std::string out;
  std::string err;
};

// Runs a shell command with its standard output and standard error kept apart; `scratch` is a
// file name the error stream may pass through.
inline SplitRun RunSplit(const std::string& command, const std::string& scratch) {
  const CommandRun run = Capture("(" + command + ") 2>'" + scratch + "'");
  const auto err = ReadBytes(scratch);
  std::filesystem::remove(scratch);
  return {run.status, run.output, {err.begin(), err.end()}};
}

}  // namespace dropshrink::testing
