#pragma once

// The picture readers this process started, as the system lists them: their process ids, what they hold and
// the processor time they took.

#include "picture_reader/reading.h"
#include "support/hang_watch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace readers {

// The next message a reader (or a starter of readers) sends on channel, as the program takes it, waited for
// the hang watch at most; any descriptor with it closed. None: nothing came, or not a whole message.
inline std::optional<PictureReading::Message> heard(int channel) {
    pollfd p{channel, POLLIN, 0};
    if (::poll(&p, 1, HangWatchMs) <= 0) return std::nullopt;
    PictureReading::Message m;
    std::vector<int> fds;
    const bool whole = PictureReading::receiveMessage(channel, m, fds, MSG_DONTWAIT);
    for (int fd : fds)
        ::close(fd);
    if (!whole) return std::nullopt;
    return m;
}

// A field of /proc/<pid>/stat after the command's name (third: the state; fourth: the parent; 14th and 15th:
// user and system time in ticks).
inline QList<QByteArray> statFields(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    if (end < 0) return {};
    return line.mid(end + 2).split(' ');
}

inline QByteArray command(pid_t pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return comm.readAll().trimmed();
}

// The living children of parent (this process unless told) whose command is name (the system keeps 15
// characters of it).
inline std::vector<pid_t> children(const QByteArray& name = "picture_reader", pid_t parent = ::getpid()) {
    std::vector<pid_t> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        if (!number) continue;
        const QList<QByteArray> fields = statFields(pid);
        if (fields.size() < 15 || fields[0] == "Z" || fields[1].toInt() != parent) continue;
        if (command(pid) == name.left(15)) found.push_back(pid);
    }
    return found;
}

// Whether the process is a copy made by a fork that has run no program since (the system's PF_FORKNOEXEC, in
// the flags of /proc/<pid>/stat): a reader a starter forked, never a program this process started.
inline bool forkedCopy(pid_t pid) {
    const QList<QByteArray> fields = statFields(pid);
    return fields.size() > 6 && (fields[6].toULongLong() & 0x40) != 0;
}

// The starters of readers parent started (this process unless told): its children named so that are no
// fork's copy. A reader a starter has just forked keeps its starter's name until it renames itself.
inline std::vector<pid_t> starters(pid_t parent = ::getpid()) {
    std::vector<pid_t> found = children("picture_starter", parent);
    std::erase_if(found, forkedCopy);
    return found;
}

// The readers that wait for a picture, once every reader does: asleep, and taking no processor time for a
// while (a reader that starts or reads works). Every reader started by then, when one does not settle soon.
inline std::vector<pid_t> waitingForAPicture() {
    std::map<pid_t, QByteArray> before;
    QElapsedTimer since;
    since.start();
    for (;;) {
        std::map<pid_t, QByteArray> now;
        for (pid_t pid : children()) {
            const QList<QByteArray> fields = statFields(pid);
            if (fields.size() >= 15 && fields[0] == "S") now[pid] = fields[11] + ' ' + fields[12];
        }
        const std::vector<pid_t> all = children();
        if ((!now.empty() && now == before && now.size() == all.size()) || since.elapsed() > HangWatchMs)
            return all;
        before = now;
        QThread::msleep(150);
    }
}

// The processor time the process took, in seconds.
inline double cpuSeconds(pid_t pid) {
    const QList<QByteArray> fields = statFields(pid);
    if (fields.size() < 15) return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

// A limit of the process as /proc/<pid>/limits tells it (its name as it is written there, "Max address
// space"): its soft and hard values, -1 for one unlimited or not told.
inline std::pair<qint64, qint64> limit(pid_t pid, const QByteArray& name) {
    QFile limits(QStringLiteral("/proc/%1/limits").arg(pid));
    if (!limits.open(QIODevice::ReadOnly)) return {-1, -1};
    for (const QByteArray& line : limits.readAll().split('\n'))
        if (line.startsWith(name)) {
            const QList<QByteArray> values = line.mid(name.size()).simplified().split(' ');
            bool soft = false, hard = false;
            const qint64 s = values.value(0).toLongLong(&soft), h = values.value(1).toLongLong(&hard);
            return {soft ? s : -1, hard ? h : -1};
        }
    return {-1, -1};
}

// The descriptors the process holds, each with what it leads to (a path, "socket:[inode]", "anon_inode:...").
inline std::map<int, QByteArray> descriptors(pid_t pid) {
    std::map<int, QByteArray> found;
    const QString folder = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        char target[4096];
        const ssize_t n = ::readlink(QFile::encodeName(folder + '/' + fd).constData(), target, sizeof target);
        if (n > 0) found[fd.toInt()] = QByteArray(target, n);
    }
    return found;
}

// Whether the process holds the file at path open.
inline bool holds(pid_t pid, const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const QFileInfo& fd : QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                                   .entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == canonical) return true;
    return false;
}

// Waits, a minute at most, until a reader among those parent started decodes the picture at path: it holds
// the file and takes processor time on it (from when it is first seen holding it). Its process id, 0 when
// none did.
inline pid_t decoding(const QString& path, pid_t parent = ::getpid()) {
    std::map<pid_t, double> seen;
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < HangWatchMs) {
        for (pid_t pid : children("picture_reader", parent)) {
            if (!holds(pid, path)) continue;
            const double cpu = cpuSeconds(pid);
            const auto [first, fresh] = seen.emplace(pid, cpu);
            if (!fresh && cpu - first->second > 0.3) return pid;
        }
        QThread::msleep(10);
    }
    return 0;
}

// Whether the process ended: gone, or a zombie left to a parent that does not wait for it.
inline bool ended(pid_t pid) {
    const QList<QByteArray> fields = statFields(pid);
    return fields.isEmpty() || fields[0] == "Z";
}

// Whether the process is gone (and waited for: not even a zombie is left).
inline bool gone(pid_t pid) {
    return ::kill(pid, 0) != 0;
}

// Waits, a minute at most, until the process is gone and waited for.
inline bool goneInTime(pid_t pid) {
    QElapsedTimer since;
    since.start();
    while (!gone(pid) && since.elapsed() < HangWatchMs)
        QThread::msleep(10);
    return gone(pid);
}

// A line of /proc/<pid>/status, in bytes (0 when the process is gone).
inline qint64 status(pid_t pid, const char* field) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ')[0].toLongLong() * 1024;
    return 0;
}

// The pictures' memory this process maps: each picture read and held, or shown, maps its own.
inline int mappedPictures() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    return int(maps.readAll().count("memfd:picture"));
}

// Waits, a minute at most, until this process maps n pictures.
inline bool mapsInTime(int n) {
    QElapsedTimer since;
    since.start();
    while (mappedPictures() != n && since.elapsed() < HangWatchMs)
        QThread::msleep(5);
    return mappedPictures() == n;
}

// The most any living reader held at once, in bytes.
inline qint64 mostHeld() {
    qint64 most = 0;
    for (pid_t pid : children())
        most = std::max(most, status(pid, "VmHWM:"));
    return most;
}

} // namespace readers
