/*
 * Ignores SIGXFSZ so an oversized write fails with EFBIG instead.
 */
#include "output/file_size_signal.hpp"

#include <signal.h>

namespace tabulon {

void ignoreFileSizeSignal() { ::signal(SIGXFSZ, SIG_IGN); }

}  // namespace tabulon
