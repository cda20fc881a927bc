#pragma once

// The pool of the program's readers and the thread that tends it.

#include "allowance.h"
#include "descriptor.h"
#include "processor_time.h"
#include "start_rule.h"
#include "unclaimed.h"
#include "waiting.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace PictureReaders {

// One reader process and the program's end of its connection.
struct Reader {
    pid_t pid = -1;
    int channel = -1;
    std::uint64_t generation = 0;
    // The address space and the private writable memory it held once ready (its hard limits then, less the
    // allowance and Room).
    std::int64_t base = 0, dataBase = 0;
    Clock::time_point idleSince = Clock::now();
    ~Reader() {
        if (channel >= 0) ::close(channel);
    }
};

// Lowers the reader's hard (and soft) limits of address space and of private writable memory to its bases and
// bytes, before it is handed a file: from then on the system holds it to what it is granted, whatever it
// unmaps, and no decode it runs can raise that. False when a limit cannot be set (the reader ended).
bool limitTo(const Reader& reader, std::int64_t bytes);

// The program's readers: started on a thread of their own that lives as long as the program (a reader dies
// when the thread that started it ends), each for one picture, those for the next pictures started before
// they are needed, and waited for as soon as they end. The program's own reader, started as many times as
// there are starters (two, or as many as the processor's threads while pages are read: eight at most),
// becomes the starters of the others (reading.h), which the tending thread asks for each. A reader program
// that says Ready instead (a test's) is a reader itself: while there is no starter, one is started for each
// reader wanted, one at a time.
//
// Two clocks: the readers' clock (whileNow(), which a test may hold still or move on) measures the whiles
// past which something is given up for good: the rule of starts' while (start_rule.h), a read's wait for a
// reader once nothing is read or started, and the life of a child no list holds. Everything else reads the
// steady clock as time passes: how long readers started ahead are kept, how long a read waits for a reader it
// let go to end, the pace of starts, and the watch of a process's work (processor_time.h).
class Readers {
  public:
    // They live to the process's end, so that their thread, told to stop as the program ends, and a read that
    // ends late still find them.
    static Readers& ofProgram() {
        static Readers* const readers = new Readers;
        return *readers;
    }

    // Starts the spares now.
    void prepare();

    // So many pictures are about to be read (a page of thumbnails): readers for them are started now, and
    // as many are kept ready while such pages are read.
    void expect(std::size_t pictures);

    // A reader for a picture, which has seen no file. None when none can be started, the read was told to
    // stop first, or no reader became ready while none was reading or starting for the time a reader may go
    // without processor time: while the most readers read, the wait lasts while they work, each bounded by
    // its own watch.
    std::unique_ptr<Reader> take(const Waiting& waiting);

    // A reader done with its picture, whatever came of it (it reads no other): killed and waited for (a
    // second at most, the read calling back meanwhile), so that what it held is given back before its share.
    // One that has not ended by then is waited for by the tending thread, which then gives back the share it
    // was granted (taken from share).
    void letGo(std::unique_ptr<Reader> reader, Allowance::Share& share, const Waiting& waiting);

    // A reader that answered its picture: killed, and the share of the allowance it was granted (taken from
    // share) given back by the tending thread once it has ended and was waited for, while the read goes on
    // with the picture.
    void retire(std::unique_ptr<Reader> reader, Allowance::Share& share);

    // A reader taken for a read said, instead of taking the file it was handed, that it could not start its
    // thread after all (it says it is ready before it starts it): readers cannot be started, told by the read
    // it leaves without its reader, unless the read was told to stop.
    void cannotStartTaken(const Reader& reader, const Waiting& waiting);

    // Told to whom the program has told to tell, once, when a picture is left without its reader because
    // readers could not be started (the sentence says why).
    void tellFailures(std::function<void(const QString&)> tell);

    void startFrom(const QString& program, const QStringList& arguments, milliseconds still);

    // How long a reader waited on may take no processor time.
    milliseconds still();

    // What the tests' seams set (picture_file_seam.h); the program sets none. The readers' clock (none: the
    // steady clock); what the tending thread calls at each of its rounds, and each time it starts the reader
    // program (before it does, the lock let go); the processor's threads (0: the system's); what a read tells
    // as it takes a reader (how long it waited for one) and as it lets go of one that answered its picture
    // (before it is killed); whether a listing of the tending thread's children fails; the error a look at
    // how a reader ended fails with.
    struct Seams {
        std::function<Clock::time_point()> clock;
        std::function<void(bool quiet)> tendingWatch;
        std::function<void()> startWatch;
        int processorThreads = 0;
        std::function<void(pid_t reader, std::chrono::nanoseconds waited)> takeWatch;
        std::function<void(pid_t reader)> answeredWatch;
        std::function<bool()> childrenListingFails;
        std::function<int(const char* call)> endLooks;
    };
    // Changes the seams, as change does.
    void changeSeams(const std::function<void(Seams&)>& change);
    // The error the test's seam fails the call named with (Seams::endLooks), or 0: the call is made.
    int endLookFails(const char* call);

