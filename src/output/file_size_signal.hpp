// The process-wide setting that lets a write past the file-size limit fail
// as an error instead of ending the process.
#ifndef TABULON_OUTPUT_FILE_SIZE_SIGNAL_HPP_
#define TABULON_OUTPUT_FILE_SIZE_SIGNAL_HPP_

namespace tabulon {

// Ignores SIGXFSZ, which the system sends to a process that writes past its
// file-size limit (ulimit -f) and which would end it mid-file. With the
// signal ignored, such a write fails with EFBIG ("file too large") and
// writeWholeFile reports it like any other failed write. Safe to call more
// than once.
void ignoreFileSizeSignal();

}  // namespace tabulon

#endif  // TABULON_OUTPUT_FILE_SIZE_SIGNAL_HPP_
