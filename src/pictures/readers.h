#pragma once

// The pool of the program's readers and the thread that tends it.

#include "descriptor.h"
#include "processor_time.h"
#include "waiting.h"

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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
// bytes, before it is handed a file: from then on the system holds it to what it is granted, whatever it unmaps,
// and no decode it runs can raise that. False when a limit cannot be set (the reader ended).
bool limitTo(const Reader& reader, std::int64_t bytes);

// The program's readers: started on a thread of their own that lives as long as the program (a reader dies
// when the thread that started it ends), each for one picture, those for the next pictures started before they
// are needed, and waited for as soon as they end. The program's own reader, started twice, becomes the
// starters of the others (reading.h), which the tending thread asks for each; a reader program of a test's that
// says Ready is started anew each time.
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

    // A reader for a picture, which has seen no file. None when none can be started, the read was told to stop
    // first, or no reader became ready while none was reading or starting for the time a reader may go
    // without processor time: while the most readers read, the wait lasts while they work, each bounded by
    // its own watch.
    std::unique_ptr<Reader> take(const Waiting& waiting);

    // A reader done with its picture, whatever came of it (it reads no other): killed and waited for (a second
    // at most, the read calling back meanwhile), so that what it held is given back before its share.
    void letGo(std::unique_ptr<Reader> reader, const Waiting& waiting);

    // A reader that answered its picture: killed, and its share of the allowance (bytes) given back by the
    // tending thread once it has ended and was waited for, while the read goes on with the picture.
    void retire(std::unique_ptr<Reader> reader, std::int64_t bytes);

    // Told to whom the program has told to tell, when a reader cannot be started.
    void tellFailures(std::function<void(const QString&)> tell);

    void startFrom(const QString& program, const QStringList& arguments, milliseconds still);

    // How long a reader waited on may take no processor time.
    milliseconds still();

  private:
    Readers();

    // The thread that starts, replaces and ends readers, started once; called with mutex_ held.
    void startTending();

    // Tells the threads that wait, and the tending thread, that something changed; called with mutex_ held.
    void changed();

    // An idle reader says nothing: one whose connection has something (it ended) is passed over when readers
    // are taken, and ended by the tending thread.
    static bool silent(const Reader& reader);

    // Kills a reader; the tending thread waits for it.
    void end(Reader& reader);

    // A reader started, not yet ready: by the starter (forked), or a program started anew, which says it is
    // the starter or a reader.
    struct Starting {
        std::unique_ptr<Reader> reader;
        Progress progress;
        QString program;
        bool forked = false;
    };

    // The tending thread: starts readers while fewer wait than are wanted, takes those that become ready, ends
    // those that end or stall as they start and those idle that end or speak, and waits for every reader
    // ended. It sleeps until something changes or a reader's connection has something to tell.
    void tendReaders();
    // The reader program started: the program's own, or the one a test set.
    QString programPath() const;
    // Takes the readers the starters tell they started; a starter that ended, or told what it should not, is
    // ended. Called with mutex_ held.
    void heardStarters();
    // Takes the readers started that said Ready; one that ended first, said anything else, or stalled could
    // not be started. Called with mutex_ held.
    void takeReady();

    // A reader that cannot be started, for the reason given: told once, on standard error and to whom the
    // program has told to tell, and tried again when a read wants one after a while.
    void warn(const QString& program, const QString& why);

    void stop();

    std::mutex mutex_;
    std::condition_variable changed_;
    const Descriptor wake_; // written to wake the tending thread
    std::vector<std::unique_ptr<Reader>> idle_;
    std::vector<Starting> starting_;
    // A process of the program's reader that starts the others (reading.h), and the program's ends of the
    // connections of the readers it was asked for and has not yet told of, in order.
    struct Starter {
        std::unique_ptr<Reader> process;
        std::deque<Descriptor> asked;
    };
    std::vector<Starter> starters_;
    std::vector<pid_t> ended_; // killed, not yet waited for
    // Readers that answered their picture, killed, whose shares are given back once they are waited for.
    struct Retiring {
        pid_t pid;
        Descriptor process; // tells when it ended
        std::int64_t bytes;
    };
    std::vector<Retiring> retiring_;
    std::size_t wanted_ = 0, reading_ = 0;
    std::size_t lately_ = 0;                    // the most reading and waiting at once lately
    Clock::time_point wantedAt_ = Clock::now(); // when a reader was last read with or waited for
    bool tending_ = false, stopping_ = false, startFailed_ = false, warned_ = false;
    std::uint64_t failures_ = 0;
    int endedBeforeReady_ = 0; // readers in a row that ended before they were ready
    Clock::time_point failedAt_;
    QString program_;
    QStringList arguments_;
    milliseconds still_ = PictureFile::StillWithin;
    std::function<void(const QString&)> tell_;
    std::uint64_t generation_ = 0;
};

} // namespace PictureReaders
