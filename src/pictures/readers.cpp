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
// The processor's threads as a test tells them (0: the system tells them).
std::atomic<int> processorThreads{0};
std::size_t mostReaders() {
    const int threads = processorThreads.load();
    return std::size_t(std::clamp(threads > 0 ? threads : QThread::idealThreadCount(), 2, 8));
}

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
    if (wanted_ == 0 && reading_ == 0) rule_.pictureWanted();
    ++wanted_;
    changed();
    const std::uint64_t failures = rule_.failures();
    waitForAReader(lock, waiting, failures);
    --wanted_;
    const auto found = lastWaiting();
    if (found == idle_.rend() || reading_ >= mostReaders() || stopping_ || waiting.stopped()) {
        // The picture is left without its reader: told, where the rule tells why.
        if (!stopping_ && !waiting.stopped()) tellUnshown(failures);
        return nullptr;
    }
    std::unique_ptr<Reader> reader = std::move(*found);
    idle_.erase(std::next(found).base());
    ++reading_;
    taken_.push_back(reader->pid);
    changed();
    if (const std::function<void(pid_t, std::chrono::nanoseconds)> watch = takeWatch_) {
        lock.unlock();
        watch(reader->pid, Clock::now() - asked);
    }
    return reader;
}

void Readers::waitForAReader(std::unique_lock<std::mutex>& lock, const Waiting& waiting,
                             std::uint64_t failures) {
    // While readers read or start, each is watched by its own wait; once none does, the wait lasts no longer
    // than a reader may go without processor time.
    Clock::time_point worked = clock_();
    const auto idleTooLong = [&] {
        if (reading_ > 0 || !starting_.empty() ||
            std::any_of(starters_.begin(), starters_.end(),
                        [](const Starter& s) { return !s.asked.empty(); }))
            worked = clock_();
        return clock_() - worked > startingStill();
    };
    waitUntil(
        changed_, lock,
        [&] {
            return (reading_ < mostReaders() && lastWaiting() != idle_.rend()) || stopping_ ||
                   rule_.failures() != failures || idleTooLong();
        },
        waiting);
}

std::vector<std::unique_ptr<Reader>>::reverse_iterator Readers::lastWaiting() {
    // A reader that ended while it waited (the system may end one) takes no picture: it is passed over, and
    // the tending thread kills it.
    return std::find_if(idle_.rbegin(), idle_.rend(),
                        [](const auto& reader) { return waitsForAFile(*reader); });
}

void Readers::letGo(std::unique_ptr<Reader> reader, Allowance::Share& share, const Waiting& waiting) {
    const pid_t pid = std::exchange(reader->pid, -1);
    Descriptor process = processDescriptor(pid);
    ::kill(pid, SIGKILL);
    reader.reset();
    // A process killed ends at once, unless it waits inside the system (a file that does not answer): then
    // the tending thread waits for it. Meanwhile the read calls back, as in its other waits.
    const Clock::time_point until = Clock::now() + LetGoWithin;
    Aside::wait(
        [&](milliseconds most) {
            const milliseconds left = std::chrono::ceil<milliseconds>(until - Clock::now());
            if (left <= milliseconds(0)) return true;
            const bool ended = endedWithin(process.get(), std::min(most, left));
            return process.get() < 0 ? reaped(pid) : ended;
        },
        waiting.callback, Poll);
    const bool gone = reaped(pid);
    std::lock_guard lock(mutex_);
    --reading_;
    std::erase(taken_, pid);
    // Its share is given back once it was waited for: by the read, or by the tending thread.
    if (!gone) retiring_.push_back({pid, std::move(process), share.handOver()});
    changed();
}

void Readers::retire(std::unique_ptr<Reader> reader, Allowance::Share& share) {
    std::function<void(pid_t)> watch;
    {
        std::lock_guard lock(mutex_);
        watch = answeredWatch_;
    }
    if (watch) watch(reader->pid);
    const pid_t pid = std::exchange(reader->pid, -1);
    Descriptor process = processDescriptor(pid);
    ::kill(pid, SIGKILL);
    reader.reset();
    std::lock_guard lock(mutex_);
    --reading_;
    std::erase(taken_, pid);
    retiring_.push_back({pid, std::move(process), share.handOver()});
    changed();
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
    for (const std::unique_ptr<Reader>& reader : idle_)
        killReader(*reader);
    idle_.clear();
    for (Starting& start : starting_)
        killReader(*start.reader);
    starting_.clear();
    for (Starter& starter : starters_) {
        if (!starter.asked.empty()) lookForUnclaimed_ = true;
        killReader(*starter.process);
    }
    starters_.clear();
    changed();
}

