// The rule of the readers' starts, on its own: when starters that fail are replaced and when they are no way
// to start a reader, when the reader program may be started, and what a read left without its reader tells.
#include "pictures/picture_file.h"
#include "pictures/start_rule.h"
#include "support/qstring_printer.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

namespace {

using PictureReaders::StartRule;
using Clock = StartRule::Clock;
using std::chrono::milliseconds;

const milliseconds While = PictureFile::StillWithin;
const milliseconds Moment = PictureFile::ReplaceStarterAfter;
const QString Program = QStringLiteral("/x/picture_reader");

QString told(const char* why) {
    return QStringLiteral(
               "The picture reader /x/picture_reader cannot be started (%1): pictures are not shown.")
        .arg(QString::fromLatin1(why));
}

// What a read that gives up tells, having asked for a reader when failures() was asked, as the readers tell
// it: once.
std::optional<QString> gaveUp(StartRule& rule, std::uint64_t asked) {
    const std::optional<QString> told = rule.untold(asked);
    if (told) rule.told();
    return told;
}

// A rule on clocks of the test's own: the while's, moved by hand, and the clock starts are paced by.
struct Ruled {
    Ruled() {
        rule.setClocks([this] { return start + whileAt; }, [this] { return start + pacedAt; });
        rule.setWhile(While);
    }
    // Both clocks moved on.
    void pass(milliseconds by) {
        whileAt += by;
        pacedAt += by;
    }
    const Clock::time_point start = Clock::now();
    milliseconds whileAt{0}, pacedAt{0};
    StartRule rule;
};

// What a read that gives up tells, having asked for a reader after the steps before, and before the steps.
struct Case {
    const char* name;
    std::function<void(Ruled&)> before, steps;
    std::optional<QString> told; // none: nothing
    bool failed;                 // readers could not be started meanwhile: the reads that wait give up
};

// Each transition, and what a read that gives up after it tells: only a picture left without its reader
// because readers could not be started, or because starters that failed were being replaced, tells; what
// it tells is why.
TEST(StartRuleTest, WhatAReadThatGivesUpTellsFollowsWhatBefellTheStarters) {
    const auto nothing = [](Ruled&) {};
    const auto ended = [](Ruled& r) { r.rule.starterFailed(false, Program, QStringLiteral("it ended")); };
    const auto endedBeforeReady = [](Ruled& r) {
        r.rule.readerEndedBeforeReady(Program, QStringLiteral("it ended before it was ready"));
    };
    const auto noLimits = [](Ruled& r) {
        r.rule.cannotStart(Program, QStringLiteral("it set no limits of its memory"));
    };
    const Case cases[] = {
        {"nothing befell them", nothing, nothing, std::nullopt, false},
        {"a starter failed, and is being replaced", nothing, ended, told("it ended"), false},
        {"replaced, then a reader was ready", nothing,
         [&](Ruled& r) {
             ended(r);
             r.rule.readerReady();
         },
         std::nullopt, false},
        {"one started in place of one that failed failed within the while", nothing,
         [&](Ruled& r) {
             ended(r);
             r.pass(While - milliseconds(1));
             r.rule.starterFailed(true, Program, QStringLiteral("it did not answer"));
         },
         told("it did not answer"), false},
        {"one started in place of one that failed failed past the while", nothing,
         [&](Ruled& r) {
             ended(r);
             r.pass(While);
             r.rule.starterFailed(true, Program, QStringLiteral("it did not answer"));
         },
         told("it did not answer"), true},
        {"one that failed past the while was not started in place of one that failed", nothing,
         [&](Ruled& r) {
             ended(r);
             r.pass(While);
             ended(r);
         },
         told("it ended"), false},
        {"the while begins again as a picture wants a reader while none did", nothing,
         [&](Ruled& r) {
             ended(r);
             r.pass(While);
             r.rule.pictureWanted();
             r.pass(While - milliseconds(1));
             r.rule.starterFailed(true, Program, QStringLiteral("it ended"));
         },
         told("it ended"), false},
        {"the while begins again with the first failure after a reader was ready", nothing,
         [&](Ruled& r) {
             ended(r);
             r.pass(While);
             r.rule.readerReady();
             r.rule.starterFailed(true, Program, QStringLiteral("it ended"));
         },
         told("it ended"), false},
        {"a reader that cannot be started", nothing,
         [](Ruled& r) { r.rule.cannotStart(Program, QStringLiteral("No such file or directory")); },
         told("No such file or directory"), true},
        {"one that could not be started before the read asked, none ready since", noLimits, nothing,
         told("it set no limits of its memory"), false},
        {"one that could not be started before the read asked, one ready since", noLimits,
         [](Ruled& r) { r.rule.readerReady(); }, std::nullopt, false},
        {"one reader ended before it was ready", nothing, endedBeforeReady, std::nullopt, false},
        {"two in a row", nothing,
         [&](Ruled& r) {
             endedBeforeReady(r);
             endedBeforeReady(r);
         },
         told("it ended before it was ready"), true},
        {"two, a starter ready between them", nothing,
         [&](Ruled& r) {
             endedBeforeReady(r);
             r.rule.starterReady();
             endedBeforeReady(r);
         },
         std::nullopt, false},
        {"two, a reader ready between them", nothing,
         [&](Ruled& r) {
             endedBeforeReady(r);
             r.rule.readerReady();
             endedBeforeReady(r);
         },
         std::nullopt, false},
        {"one before the reader program was set, one after", endedBeforeReady,
         [&](Ruled& r) {
             r.rule.programSet();
             endedBeforeReady(r);
         },
         std::nullopt, false},
        {"could not be started, then the reader program was set", nothing,
         [&](Ruled& r) {
             noLimits(r);
             r.rule.programSet();
         },
         std::nullopt, true},
        {"replaced, then the reader program was set", nothing,
         [&](Ruled& r) {
             ended(r);
             r.rule.programSet();
         },
         std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ruled r;
        c.before(r);
        const std::uint64_t asked = r.rule.failures();
        c.steps(r);
        EXPECT_EQ(r.rule.failures() != asked, c.failed);
        EXPECT_EQ(gaveUp(r.rule, asked), c.told);
    }
}

// What is told is told once, by the first read left without its reader, and again only once the reader
// program is set anew.
TEST(StartRuleTest, ItIsToldOnceUntilTheReaderProgramIsSetAnew) {
    Ruled r;
    const std::uint64_t asked = r.rule.failures();
    r.rule.cannotStart(Program, QStringLiteral("it ended before it was ready"));
    EXPECT_EQ(gaveUp(r.rule, asked), told("it ended before it was ready"));
    EXPECT_EQ(gaveUp(r.rule, asked), std::nullopt);
    r.rule.cannotStart(Program, QStringLiteral("it did not become ready"));
    EXPECT_EQ(gaveUp(r.rule, asked), std::nullopt);
    r.rule.programSet();
    const std::uint64_t again = r.rule.failures();
    r.rule.cannotStart(Program, QStringLiteral("it did not become ready"));
    EXPECT_EQ(gaveUp(r.rule, again), told("it did not become ready"));
}

// The reader program is started again only a while after a reader could not be started (at once once it is
// set anew), and a starter started in place of one that failed that fails too is replaced a moment after
// it: starters that fail side by side are replaced one a moment. A starter that fails first is replaced at
// once. When a start waits, the rule tells when it may be made.
TEST(StartRuleTest, StartsArePacedAfterStartersThatFailAndReadersThatCannotStart) {
    {
        SCOPED_TRACE("a reader that cannot be started");
        Ruled r;
        EXPECT_TRUE(r.rule.mayStartProgram());
        r.rule.cannotStart(Program, QStringLiteral("it did not become ready"));
        EXPECT_FALSE(r.rule.mayStartProgram());
        EXPECT_EQ(r.rule.nextStart(), r.start + StartRule::RetryAfter);
        // The while's clock is not the one starts are paced by.
        r.whileAt += StartRule::RetryAfter;
        EXPECT_FALSE(r.rule.mayStartProgram());
        r.pacedAt += StartRule::RetryAfter - milliseconds(1);
        EXPECT_FALSE(r.rule.mayStartProgram());
        r.pacedAt += milliseconds(1);
        EXPECT_TRUE(r.rule.mayStartProgram());
        r.rule.cannotStart(Program, QStringLiteral("it did not become ready"));
        r.rule.programSet();
        EXPECT_TRUE(r.rule.mayStartProgram());
        EXPECT_EQ(r.rule.nextStart(), std::nullopt);
    }
    {
        SCOPED_TRACE("starters that fail");
        Ruled r;
        r.rule.starterFailed(false, Program, QStringLiteral("it ended"));
        EXPECT_TRUE(r.rule.mayStartProgram()) << "the first that failed is replaced at once";
        EXPECT_TRUE(r.rule.startersFailing());
        r.rule.starterFailed(true, Program, QStringLiteral("it ended"));
        r.rule.starterFailed(true, Program, QStringLiteral("it ended"));
        for (const milliseconds at : {Moment, 2 * Moment}) {
            EXPECT_EQ(r.rule.nextStart(), r.start + at);
            r.pacedAt = at - milliseconds(1);
            EXPECT_FALSE(r.rule.mayStartProgram());
            r.pacedAt = at;
            EXPECT_TRUE(r.rule.mayStartProgram());
            r.rule.programStarted();
        }
        // A failure a while after the last start: a moment after it.
        r.pacedAt += 10 * Moment;
        r.rule.starterFailed(true, Program, QStringLiteral("it ended"));
        EXPECT_EQ(r.rule.nextStart(), r.start + 13 * Moment);
        // A reader ready: starts are no longer paced.
        r.rule.readerReady();
        EXPECT_FALSE(r.rule.startersFailing());
        r.pacedAt += Moment;
        r.rule.programStarted();
        EXPECT_TRUE(r.rule.mayStartProgram());
    }
}

} // namespace