  private:
    Readers();

    // The readers' clock: the whiles (above).
    Clock::time_point whileNow() const { return seams_.clock ? seams_.clock() : Clock::now(); }

    // The thread that starts, replaces and ends readers, started once; called with mutex_ held.
    void startTending();

    // Tells the threads that wait, and the tending thread, that something changed; called with mutex_ held.
    void changed();

    // Whether an idle reader still waits for a file: its connection has nothing to tell. One that ended (its
    // connection ends) or speaks out of turn is passed over when readers are taken, and killed by the tending
    // thread.
    static bool waitsForAFile(const Reader& reader);

    // Kills a reader; the tending thread waits for it (killed_).
    void killReader(Reader& reader);
    // Kills every reader ready, every start and every starter (their children no list holds are looked for,
    // where a starter was asked for readers): the reader program is set anew, or the program ends.
    void killEveryReader();
    // Whether the process is one the lists hold (idle, starting, a starter, read with, killed or retiring).
    bool holds(pid_t pid) const;
    // What the looks for children no list holds are lent (unclaimed.h).
    Unclaimed::Looks looks() const;

    // Kills the reader a read is done with (no list holds it: it is read with); its process's descriptor,
    // which tells when it ended.
    static Descriptor ended(std::unique_ptr<Reader> reader, pid_t& pid);
    // A reader read with is done: its share is given back once it was waited for (gone: it was, by the read;
    // otherwise by the tending thread). Called with mutex_ held.
    void done(pid_t pid, Descriptor process, Allowance::Share& share, bool gone);

    // How long a reader or a starter may go without processor time as it starts or is asked (it waits for the
    // disk too, as its libraries load): never less than StillWithin, whatever a test sets. The while of the
    // rule of starts (start_rule.h), of a read's wait once nothing starts, and of a child no list holds.
    milliseconds startingStill() const { return std::max(still_, PictureFile::StillWithin); }
    // The processor's threads, two at least, eight at most: as many readers read at once, and as many
    // starters start them while pages are read.
    std::size_t mostReaders() const;

    // take()'s steps, with mutex_ held. Waits until a reader waits for a file while fewer than the most
    // read, the program stops, the read is told to stop, readers could not be started (failures changed), or
    // the wait ran its while with nothing read or started.
    void waitForAReader(std::unique_lock<std::mutex>& lock, const Waiting& waiting, std::uint64_t failures);
    // Whether a reader is read with or starting, a starter was asked for one, or the reader program is being
    // started: then a read's wait for a reader is bounded by their own watches, not by its while.
    bool working() const;
    // The last started of the idle readers that still waits for a file (the last started is the first
    // taken), or idle_.rend().
    std::vector<std::unique_ptr<Reader>>::reverse_iterator lastWaiting();

    // A reader started, not yet ready: by a starter (forked: the starter's process id), or a program started
    // anew, which says it is a starter or a reader (replacement: started in place of a starter that failed,
    // no reader ready since).
    struct Starting {
        std::unique_ptr<Reader> reader;
        Progress progress;
        QString program;
        pid_t starter = -1;
        bool replacement = false;
        bool forked() const { return starter > 0; }
    };

    // A process of the program's reader that starts the others (reading.h), and the program's ends of the
    // connections of the readers it was asked for and has not yet told of, in order.
    // A starter asked that takes no processor time for a while (stopped, or blocked) is killed as a reader
    // starting is, so that a read never waits on it without end. A starter that fails so, ends or answers
    // what it should not is replaced by another, and the readers it was asked for are asked of the others
    // (start_rule.h tells when that is no way to start a reader).
    struct Starter {
        std::unique_ptr<Reader> process;
        std::deque<Descriptor> asked;
        std::optional<Progress> answering; // since it was last asked with none asked, or last answered
        bool replacement = false;          // started in place of one that failed
        bool gaveReaders = false;          // it told of a reader it started
    };