milliseconds Readers::still() {
    std::lock_guard lock(mutex_);
    return still_;
}

void Readers::setClock(std::function<Clock::time_point()> clock) {
    std::lock_guard lock(mutex_);
    clock_ = clock ? std::move(clock) : [] { return Clock::now(); };
    rule_.setClocks(clock_);
    changed();
}

void Readers::setTendingWatch(std::function<void(bool quiet)> watch) {
    std::lock_guard lock(mutex_);
    tendingWatch_ = std::move(watch);
    changed();
}

void Readers::setProcessorThreads(int threads) {
    std::lock_guard lock(mutex_);
    processorThreads = threads;
    changed();
}

void Readers::setTakeWatch(std::function<void(pid_t reader, std::chrono::nanoseconds waited)> watch) {
    std::lock_guard lock(mutex_);
    takeWatch_ = std::move(watch);
}

void Readers::setEndLooks(std::function<int(const char* call)> fails) {
    std::lock_guard lock(endLooksMutex_);
    endLooks_ = std::move(fails);
}

int Readers::endLookFails(const char* call) {
    std::function<int(const char*)> fails;
    {
        std::lock_guard lock(endLooksMutex_);
        fails = endLooks_;
    }
    return fails ? fails(call) : 0;
}

void Readers::setChildrenListing(std::function<bool()> fails) {
    std::lock_guard lock(mutex_);
    childrenListingFails_ = std::move(fails);
}

void Readers::setAnsweredWatch(std::function<void(pid_t reader)> watch) {
    std::lock_guard lock(mutex_);
    answeredWatch_ = std::move(watch);
}

Readers::Readers() : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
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
        reapUnclaimed();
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
    if (!tendingWatch_) return;
    const std::function<void(bool)> watch = tendingWatch_;
    const bool quiet =
        idle_.empty() && starting_.empty() && reading_ == 0 &&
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
        killReader(**it);
        it = idle_.erase(it);
    }
}

