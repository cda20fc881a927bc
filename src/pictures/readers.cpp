#include "readers.h"

#include "allowance.h"
#include "reader_answers.h"
#include "reader_start.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace PictureReaders {

namespace {

// Readers started before they are needed beyond those read with lately; the most reading at once, and the
// starters of readers (reading.h), each forking one reader at a time, side by side: as many as the
// processor's threads (two at least, eight at most).
constexpr std::size_t Spares = 2;
// The most readers ready, starting or asked of a starter at once: a page of thumbnails at its largest, and
// the spares.
constexpr std::size_t MostReady = 32;
// How long the readers started ahead are as many as pictures lately wanted (then Spares), and a reader beyond
// those is kept when no picture wants it.
constexpr std::chrono::seconds KeptIdle{30};
// How long a read waits for a reader it let go to end.
constexpr milliseconds LetGoWithin{1000};

// Why a reader that said it could not confine itself (Unconfined) cannot be started, for the step that
// failed.
const char* unconfinedBecause(std::uint32_t step) {
    switch (step) {
    case NotAlone:
        return "it had more threads than one as it was to confine itself";
    case ThreadsUnknown:
        return "it could not read how many threads it had";
    case NoLook:
        return "it could not look at its own descriptors";
    case NoEmptyRoot:
        return "it could not enter an empty root of its own";
    case RightsKept:
        return "it could not give up its rights";
    case NoFilter:
        return "it could not load its filter of system calls";
    case NoLimits:
        return "it could not fix its limits";
    case SharedWakeUps:
        return "it could not make its own eventfds";
    case NoThread:
        return "it could not start its thread";
    default:
        return "it holds too many descriptors to be handed a picture";
    }
}

// The memory a reader held once ready that resource limits (its address space, or its private writable
// memory), told by the hard limit it set itself then (readyLimit()), before it was handed any file; 0 when it
// cannot be told.
std::int64_t baseOf(pid_t pid, decltype(RLIMIT_AS) resource = RLIMIT_AS) {
    rlimit held{};
    if (::prlimit(pid, resource, nullptr, &held) != 0 || held.rlim_max == RLIM_INFINITY) return 0;
    return std::max<std::int64_t>(0, baseUnder(std::int64_t(held.rlim_max), PictureFile::MaxDecodeBytes));
}

} // namespace

bool limitTo(const Reader& reader, std::int64_t bytes) {
    const rlimit as{rlim_t(reader.base + bytes), rlim_t(reader.base + bytes)};
    const rlimit data{rlim_t(reader.dataBase + bytes), rlim_t(reader.dataBase + bytes)};
    return ::prlimit(reader.pid, RLIMIT_AS, &as, nullptr) == 0 &&
           ::prlimit(reader.pid, RLIMIT_DATA, &data, nullptr) == 0;
}

void Readers::prepare() {
    std::lock_guard lock(mutex_);
    startTending();
}

void Readers::expect(std::size_t pictures) {
    std::lock_guard lock(mutex_);
    startTending();
    wantedAt_ = Clock::now();
    if (pictures <= lately_) return;
    lately_ = std::min(pictures, MostReady);
    changed();
}

std::unique_ptr<Reader> Readers::take(const Waiting& waiting) {
    const Clock::time_point asked = Clock::now();
    std::unique_lock lock(mutex_);
    startTending();
    if (wanted_ == 0 && taken_.empty()) rule_.pictureWanted();
    ++wanted_;
    changed();
    const std::uint64_t failures = rule_.failures();
    waitForAReader(lock, waiting, failures);
    --wanted_;
    const auto found = lastWaiting();
    if (found == idle_.rend() || taken_.size() >= mostReaders() || stopping_ || waiting.stopped()) {
        // The picture is left without its reader: told, where the rule tells why.
        if (!stopping_ && !waiting.stopped()) tellUnshown(failures);
        return nullptr;
    }
    std::unique_ptr<Reader> reader = std::move(*found);
    idle_.erase(std::next(found).base());
    taken_.push_back(reader->pid);
    changed();
    if (const std::function<void(pid_t, std::chrono::nanoseconds)> watch = seams_.takeWatch) {
        lock.unlock();
        watch(reader->pid, Clock::now() - asked);
    }
    return reader;
}

