// What every program does first, before it opens anything.
#pragma once

namespace quillomar {

// Opens /dev/null on any of the descriptors 0, 1 and 2 that is closed, so
// that no file the program opens later becomes its standard input, output
// or error (a log line written over a report file's lock, say). Ignores
// SIGXFSZ: a write beyond the file size limit fails with its I/O error
// instead of killing the program. Gives SIGPIPE its default action, even
// when the parent ignored it: a write to a pipe whose reader has gone ends
// the program quietly, as it ends every Unix tool in a pipeline. Returns
// false when a descriptor could not be opened; the program should end then.
bool PrepareProcess() noexcept;

}  // namespace quillomar
