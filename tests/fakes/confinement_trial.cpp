// The picture reader's confinement tried on a process of its own, built without the sanitizers whatever the
// tests are built with: confinement_trial <reader|starter> <case> confines itself as a reader (or a starter
// of readers) is, then does what the case of that suite does (support/confinement_trials.h), which ends it as
// the confinement has it.
#include "support/confinement_trials.h"

#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    const std::string suite = argv[1];
    const std::size_t index = std::strtoul(argv[2], nullptr, 10);
    if (suite == "reader" && index < ConfinementTrials::readerCases().size())
        ConfinementTrials::confinedThen(ConfinementTrials::readerCases()[index].call);
    if (suite == "starter" && index < ConfinementTrials::starterCases().size())
        ConfinementTrials::confinedAsAStarterThen(ConfinementTrials::starterCases()[index].call);
    return 2;
}