void Readers::waitForAReader(std::unique_lock<std::mutex>& lock, const Waiting& waiting,
                             std::uint64_t failures) {
    // While readers read or start, each is watched by its own wait; once none does, the wait lasts no longer
    // than a reader may go without processor time.
    Clock::time_point worked = whileNow();
    const auto idleTooLong = [&] {
        if (working()) worked = whileNow();
        return whileNow() - worked > startingStill();
    };
    waitUntil(
        changed_, lock,
        [&] {
            return (taken_.size() < mostReaders() && lastWaiting() != idle_.rend()) || stopping_ ||
                   rule_.failures() != failures || idleTooLong();
        },
        waiting);
}

bool Readers::working() const {
    return !taken_.empty() || !starting_.empty() || programStarting_ ||
           std::any_of(starters_.begin(), starters_.end(), [](const Starter& s) { return !s.asked.empty(); });
}

std::size_t Readers::mostReaders() const {
    const int threads = seams_.processorThreads;
    return std::size_t(std::clamp(threads > 0 ? threads : QThread::idealThreadCount(), 2, 8));
}

std::vector<std::unique_ptr<Reader>>::reverse_iterator Readers::lastWaiting() {
    // A reader that ended while it waited (the system may end one) takes no picture: it is passed over, and
    // the tending thread kills it.
    return std::find_if(idle_.rbegin(), idle_.rend(),
                        [](const auto& reader) { return waitsForAFile(*reader); });
}

Descriptor Readers::ended(std::unique_ptr<Reader> reader, pid_t& pid) {
    pid = std::exchange(reader->pid, -1);
    Descriptor process = processDescriptor(pid);
    ::kill(pid, SIGKILL);
    return process;
}

void Readers::done(pid_t pid, Descriptor process, Allowance::Share& share, bool gone) {
    std::erase(taken_, pid);
    if (!gone) retiring_.push_back({pid, std::move(process), share.handOver()});
    changed();
}

void Readers::letGo(std::unique_ptr<Reader> reader, Allowance::Share& share, const Waiting& waiting) {
    pid_t pid = -1;
    Descriptor process = ended(std::move(reader), pid);
    // A process killed ends at once, unless it waits inside the system (a file that does not answer): then
    // the tending thread waits for it. Meanwhile the read calls back, as in its other waits.
    const Clock::time_point until = Clock::now() + LetGoWithin;
    Aside::wait(
        [&](milliseconds most) {
            const milliseconds left = std::chrono::ceil<milliseconds>(until - Clock::now());
            if (left <= milliseconds(0)) return true;
            const bool over = endedWithin(process.get(), std::min(most, left));
            return process.get() < 0 ? reaped(pid) : over;
        },
        waiting.callback, Poll);
    const bool gone = reaped(pid);
    std::lock_guard lock(mutex_);
    // Its share is given back once it was waited for: by the read, or by the tending thread.
    done(pid, std::move(process), share, gone);
}

void Readers::retire(std::unique_ptr<Reader> reader, Allowance::Share& share) {
    std::function<void(pid_t)> watch;
    {
        std::lock_guard lock(mutex_);
        watch = seams_.answeredWatch;
    }
    if (watch) watch(reader->pid);
    pid_t pid = -1;
    Descriptor process = ended(std::move(reader), pid);
    std::lock_guard lock(mutex_);
    done(pid, std::move(process), share, false);
}

void Readers::cannotStartTaken(const Reader& reader, const Waiting& waiting) {
    std::lock_guard lock(mutex_);
    // Of a reader program set before: it tells nothing of the one now.
    if (reader.generation != generation_) return;
    const std::uint64_t failures = rule_.failures();
    cannotStart(programPath(), QString::fromLatin1(unconfinedBecause(NoThread)));
    if (!stopping_ && !waiting.stopped()) tellUnshown(failures);
}

void Readers::tellFailures(std::function<void(const QString&)> tell) {
    std::lock_guard lock(mutex_);
    tell_ = std::move(tell);
}

