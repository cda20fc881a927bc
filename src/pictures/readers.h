#pragma once

// The pool of the program's readers and the thread that tends it.

#include "allowance.h"
#include "descriptor.h"
#include "processor_time.h"
#include "waiting.h"

#include <QString>
#include <QStringList>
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
// becomes the starters of the others (reading.h), which the tending thread asks for each; a reader program
// of a test's that says Ready is started anew each time.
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

    // Told to whom the program has told to tell, once, when a picture is left without its reader because
    // readers could not be started (the sentence says why).
    void tellFailures(std::function<void(const QString&)> tell);

    void startFrom(const QString& program, const QStringList& arguments, milliseconds still);

    // How long a reader waited on may take no processor time.
    milliseconds still();

    // Test seams (picture_file_seam.h): the clock a read's wait for a reader is bounded by, what the tending
    // thread calls at each of its rounds, the processor's threads (0: the system's), what a read tells as
    // it takes a reader (how long it waited for one) and as it lets go of one that answered its picture
    // (before it is killed).
    void setClock(std::function<Clock::time_point()> clock);
    void setTendingWatch(std::function<void(bool quiet)> watch);
    void setProcessorThreads(int threads);
    void setTakeWatch(std::function<void(pid_t reader, std::chrono::nanoseconds waited)> watch);
    void setAnsweredWatch(std::function<void(pid_t reader)> watch);
    void setChildrenListing(std::function<bool()> fails);

  private:
    Readers();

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
    // Whether the process is one the lists hold (idle, starting, a starter, read with, killed or retiring).
    bool holds(pid_t pid) const;

    // A reader started, not yet ready: by a starter (forked: the starter's process id), or a program started
    // anew, which says it is a starter or a reader (replacing: started while a starter that failed was
    // replaced, no reader ready since).
    struct Starting {
        std::unique_ptr<Reader> reader;
        Progress progress;
        QString program;
        pid_t starter = -1;
        bool replacing = false;
        bool forked() const { return starter > 0; }
    };

    // The tending thread: keeps as many readers ready as are wanted, and waits for every reader killed, in
    // rounds (the steps below, each called with mutex_ held), each round once something changed or a reader's
    // connection has something to tell.
    void tendReaders();
    // Waits for the readers killed that have ended.
    void reapKilled();
    // Gives back the shares of the readers retired that have ended, once they are waited for.
    void giveBackRetired();
    // Takes the readers started that said Ready, and the programs started that said they are starters; a
    // program started that ended first is a starter that failed (starterFailed()); a reader that ended first
    // (two in a row), said anything else, or stalled could not be started.
    void takeReady();
    // Kills the idle readers that no longer wait for a file.
    void killIdleThatSpoke();
    // Takes the readers the starters tell they started (what one told before it ended among them); a starter
    // that ended, told what it should not or stopped answering is killed, and replaced (starterFailed()).
    void heardStarters();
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
    // pictures than the spares were read or asked for at once lately; one at a time, not for a while after
    // one could not be, and not at once after one started in place of a starter that failed failed too.
    bool programWanted(bool more) const;
    // Starts the reader program, the lock let go meanwhile; stack is the starting child's.
    void startProgram(std::unique_lock<std::mutex>& lock, std::vector<char>& stack);
    // Waits for the children of the tending thread that no list holds, once a starter that was asked for
    // readers failed: a reader it started before it could tell of it, which the program would otherwise never
    // wait for. One that has ended is waited for at once; one that still lives after a while (its starter
    // stopped before it told of it) is killed, then waited for. A reader a starter tells of later, that was
    // so ended, is passed over. With all, as the program ends: each is killed and waited for at once. A
    // listing of the children the system failed is made again at the next round.
    void reapUnclaimed(bool all = false);
    // Kills the readers beyond the spares that no picture wanted for KeptIdle.
    void killUnusedSpares();
    // Sleeps, the lock let go, until something changes, a connection has something to tell, or it is time to
    // look at the readers' processor time or the readers to reap again.
    void sleepUntilChanged(std::unique_lock<std::mutex>& lock);
    // As the program ends: kills every reader and starter and waits for them.
    void killAll();

    // The reader program started: the program's own, or the one a test set.
    QString programPath() const;

    // A starter failed for the reason given, or the program started to become one ended before it was
    // ready: another is started in its place (a while after the last, where that replaced one that failed
    // too). Starters started in place of those that failed, that fail too before they told of any reader
    // they started (replacing), are replaced in their turn for as long as a reader may go without processor
    // time since the first of them failed, or since a picture last wanted a reader while none did
    // (failingSince_): then they are no way to start a reader (failed()).
    void starterFailed(bool replacing, const QString& program, const char* why);
    // A reader that cannot be started, for the reason given: the reads that wait give up, and it is tried
    // again when a read wants one after a while. Told by the first read it leaves without a reader
    // (tellUnshown()).
    void failed(const QString& program, const QString& why);
    // A read gives up without a reader: why readers could not be started, where they could not, told once,
    // on standard error and to whom the program has told to tell.
    void tellUnshown();

    void stop();

    std::mutex mutex_;
    std::condition_variable changed_;
    const Descriptor wake_; // written to wake the tending thread
    std::vector<std::unique_ptr<Reader>> idle_;
    std::vector<Starting> starting_;
    // A process of the program's reader that starts the others (reading.h), and the program's ends of the
    // connections of the readers it was asked for and has not yet told of, in order.
    // A starter asked that takes no processor time for a while (stopped, or blocked) is killed as a reader
    // starting is, so that a read never waits on it without end. A starter that fails so, ends or answers
    // what it should not is replaced by another, and the readers it was asked for are asked of the others.
    // That is no reader that cannot be started, unless starters started in place of those that failed have
    // failed so, none of them telling of a reader it started, for as long as a reader may go without
    // processor time since the first of them failed (starterFailed()).
    struct Starter {
        std::unique_ptr<Reader> process;
        std::deque<Descriptor> asked;
        std::optional<Progress> answering; // since it was last asked with none asked, or last answered
        bool replacing = false;            // started in place of one that failed
        bool gaveReaders = false;          // it told of a reader it started
    };
    std::vector<Starter> starters_;
    std::vector<pid_t> killed_; // not yet waited for
    std::vector<pid_t> taken_;  // read with
    // Children of the tending thread no list holds (reapUnclaimed()), with when each was first seen; those it
    // ended, which a starter may still tell of; whether to look for them.
    std::vector<std::pair<pid_t, Clock::time_point>> unclaimed_;
    std::vector<pid_t> endedUnclaimed_;
    bool lookForUnclaimed_ = false;
    // Readers killed, whose shares are given back once they are waited for: those that answered their
    // picture, and those let go that did not end at once.
    struct Retiring {
        pid_t pid;
        Descriptor process; // tells when it ended
        std::int64_t bytes;
    };
    std::vector<Retiring> retiring_;
    std::size_t wanted_ = 0, reading_ = 0;
    std::size_t lately_ = 0;                    // the most reading and waiting, or expected, at once lately
    Clock::time_point wantedAt_ = Clock::now(); // when a reader was last read with or waited for
    bool tending_ = false, stopping_ = false, startFailed_ = false, warned_ = false;
    bool replacing_ = false; // a starter failed since a reader was last ready
    QString replacedWhy_;    // why the last of those failed, as it is told
    // When the first of the starters failed that those started now replace (or a picture wanted a reader
    // while none did, since), replacing_ telling whether one did; when the next may be started.
    Clock::time_point failingSince_{}, restartAt_{};
    std::uint64_t failures_ = 0;
    // Why readers could not be started, the last time they could not, to be told (once) by a read left
    // without a reader; whether they could not since a reader was last ready.
    QString failedWhy_;
    bool failing_ = false;
    int endedBeforeReady_ = 0; // readers in a row that ended before they were ready
    Clock::time_point failedAt_;
    QString program_;
    QStringList arguments_;
    milliseconds still_ = PictureFile::StillWithin;
    std::function<void(const QString&)> tell_;
    std::uint64_t generation_ = 0;
    std::function<Clock::time_point()> clock_ = [] { return Clock::now(); };
    std::function<void(bool quiet)> tendingWatch_;
    std::function<void(pid_t reader, std::chrono::nanoseconds waited)> takeWatch_;
    std::function<void(pid_t reader)> answeredWatch_;
    std::function<bool()> childrenListingFails_;
};

} // namespace PictureReaders