void Readers::noteWanted() {
    if (reading_ + wanted_ > 0) {
        lately_ = std::max(lately_, reading_ + wanted_);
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
    const std::size_t wanted = reading_ + wanted_ > 0 ? wanted_ : std::max(lately_, reading_ + wanted_);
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
    lock.unlock();
    Descriptor channel;
    const pid_t pid = startReader(program, arguments, stack, channel);
    lock.lock();
    if (pid < 0) {
        cannotStart(program, QString::fromLocal8Bit(std::strerror(errno)));
    } else {
        rule_.programStarted();
        auto reader = std::make_unique<Reader>();
        reader->pid = pid;
        reader->channel = channel.release();
        reader->generation = generation;
        starting_.push_back({std::move(reader), Progress(pid), program, -1, rule_.replacing()});
    }
    changed();
}

void Readers::reapUnclaimed(bool all) {
    if (!lookForUnclaimed_) return;
    reapEndedUnclaimed();
    std::vector<pid_t> children;
    if ((childrenListingFails_ && childrenListingFails_()) || !listChildren(children)) return;
    const Clock::time_point now = clock_();
    std::vector<std::pair<pid_t, Clock::time_point>> still;
    for (const pid_t pid : children) {
        if (holds(pid)) continue;
        const auto seen = std::find_if(unclaimed_.begin(), unclaimed_.end(),
                                       [pid](const auto& u) { return u.first == pid; });
        const Clock::time_point since = seen != unclaimed_.end() ? seen->second : now;
        const bool lives = ::waitpid(pid, nullptr, WNOHANG) == 0;
        if (lives && !all && now - since < startingStill()) {
            still.emplace_back(pid, since);
            continue;
        }
        if (lives) endUnclaimed(pid, all);
        endedUnclaimed_.push_back(pid);
    }
    unclaimed_ = std::move(still);
    lookForUnclaimed_ = !unclaimed_.empty();
    // A starter tells of a reader as soon as it has started it: only the last of those ended are kept.
    constexpr std::size_t Kept = 64;
    if (endedUnclaimed_.size() > Kept)
        endedUnclaimed_.erase(endedUnclaimed_.begin(), endedUnclaimed_.end() - Kept);
}

void Readers::endUnclaimed(pid_t pid, bool now) {
    ::kill(pid, SIGKILL);
    if (now) {
        ::waitpid(pid, nullptr, 0);
    } else {
        killed_.push_back(pid);
    }
}

void Readers::reapEndedUnclaimed() {
    // Only this thread's children are looked at (those of the program's other threads are theirs to wait
    // for), the first that ended at a time: one a list holds is waited for by its own step, and those after
    // it are looked at again in the next round.
    for (;;) {
        siginfo_t ended{};
        // A look the system failed is made again at the next round.
        if (const int fails = endLookFails("waitid children"); fails != 0) {
            errno = fails;
            return;
        }
        if (::waitid(P_ALL, 0, &ended, WEXITED | WNOHANG | WNOWAIT | __WNOTHREAD) != 0 || ended.si_pid <= 0 ||
            holds(ended.si_pid))
            return;
        ::waitpid(ended.si_pid, nullptr, WNOHANG);
        endedUnclaimed_.push_back(ended.si_pid);
        std::erase_if(unclaimed_, [&](const auto& u) { return u.first == ended.si_pid; });
    }
}

bool Readers::listChildren(std::vector<pid_t>& children) const {
    const Descriptor list(::open("/proc/thread-self/children", O_RDONLY | O_CLOEXEC));
    if (list.get() < 0) return false;
    std::string text;
    char chunk[4096];
    for (ssize_t got; (got = ::read(list.get(), chunk, sizeof chunk)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        text.append(chunk, size_t(got));
    }
    for (const char* at = text.c_str(); *at;) {
        char* end = nullptr;
        const long pid = std::strtol(at, &end, 10);
        if (end == at) break;
        if (pid > 0) children.push_back(pid_t(pid));
        at = end;
    }
    return true;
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
    if (const std::optional<Clock::time_point> next = rule_.nextStart(); next && *next > Clock::now())
        sleep = std::min(sleep, std::chrono::ceil<milliseconds>(*next - Clock::now()));
    lock.unlock();
    ::poll(watched.data(), watched.size(), static_cast<int>(sleep.count()));
    std::uint64_t count;
    while (::read(wake_.get(), &count, sizeof count) > 0) {
    }
    lock.lock();
}

void Readers::killAll() {
    for (const std::unique_ptr<Reader>& reader : idle_)
        killReader(*reader);
    idle_.clear();
    for (Starting& s : starting_)
        killReader(*s.reader);
    starting_.clear();
    for (Starter& starter : starters_)
        killReader(*starter.process);
    starters_.clear();
    reapUnclaimed(true);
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
        starterFailed(it->replacing && !it->gaveReaders, programPath(), why);
        // A reader it started before it could tell of it is the program's child all the same.
        if (!it->asked.empty()) lookForUnclaimed_ = true;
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
    if (const auto ended = std::find(endedUnclaimed_.begin(), endedUnclaimed_.end(), pid);
        ended != endedUnclaimed_.end()) {
        endedUnclaimed_.erase(ended);
        return true;
    }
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
        if (::poll(&p, 1, 0) == 0) {
            if (it->progress.going(startingStill(), ticksOf(PictureFile::ReaderSeconds))) {
                ++it;
                continue;
            }
            notStarted(*it, "it did not become ready", true);
        } else if (const std::optional<Message> said = firstWord(*it)) {
            settle(*it, *said);
        } else {
            notStarted(*it, "it ended before it was ready", false);
        }
        it = starting_.erase(it);
        changed();
    }
}

std::optional<Message> Readers::firstWord(Starting& start) {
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
        starters_.push_back({std::move(start.reader), {}, std::nullopt, start.replacing, false});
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
        starterFailed(start.replacing, start.program, why);
    } else if (stalled) {
        cannotStart(start.program, QString::fromLatin1(why));
    } else {
        // One reader may end as it starts (the system ends one, or another program does): another is
        // asked for.
        rule_.readerEndedBeforeReady(start.program, QString::fromLatin1(why));
    }
    killReader(*start.reader);
}

void Readers::starterFailed(bool replacing, const QString& program, const char* why) {
    rule_.starterFailed(replacing, program, QString::fromLatin1(why));
    changed();
}

void Readers::cannotStart(const QString& program, const QString& why) {
    rule_.cannotStart(program, why);
    changed();
}

void Readers::tellUnshown(std::uint64_t failures) {
    const std::optional<QString> told = rule_.readGaveUp(failures);
    if (!told) return;
    qWarning("%s", qPrintable(*told));
    if (tell_) tell_(*told);
}

void Readers::stop() {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed();
}

} // namespace PictureReaders