void Readers::startFrom(const QString& program, const QStringList& arguments, milliseconds still) {
    std::lock_guard lock(mutex_);
    rule_.programSet(); // another reader is told of in its turn
    program_ = program;
    still_ = still;
    rule_.setWhile(startingStill());
    arguments_ = arguments;
    ++generation_;
    // Nothing of the program set before goes on: its readers, its starters and what is starting of it (a
    // start made meanwhile, the lock let go, is ended as it speaks).
    killEveryReader();
    changed();
}

milliseconds Readers::still() {
    std::lock_guard lock(mutex_);
    return still_;
}

void Readers::changeSeams(const std::function<void(Seams&)>& change) {
    std::lock_guard lock(mutex_);
    change(seams_);
    changed();
}

int Readers::endLookFails(const char* call) {
    std::function<int(const char*)> fails;
    {
        std::lock_guard lock(mutex_);
        fails = seams_.endLooks;
    }
    return fails ? fails(call) : 0;
}

Readers::Readers() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Called with mutex_ held, as every step of the rule is.
    rule_.setClocks([this] { return whileNow(); });
    rule_.setWhile(startingStill());
}

void Readers::startTending() {
    if (tending_) return;
    tending_ = true;
    Aside::start([this] { tendReaders(); }, [this] { stop(); });
}

void Readers::changed() {
    changed_.notify_all();
    const std::uint64_t one = 1;
    if (wake_.get() >= 0) (void)!::write(wake_.get(), &one, sizeof one);
}

