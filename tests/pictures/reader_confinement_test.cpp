// The picture reader's confinement, tried on a process of the tests' own (gtest's death tests run each case
// in a fresh process, which in the sanitized build becomes the tests' program built without them): once
// confined, a process cannot open a file, make a socket, start a process or a thread, run a program or trace
// one, change another process's limits or raise its own, make memory of its own or write in a file, each of
// which kills it or is refused, while what a decode does goes on; nor can a thread of it started before.
// Confined as a starter of readers is, a process can start a reader as the starter does and little else.
#include "support/confinement_trials.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace ConfinementTrials;

// Runs case index of suite ("reader" or "starter") confined, in this process or, built with the sanitizers,
// in the tests' program built without them that this process becomes.
[[noreturn]] void tried(const char* suite, std::size_t index) {
#ifdef __SANITIZE_ADDRESS__
    const std::string number = std::to_string(index);
    ::execl(CONFINEMENT_TRIAL, CONFINEMENT_TRIAL, suite, number.c_str(), nullptr);
    std::_Exit(126);
#else
    if (std::string(suite) == "reader") confinedThen(readerCases()[index].call);
    confinedAsAStarterThen(starterCases()[index].call);
#endif
}

// Each case ends the process as the confinement has it.
void expectEachEndsAsItShould(const char* suite, const std::vector<Case>& cases) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (c.killedBy != 0)
            EXPECT_EXIT(tried(suite, i), ::testing::KilledBySignal(c.killedBy), "");
        else
            EXPECT_EXIT(tried(suite, i), ::testing::ExitedWithCode(c.exitCode), "");
    }
}

TEST(ReaderConfinementTest, AConfinedProcessCanDecodeAndNothingElse) {
    expectEachEndsAsItShould("reader", readerCases());
}

// A process whose filter was not made cannot be confined: it says so, and is not taken for confined.
TEST(ReaderConfinementTest, WithoutItsFilterMadeAProcessIsNotConfined) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(Confinement::giveUpRights() && !Confinement::confine() ? 0 : 1),
                ::testing::ExitedWithCode(0), "");
}

// A starter of readers may start a reader as it does, each of which starts its threads and its own filter,
// and may do what its readers do; nothing else of what a process of the user's may do: it opens no file,
// makes no socket or memory of its own, starts no other process, runs no program, traces or signals no
// process, changes no other process's limits and moves into no namespace.
TEST(ReaderConfinementTest, AStarterOfReadersCanStartReadersAndLittleElse) {
    expectEachEndsAsItShould("starter", starterCases());
}

} // namespace
