#pragma once

#include "support/hang_watch.h"
#include "support/silent_print_service.h"

#include <QByteArray>
#include <algorithm>
#include <chrono>
#include <cups/ipp.h>
#include <functional>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

// A message of the printing protocol as a service answers it: under an HTTP head of 200 with its length.
// Takes the message.
inline QByteArray ippHttpAnswer(ipp_t* message) {
    QByteArray body;
    ippWriteIO(
        &body,
        [](void* into, ipp_uchar_t* bytes, size_t size) -> ssize_t {
            static_cast<QByteArray*>(into)->append(reinterpret_cast<const char*>(bytes),
                                                   static_cast<qsizetype>(size));
            return static_cast<ssize_t>(size);
        },
        1, nullptr, message);
    ippDelete(message);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// The life of a service on the loopback: its listener, the pipe that wakes its thread as it ends, and the
// thread. Its owner holds it last, so that the thread ends before what the thread uses.
class LoopbackService {
  public:
    LoopbackService() = default;
    LoopbackService(const LoopbackService&) = delete;
    LoopbackService& operator=(const LoopbackService&) = delete;
    ~LoopbackService() {
        if (thread_.joinable()) {
            (void)!::write(wake_[1], "", 1);
            thread_.join();
        }
        for (const int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0) ::close(fd);
    }
    bool listening() const { return thread_.joinable(); }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(port_); }
    int listener() const { return listener_; }
    // Readable once the service ends.
    int wake() const { return wake_[0]; }

    // Listens, and runs run on the thread; nothing runs when it cannot listen.
    void start(std::function<void()> run) {
        if (!listenOnLoopback(4, &listener_, &port_, wake_)) return;
        thread_ = std::thread(std::move(run));
    }

  private:
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    quint16 port_ = 0;
    std::thread thread_;
};

// A service that answers the first request it reads (an HTTP request whole, or whatever bytes come that are
// not HTTP) with what it is given, and then says nothing more, its connection open until it ends (or the
// watchdog's minute runs out), or its side of it closed once the answer is sent (Then::Closes). The answer
// starts `after` the request came, and its bytes come in pieces spread evenly over `over` (at once, by
// default).
class OneAnswerService {
  public:
    enum class Then { HoldsTheConnection, Closes };
    explicit OneAnswerService(QByteArray answer, std::chrono::milliseconds after = {},
                              std::chrono::milliseconds over = {}, Then then = Then::HoldsTheConnection)
        : answer_(std::move(answer)), after_(after), over_(over), then_(then) {
        loopback_.start([this] { run(); });
    }
    bool listening() const { return loopback_.listening(); }
    QByteArray address() const { return loopback_.address(); }

  private:
    // Waits for fd to be readable; false when the service ends first.
    bool ready(int fd) const {
        pollfd fds[2] = {{fd, POLLIN, 0}, {loopback_.wake(), POLLIN, 0}};
        return ::poll(fds, 2, HangWatchMs) > 0 && !fds[1].revents;
    }
    // Waits until `at`; false when the service ends first.
    bool until(std::chrono::steady_clock::time_point at) const {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(at - std::chrono::steady_clock::now());
        pollfd wake{loopback_.wake(), POLLIN, 0};
        return left.count() <= 0 || ::poll(&wake, 1, static_cast<int>(left.count())) == 0;
    }
    // Sends the answer as it is to come.
    void answer(int fd, std::chrono::steady_clock::time_point asked) const {
        constexpr qsizetype Pieces = 40;
        const qsizetype pieces = over_.count() > 0 ? std::min(Pieces, answer_.size()) : 1;
        for (qsizetype i = 0, from = 0; i < pieces; ++i) {
            const qsizetype to = answer_.size() * (i + 1) / pieces;
            if (!until(asked + after_ + over_ * i / pieces) ||
                ::send(fd, answer_.constData() + from, static_cast<size_t>(to - from), MSG_NOSIGNAL) !=
                    to - from)
                return;
            from = to;
        }
    }
    void run() {
        if (!ready(loopback_.listener())) return;
        const int fd = ::accept4(loopback_.listener(), nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) return;
        QByteArray in;
        char buffer[4096];
        qsizetype end = -1;
        while (ready(fd)) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            in.append(buffer, got);
            end = in.indexOf("\r\n\r\n");
            const qsizetype length = in.toLower().indexOf("content-length:");
            if ((in[0] < 'A' || in[0] > 'Z') ||
                (end >= 0 && length >= 0 &&
                 in.size() >= end + 4 +
                                  in.mid(length + 15, in.indexOf('\r', length) - length - 15)
                                      .trimmed()
                                      .toLongLong())) {
                answer(fd, std::chrono::steady_clock::now());
                if (then_ == Then::Closes) ::shutdown(fd, SHUT_WR);
                break;
            }
        }
        // Nothing more: the connection (its side of it, when it closed its own) held until the end.
        pollfd wake{loopback_.wake(), POLLIN, 0};
        ::poll(&wake, 1, HangWatchMs);
        ::close(fd);
    }

    QByteArray answer_;
    std::chrono::milliseconds after_, over_;
    Then then_;
    LoopbackService loopback_;
};