bool Readers::waitsForAFile(const Reader& reader) {
    pollfd p{reader.channel, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

void Readers::killReader(Reader& reader) {
    if (reader.pid > 0) {
        ::kill(reader.pid, SIGKILL);
        killed_.push_back(reader.pid);
        reader.pid = -1;
    }
}

void Readers::killEveryReader() {
    for (const std::unique_ptr<Reader>& reader : idle_)
        killReader(*reader);
    idle_.clear();
    for (Starting& start : starting_)
        killReader(*start.reader);
    starting_.clear();
    for (Starter& starter : starters_) {
        // A reader it started before it could tell of it is the program's child all the same.
        if (!starter.asked.empty()) unclaimed_.lookFor();
        killReader(*starter.process);
    }
    starters_.clear();
}

bool Readers::holds(pid_t pid) const {
    const auto in = [pid](const auto& list, auto pidOf) {
        return std::any_of(list.begin(), list.end(), [&](const auto& e) { return pidOf(e) == pid; });
    };
    return in(idle_, [](const auto& r) { return r->pid; }) ||
           in(starting_, [](const Starting& s) { return s.reader->pid; }) ||
           in(starters_, [](const Starter& s) { return s.process->pid; }) ||
           in(retiring_, [](const Retiring& r) { return r.pid; }) ||
           std::find(killed_.begin(), killed_.end(), pid) != killed_.end() ||
           std::find(taken_.begin(), taken_.end(), pid) != taken_.end();
}

Unclaimed::Looks Readers::looks() const {
    return {[this](pid_t pid) { return holds(pid); }, [this] { return whileNow(); }, startingStill(),
            seams_.childrenListingFails, seams_.endLooks};
}

void Readers::tendReaders() {
    std::unique_lock lock(mutex_);
    std::vector<char> stack(64 * 1024);
    while (!stopping_) {
        callTendingWatch(lock);
        reapKilled();
        giveBackRetired();
        takeReady();
        killIdleThatSpoke();
        heardStarters();
        unclaimed_.tend(looks(), killed_);
        noteWanted();
        const bool more = moreWanted();
        // As many asked of the starters as are wanted, side by side.
        while (!starters_.empty() && moreWanted() && askStarter()) {
        }
        if (programWanted(more)) {
            startProgram(lock, stack);
            continue;
        }
        killUnusedSpares();
        sleepUntilChanged(lock);
    }
    killAll();
}

void Readers::callTendingWatch(std::unique_lock<std::mutex>& lock) {
    if (!seams_.tendingWatch) return;
    const std::function<void(bool)> watch = seams_.tendingWatch;
    const bool quiet =
        idle_.empty() && starting_.empty() && taken_.empty() &&
        std::all_of(starters_.begin(), starters_.end(), [](const Starter& s) { return s.asked.empty(); });
    lock.unlock();
    watch(quiet);
    lock.lock();
}

void Readers::reapKilled() {
    killed_.erase(std::remove_if(killed_.begin(), killed_.end(), reaped), killed_.end());
}

void Readers::giveBackRetired() {
    for (auto it = retiring_.begin(); it != retiring_.end();) {
        if (!reaped(it->pid)) {
            ++it;
            continue;
        }
        Allowance::ofProgram().giveBack(it->bytes, it->pid);
        it = retiring_.erase(it);
    }
}

void Readers::killIdleThatSpoke() {
    for (auto it = idle_.begin(); it != idle_.end();) {
        if (waitsForAFile(**it)) {
            ++it;
            continue;
        }
        // One that could not start its thread after all says so as it ends.
        if (saidThreadNotStarted((*it)->channel))
            cannotStart(programPath(), QString::fromLatin1(unconfinedBecause(NoThread)));
        killReader(**it);
        it = idle_.erase(it);
    }
}

void Readers::noteWanted() {
    if (taken_.size() + wanted_ > 0) {
        lately_ = std::max(lately_, taken_.size() + wanted_);
        wantedAt_ = Clock::now();
    } else if (Clock::now() - wantedAt_ > KeptIdle) {
        lately_ = 0;
    }
}

bool Readers::moreWanted() const {
    std::size_t asked = 0;
    for (const Starter& starter : starters_)
        asked += starter.asked.size();
    // While pictures are read, readers are started for the reads that wait; those for the next pages once
    // they are read, so that their start takes no processor time from the decodes.
    const std::size_t wanted = taken_.size() + wanted_ > 0 ? wanted_ : lately_;
    return idle_.size() + starting_.size() + asked < std::min(wanted + Spares, MostReady);
}

bool Readers::askStarter() {
    Starter& starter =
        *std::min_element(starters_.begin(), starters_.end(),
                          [](const auto& a, const auto& b) { return a.asked.size() < b.asked.size(); });
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) return false;
    Descriptor ours(ends[0]);
    const Descriptor theirs(ends[1]);
    if (!sendMessage(starter.process->channel, message(Kind::Start), theirs.get(),
                     MSG_NOSIGNAL | MSG_DONTWAIT))
        return false;
    if (starter.asked.empty()) starter.answering.emplace(starter.process->pid);
    starter.asked.push_back(std::move(ours));
    changed();
    return true;
}

bool Readers::programWanted(bool more) const {
    const bool starting =
        std::any_of(starting_.begin(), starting_.end(), [](const Starting& s) { return !s.forked(); });
    // Two starters while pictures come one or two at a time (a window's); as many as the processor's threads
    // once more were read or asked for at once lately (a page's).
    const std::size_t starters = lately_ > Spares ? mostReaders() : std::min(Spares, mostReaders());
    return !starting && rule_.mayStartProgram() &&
           ((more && starters_.empty()) || (!starters_.empty() && starters_.size() < starters));
}

void Readers::startProgram(std::unique_lock<std::mutex>& lock, std::vector<char>& stack) {
    const QString program = programPath();
    const QStringList arguments = arguments_;
    const std::uint64_t generation = generation_;
    const std::function<void()> watch = seams_.startWatch;
    // Under way, the start is in no list: it is work all the same, which a read that waits for a reader
    // waits for.
    programStarting_ = true;
    lock.unlock();
    if (watch) watch();
    Descriptor channel;
    const pid_t pid = startReader(program, arguments, stack, channel);
    const int error = errno;
    lock.lock();
    programStarting_ = false;
    if (pid < 0) {
        cannotStart(program, QString::fromLocal8Bit(std::strerror(error)));
    } else {
        rule_.programStarted();
        auto reader = std::make_unique<Reader>();
        reader->pid = pid;
        reader->channel = channel.release();
        reader->generation = generation;
        starting_.push_back({std::move(reader), Progress(pid), program, -1, rule_.startersFailing()});
    }
    changed();
}

void Readers::killUnusedSpares() {
    // The last started is the first taken: the first of the list waited longest.
    while (idle_.size() > Spares && wanted_ == 0 && Clock::now() - idle_.front()->idleSince > KeptIdle) {
        killReader(*idle_.front());
        idle_.erase(idle_.begin());
    }
}

void Readers::sleepUntilChanged(std::unique_lock<std::mutex>& lock) {
    // Sleeps on the connections as they are now; what they are is looked at again under the lock.
    std::vector<pollfd> watched{{wake_.get(), POLLIN, 0}};
    for (const Starting& s : starting_)
        watched.push_back({s.reader->channel, POLLIN, 0});
    for (const std::unique_ptr<Reader>& reader : idle_)
        watched.push_back({reader->channel, POLLIN, 0});
    for (const Starter& starter : starters_)
        watched.push_back({starter.process->channel, POLLIN, 0});
    for (const Retiring& r : retiring_)
        watched.push_back({r.process.get(), POLLIN, 0});
    // A process killed gives no sign of its end but through its descriptor: those without are looked at
    // often. A start that waits for its moment is made at it.
    milliseconds sleep = !killed_.empty() || !retiring_.empty() ? Poll : LookEvery;
    if (const std::optional<Clock::time_point> next = rule_.nextStart())
        sleep = std::clamp(std::chrono::ceil<milliseconds>(*next - Clock::now()), milliseconds(1), sleep);
    lock.unlock();
    ::poll(watched.data(), watched.size(), static_cast<int>(sleep.count()));
    std::uint64_t count;
    while (::read(wake_.get(), &count, sizeof count) > 0) {
    }
    lock.lock();
}

void Readers::killAll() {
    killEveryReader();
    unclaimed_.endAll(looks());
    for (pid_t pid : killed_)
        ::waitpid(pid, nullptr, 0);
    killed_.clear();
    for (const Retiring& r : retiring_)
        ::waitpid(r.pid, nullptr, 0);
    giveBackRetired();
}

QString Readers::programPath() const {
    return program_.isEmpty() ? programFolder() + QStringLiteral("/picture_reader") : program_;
}

void Readers::heardStarters() {
    for (auto it = starters_.begin(); it != starters_.end();) {
        const char* why = heardStarter(*it);
        if (!why) {
            ++it;
            continue;
        }
        // Another is started in its place, and the readers it was asked for are asked of the others.
        starterFailed(it->replacement && !it->gaveReaders, programPath(), why);
        // A reader it started before it could tell of it is the program's child all the same.
        if (!it->asked.empty()) unclaimed_.lookFor();
        killReader(*it->process);
        it = starters_.erase(it);
        changed();
    }
}

const char* Readers::heardStarter(Starter& starter) {
    for (pollfd p{starter.process->channel, POLLIN, 0}; ::poll(&p, 1, 0) > 0;) {
        // Its connection ends, or is reset when it ended with what it was sent unread, once what it told
        // before it ended (a reader it started) is read.
        if (next(starter.process->channel) == Next::End) return "it ended";
        if (!tookStarted(starter)) return "it answered what it should not";
    }
    // Stopped or blocked.
    if (!starter.asked.empty() && starter.answering &&
        !starter.answering->going(startingStill(), ticksOf(PictureFile::ReaderSeconds)))
        return "it did not answer";
    return nullptr;
}

bool Readers::tookStarted(Starter& starter) {
    Message m;
    std::vector<int> fds;
    const bool sound = receiveMessage(starter.process->channel, m, fds, MSG_DONTWAIT) && fds.empty() &&
                       checked(m, {Kind::Started}) && !starter.asked.empty();
    for (int fd : fds)
        ::close(fd);
    if (!sound) return false;
    const pid_t pid = pid_t(m.width);
    Descriptor channel(starter.asked.front().release());
    starter.asked.pop_front();
    starter.answering.emplace(starter.process->pid);
    starter.gaveReaders = true;
    changed();
    // One ended as no list's before its starter told of it: another is asked for in its place.
    if (unclaimed_.endedBefore(pid)) return true;
    auto reader = std::make_unique<Reader>();
    reader->pid = pid;
    reader->channel = channel.release();
    reader->generation = starter.process->generation;
    starting_.push_back({std::move(reader), Progress(pid), programPath(), starter.process->pid, false});
    return true;
}

void Readers::takeReady() {
    for (auto it = starting_.begin(); it != starting_.end();) {
        pollfd p{it->reader->channel, POLLIN, 0};
        const char* why = nullptr;
        if (::poll(&p, 1, 0) == 0) {
            if (it->progress.going(startingStill(), ticksOf(PictureFile::ReaderSeconds))) {
                ++it;
                continue;
            }
            notStarted(*it, "it did not become ready", true);
        } else if (const std::optional<Message> said = firstWord(*it, why)) {
            settle(*it, *said);
        } else {
            notStarted(*it, why, false);
        }
        it = starting_.erase(it);
        changed();
    }
}

std::optional<Message> Readers::firstWord(Starting& start, const char*& why) {
    if (next(start.reader->channel) == Next::End) {
        why = "it ended before it was ready";
        return std::nullopt;
    }
    why = "it answered what it should not";
    Message m;
    std::vector<int> fds;
    const bool sound = receiveMessage(start.reader->channel, m, fds, MSG_DONTWAIT) && fds.empty() &&
                       checked(m, {Kind::Ready, Kind::Starter, Kind::Unconfined}) &&
                       (m.kind != Kind::Starter || !start.forked());
    for (int fd : fds)
        ::close(fd);
    if (!sound) return std::nullopt;
    return m;
}

void Readers::settle(Starting& start, const Message& said) {
    Reader& reader = *start.reader;
    if (reader.generation != generation_) {
        // Of a reader program set before: it tells nothing of the one now.
        killReader(reader);
    } else if (said.kind == Kind::Unconfined) {
        // It could not confine itself, and starts or reads nothing: each started so fails alike. The
        // system's error, where the step tells one.
        const QString why = QString::fromLatin1(unconfinedBecause(said.flags));
        cannotStart(start.program, said.width > 0 ? why + QStringLiteral(": ") +
                                                        QString::fromLocal8Bit(std::strerror(said.width))
                                                  : why);
        killReader(reader);
    } else if (said.kind == Kind::Starter) {
        rule_.starterReady();
        starters_.push_back({std::move(start.reader), {}, std::nullopt, start.replacement, false});
    } else if ((reader.base = baseOf(reader.pid)) <= 0 ||
               (reader.dataBase = baseOf(reader.pid, RLIMIT_DATA)) <= 0) {
        // Its grants could not be held by the system.
        cannotStart(start.program, QStringLiteral("it set no limits of its memory"));
        killReader(reader);
    } else {
        rule_.readerReady();
        idle_.push_back(std::move(start.reader));
    }
}

void Readers::notStarted(Starting& start, const char* why, bool stalled) {
    if (start.reader->generation != generation_) {
        // Of a reader program set before: it tells nothing of the one now.
    } else if (!start.forked()) {
        // The program started, to become a starter (or a reader itself, a test's), failed as a starter
        // fails: another is started in its place.
        starterFailed(start.replacement, start.program, why);
    } else if (stalled) {
        cannotStart(start.program, QString::fromLatin1(why));
    } else {
        // One reader may end as it starts (the system ends one, or another program does): another is
        // asked for.
        rule_.readerEndedBeforeReady(start.program, QString::fromLatin1(why));
    }
    killReader(*start.reader);
}

void Readers::starterFailed(bool replacement, const QString& program, const char* why) {
    rule_.starterFailed(replacement, program, QString::fromLatin1(why));
    changed();
}

void Readers::cannotStart(const QString& program, const QString& why) {
    rule_.cannotStart(program, why);
    changed();
}

void Readers::tellUnshown(std::uint64_t failures) {
    const std::optional<QString> told = rule_.untold(failures);
    if (!told) return;
    rule_.told();
    qWarning("%s", qPrintable(*told));
    if (tell_) tell_(*told);
}

void Readers::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed();
}

} // namespace PictureReaders