    // The tending thread: keeps as many readers ready as are wanted, and waits for every reader killed, in
    // rounds (the steps below, each called with mutex_ held), each round once something changed or a reader's
    // connection has something to tell.
    void tendReaders();
    // Calls the test's watch of the rounds (Seams::tendingWatch), the lock let go meanwhile.
    void callTendingWatch(std::unique_lock<std::mutex>& lock);
    // Waits for the readers killed that have ended.
    void reapKilled();
    // Gives back the shares of the readers retired that have ended, once they are waited for.
    void giveBackRetired();
    // Takes the readers started that said Ready, and the programs started that said they are starters
    // (settle()); a start that ended first, said anything else, or stalled is let go (notStarted()).
    void takeReady();
    // What a start said first, where it said what a start says (a starter forks readers, which say no more
    // than Ready or Unconfined); none when it ended (why: "it ended before it was ready") or said anything
    // else (why: "it answered what it should not").
    std::optional<Message> firstWord(Starting& start, const char*& why);
    // A start that said it is a reader, a starter, or could not confine itself.
    void settle(Starting& start, const Message& said);
    // A start that ended, said what it should not, or stalled (stalled) before it was ready, for why: the
    // program started to become a starter is a starter that failed; a reader a starter started that ended or
    // answered out of turn before it was ready ends as one may (another is asked for), and one that stalled
    // means readers cannot be started.
    void notStarted(Starting& start, const char* why, bool stalled);
    // Kills the idle readers that no longer wait for a file; one that said it could not start its thread
    // after all means readers cannot be started.
    void killIdleThatSpoke();
    // Takes the readers the starters tell they started (what one told before it ended among them); a starter
    // that ended, told what it should not or stopped answering is killed, and replaced (starterFailed()).
    void heardStarters();
    // What the starter told since it was last looked at, each reader it started taken (tookStarted()); why
    // it failed, or none.
    const char* heardStarter(Starter& starter);
    // Reads what the starter told of a reader it started, and takes the reader; false when it told anything
    // else, or told of none while none was asked.
    bool tookStarted(Starter& starter);
    // Notes how many readers are wanted at once lately: as many as read and wait now, for KeptIdle.
    void noteWanted();
    // Whether fewer readers are ready, starting and asked of a starter than are wanted, and the spares
    // (MostReady at most): while pictures are read, as many as reads wait for one; once none is read, as many
    // as were reading and waiting at once, or expected at once (a page), lately.
    bool moreWanted() const;
    // Asks the starter asked least for a reader; false when it could not be asked (it is looked at again in
    // the next round).
    bool askStarter();
    // Whether the reader program is to be started anew: while there is no starter and a reader is wanted, or
    // while there are fewer starters than two, or than the processor's threads (mostReaders()) once more
    // pictures than the spares were read or asked for at once lately; one at a time, and when the rule of
    // starts allows it (start_rule.h).
    bool programWanted(bool more) const;
    // Starts the reader program, the lock let go meanwhile (the start is under way: programStarting_); stack
    // is the starting child's.
    void startProgram(std::unique_lock<std::mutex>& lock, std::vector<char>& stack);
    // Kills the readers beyond the spares that no picture wanted for KeptIdle.
    void killUnusedSpares();
    // Sleeps, the lock let go, until something changes, a connection has something to tell, it is time to
    // look at the readers' processor time or the readers to reap again, or the reader program may be started
    // again.
    void sleepUntilChanged(std::unique_lock<std::mutex>& lock);
    // As the program ends: kills every reader, starter and child no list holds, and waits for them.
    void killAll();

    // The reader program started: the program's own, or the one a test set.
    QString programPath() const;

    // A starter failed for the reason given, or the program started to become one ended or stalled before it
    // was ready (start_rule.h): another is started in its place.
    void starterFailed(bool replacement, const QString& program, const char* why);
    // A reader that cannot be started, for the reason given: the reads that wait give up, and it is tried
    // again when a read wants one after a while (start_rule.h).
    void cannotStart(const QString& program, const QString& why);
    // A read gives up without a reader, having asked for one when the rule's failures were failures: why
    // readers could not be started, where the rule tells it, once, on standard error and to whom the program
    // has told to tell.
    void tellUnshown(std::uint64_t failures);

    void stop();

    std::mutex mutex_;
    std::condition_variable changed_;
    const Descriptor wake_; // written to wake the tending thread
    std::vector<std::unique_ptr<Reader>> idle_;
    std::vector<Starting> starting_;
    std::vector<Starter> starters_;
    std::vector<pid_t> killed_; // not yet waited for
    std::vector<pid_t> taken_;  // read with
    Unclaimed unclaimed_;
    // Readers killed, whose shares are given back once they are waited for: those that answered their
    // picture, and those let go that did not end at once.
    struct Retiring {
        pid_t pid;
        Descriptor process; // tells when it ended
        std::int64_t bytes;
    };
    std::vector<Retiring> retiring_;
    std::size_t wanted_ = 0;                    // reads that wait for a reader
    std::size_t lately_ = 0;                    // the most reading and waiting, or expected, at once lately
    Clock::time_point wantedAt_ = Clock::now(); // when a reader was last read with or waited for
    bool tending_ = false, stopping_ = false;
    bool programStarting_ = false; // the reader program is being started, the lock let go
    StartRule rule_;
    QString program_;
    QStringList arguments_;
    milliseconds still_ = PictureFile::StillWithin;
    std::uint64_t generation_ = 0; // each time the reader program is set
    std::function<void(const QString&)> tell_;
    Seams seams_;
};

} // namespace PictureReaders
