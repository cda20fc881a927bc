#pragma once

// The check of a peak of memory. A system that cannot bring its high-water mark down (no writable
// /proc/self/clear_refs) cannot measure one: there the memory is not judged, the rest of the test still is,
// and the log says so.

#include "support/peak_memory.h"

#include <gtest/gtest.h>
#include <iostream>

inline void expectPeakBelow(const PeakMemory& peak, qint64 bytes) {
    if (!peak.available()) {
        std::cout
            << "[   NOTE   ] this system cannot reset its memory high-water mark: the peak is not judged\n";
        return;
    }
#ifdef __SANITIZE_ADDRESS__
    // AddressSanitizer holds a byte of its own for every eight the program touches.
    bytes += bytes / 8;
#endif
    EXPECT_LT(peak.increase(), bytes);
}
