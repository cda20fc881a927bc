#pragma once

// The most memory this process held since a point: the kernel's high-water mark of its resident set
// (VmHWM), brought down to the resident set of the moment by writing 5 to /proc/self/clear_refs, less the
// resident set of that moment. Used by the tests and by the pictures benchmark.

#include <QtGlobal>
#include <fstream>
#include <string>

class PeakMemory {
  public:
    PeakMemory() { restart(); }

    // From now on.
    void restart() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        available_ = static_cast<bool>(clear);
        start_ = status("VmRSS:");
    }
    // Whether this system resets the mark (a kernel of 4.0 or later, with /proc mounted).
    bool available() const { return available_; }
    // Bytes held at the most since the start, over those held then.
    qint64 increase() const { return status("VmHWM:") - start_; }

    // A line of /proc/self/status, in bytes.
    static qint64 status(const char* field) {
        std::ifstream in("/proc/self/status");
        std::string line;
        const std::string name(field);
        while (std::getline(in, line))
            if (line.compare(0, name.size(), name) == 0) return std::stoll(line.substr(name.size())) * 1024;
        return 0;
    }

  private:
    bool available_ = false;
    qint64 start_ = 0;
};
