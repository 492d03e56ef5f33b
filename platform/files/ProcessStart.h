#pragma once

namespace platform {

// Called first in main, before anything opens a file. A launcher may start the program with
// standard input, output or error closed; the next file opened would then take that number, and a
// message meant for standard error would land in the middle of an output picture. Each closed one
// is opened on /dev/null. A broken pipe and the file-size limit no longer end the process without
// a word: the write that meets them fails with EPIPE or EFBIG and is reported like any other.
void PrepareProcess();

// The status a shell sees from a program a broken pipe ended: 128 + SIGPIPE.
int BrokenPipeStatus();

}  // namespace platform
