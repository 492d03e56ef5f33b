// dropshrink-cli: the window's conversions from a shell.
#include <cstdio>
#include <string>
#include <vector>

#include "batch/ConvertJob.h"
#include "batch/Outcome.h"
#include "batch/Plan.h"
#include "batch/Quote.h"
#include "batch/Report.h"
#include "batch/Runner.h"
#include "cli/Help.h"
#include "cli/Options.h"
#include "cli/ProgressBar.h"
#include "cli/ReportStreams.h"
#include "platform/files/InterruptWatch.h"
#include "platform/files/PartialFiles.h"
#include "platform/files/ProcessStart.h"
#include "platform/files/Terminal.h"
#include "platform/files/TerminalWidth.h"

namespace {

using namespace dropshrink::batch;
using namespace dropshrink::cli;

constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

int Refuse(const std::string& error) {
  std::fprintf(stderr,
               "dropshrink-cli: %s\n"
               "usage: dropshrink-cli [OPTION]... PATH...\n"
               "Try 'dropshrink-cli --help' for more information.\n",
               Quote(error).c_str());
  return kUsageError;
}

// Failures are errors and go to standard error, the rest of the report to standard output.
void Report(const Job& job, const Options& options, ReportStreams& streams) {
  const std::string line = FileLine(job) + "\n";
  if (job.verdict == Verdict::Failed) {
    streams.Err(line);
  } else if (!options.quiet) {
    streams.Out(line);
  }
  if (const std::string warning = FileWarning(job); !warning.empty()) {
    streams.Err("dropshrink-cli: " + warning + "\n");
  }
}

// Told once the jobs have run, so that it names the output that was in fact kept.
void WarnAboutReplacedOutputs(const std::vector<Job>& jobs, bool dryRun, ReportStreams& streams) {
  for (const ReplacedOutput& output : ReplacedOutputs(jobs, dryRun)) {
    streams.Err("dropshrink-cli: " +
                SharedDestinationWarning(jobs[output.replaced], jobs[output.kept]) + "\n");
  }
}

// A report that can no longer be written ends the run: no further picture is started, and those
// under way finish, so no partial file stays.
void RunJobs(std::vector<Job>& jobs, const Options& options, ReportStreams& streams) {
  // Only a person at a terminal wants the bar; a pipe or a log file gets the results alone.
  const bool showBar = !options.quiet && platform::IsTerminal(stderr);
  // Interrupted, the program removes its half-written outputs and ends as the signal would have
  // it: 128 + the signal's number. An older output at a destination stays as it was. The bar is
  // taken off first, so the shell's prompt does not land on it.
  const platform::InterruptWatch interrupts([showBar](int signal) {
    if (showBar) std::fputs("\r\033[K", stderr);
    platform::RemovePartialFilesAndExit(128 + signal);
  });

  Progress progress{.filesTotal = jobs.size()};
  for (const Job& job : jobs) progress.bytesTotal += job.sourceBytes.value_or(0);
  ProgressBar bar(stderr, platform::TerminalWidth(stderr), ProgressBar::Clock::now());
  const auto draw = [&] {
    if (showBar) bar.Update(progress, ProgressBar::Clock::now());
  };
  draw();

  const int threads = options.jobs > 0 ? options.jobs : DefaultThreads();
  RunBatch(jobs, threads,
           {.convert = [&](Job& job, int threads) { Convert(job, options.settings, threads); },
            .done =
                [&](const Job& job) {
                  bar.Erase();
                  Report(job, options, streams);
                  ++progress.filesDone;
                  progress.bytesDone += job.sourceBytes.value_or(0);
                  draw();
                },
            .tick = draw,
            .stopped = [&] { return streams.Failed(); }});
  bar.Erase();
}

}  // namespace

int main(int argc, char** argv) {
  platform::PrepareProcess();
  ReportStreams streams;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const ParsedArguments parsed = ParseArguments(arguments);
  switch (parsed.request) {
    case Request::Help:
      streams.Out(HelpText());
      return streams.Finish(0);
    case Request::Version:
      streams.Out("dropshrink-cli " DROPSHRINK_VERSION "\n");
      return streams.Finish(0);
    case Request::BadUsage:
      return Refuse(parsed.error);
    case Request::Convert:
      break;
  }
  const Options& options = parsed.options;

  Plan plan = MakePlan({.paths = options.paths,
                        .outputFolder = options.outputFolder,
                        .recursive = options.recursive,
                        .suffix = options.suffix,
                        .format = options.settings.conversion.format,
                        .dropped = false,
                        .keepExisting = options.settings.keepExisting});
  for (const std::string& folder : plan.unreadableFolders) {
    streams.Err("dropshrink-cli: cannot read the folder " + Quote(folder) + "\n");
  }

  if (options.dryRun) {
    for (Job& job : plan.jobs) {
      if (streams.Failed()) break;
      Foresee(job);
      Report(job, options, streams);
    }
  } else {
    RunJobs(plan.jobs, options, streams);
  }
  WarnAboutReplacedOutputs(plan.jobs, options.dryRun, streams);
  // Counted once every job has run, so that an output a later one replaced is not counted.
  const Totals totals = CountTotals(plan.jobs);
  if (!options.quiet) streams.Out(SummaryLine(totals, options.dryRun) + "\n");
  return streams.Finish(totals.failed == 0 && plan.unreadableFolders.empty() ? 0 : kSomeFailed);
}
