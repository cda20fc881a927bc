#pragma once

#include "support/hang_watch.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <cups/cups.h>
#include <memory>
#include <vector>

// A print service of the test's own: the system's print service (cupsd) run by whoever runs the test, in a
// folder of its own and listening on a socket there, its queues printing to nowhere. While it lives, this
// thread's connections to a print service (Qt's list of printers and the program's hand-over) reach it, and
// its one queue is the default printer. start() gives null, saying why, where this machine has no cupsd or it
// does not start.
class PrivatePrintService {
  public:
    struct Job {
        QString printer;
        QString title;
        bool printed; // a document came, and the job was not cancelled
    };

    static std::unique_ptr<PrivatePrintService> start(const QString& queue, QString* why) {
        const QString cupsd = QStandardPaths::findExecutable(
            QStringLiteral("cupsd"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/local/sbin")});
        if (cupsd.isEmpty()) {
            *why = QStringLiteral("this machine has no print service (cupsd) to start");
            return nullptr;
        }
        std::unique_ptr<PrivatePrintService> service(new PrivatePrintService(queue));
        if (!service->run(cupsd, why) || !service->addQueue(why)) return nullptr;
        return service;
    }

    ~PrivatePrintService() {
        stop();
        cupsSetServer(nullptr);
        restore("CUPS_SERVER", hadServer_, server_);
        restore("PRINTER", hadPrinter_, printer_);
        restore("LPDEST", hadDest_, dest_);
    }

    const QString& queue() const { return queue_; }

    // The queue takes jobs, or refuses them as `cupsreject` makes it.
    bool setAccepting(bool accepting) {
        return request(accepting ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS);
    }
    // The queue is removed, as `lpadmin -x` does.
    bool removeQueue() { return request(IPP_OP_CUPS_DELETE_PRINTER); }
    // One more queue like the first, not the default.
    bool addQueue(const QString& name) { return makeQueue(name); }

    // The jobs the service made for the queue, done or not, in order.
    std::vector<Job> jobs() {
        std::vector<Job> found;
        http_t* http = connect();
        if (!http) return found;
        cups_job_t* list = nullptr;
        const int count = cupsGetJobs2(http, &list, queue_.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
        for (int i = 0; i < count; ++i)
            found.push_back({QString::fromUtf8(list[i].dest), QString::fromUtf8(list[i].title),
                             list[i].size > 0 && list[i].state != IPP_JSTATE_CANCELED &&
                                 list[i].state != IPP_JSTATE_ABORTED});
        cupsFreeJobs(count, list);
        httpClose(http);
        return found;
    }

    // The service is held as a service that hangs is: its socket still takes connections, and nothing
    // answers on them until it goes on.
    bool pause() { return signal(SIGSTOP); }
    bool resume() { return signal(SIGCONT); }

    // The service stops, as when it is stopped by hand: nothing answers on its socket.
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        resume();
        process_.terminate();
        if (!process_.waitForFinished(HangWatchMs)) {
            process_.kill();
            process_.waitForFinished(HangWatchMs);
        }
    }

    // What the service wrote of its work, for a test's failure message.
    QString log() const {
        QString text;
        for (const char* name : {"output", "error_log"}) {
            QFile file(QDir(dir_.path()).filePath(QString::fromLatin1(name)));
            if (file.open(QIODevice::ReadOnly)) text += QString::fromUtf8(file.readAll().right(3000));
        }
        return text;
    }

  private:
    explicit PrivatePrintService(const QString& queue) : queue_(queue) {
        hadServer_ = qEnvironmentVariableIsSet("CUPS_SERVER");
        server_ = qgetenv("CUPS_SERVER");
        hadPrinter_ = qEnvironmentVariableIsSet("PRINTER");
        printer_ = qgetenv("PRINTER");
        hadDest_ = qEnvironmentVariableIsSet("LPDEST");
        dest_ = qgetenv("LPDEST");
    }

    bool signal(int which) {
        const qint64 pid = process_.processId();
        return process_.state() == QProcess::Running && pid > 0 &&
               ::kill(static_cast<pid_t>(pid), which) == 0;
    }

    static void restore(const char* name, bool had, const QByteArray& value) {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    }

    bool write(const QString& name, const QString& text) {
        QFile file(QDir(dir_.path()).filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
    }

    bool run(const QString& cupsd, QString* why) {
        const QString base = dir_.path();
        socket_ = QDir(base).filePath(QStringLiteral("socket"));
        for (const char* sub : {"spool", "spool/temp", "cache", "state"})
            QDir(base).mkpath(QString::fromLatin1(sub));
        const bool written =
            write(QStringLiteral("cupsd.conf"),
                  QStringLiteral(
                      "Browsing Off\nListen %1\nLogLevel info\nMaxLogSize 0\nPreserveJobHistory Yes\n"
                      "<Location />\nOrder Allow,Deny\nAllow all\n</Location>\n"
                      "<Policy default>\nJobPrivateAccess all\nJobPrivateValues none\n"
                      "SubscriptionPrivateAccess all\nSubscriptionPrivateValues none\n"
                      "<Limit All>\nOrder Allow,Deny\nAllow all\n</Limit>\n</Policy>\n")
                      .arg(socket_)) &&
            write(QStringLiteral("cups-files.conf"),
                  QStringLiteral("FileDevice Yes\nServerRoot %1\nStateDir %1/state\nCacheDir %1/cache\n"
                                 "RequestRoot %1/spool\nTempDir %1/spool/temp\nPrintcap %1/printcap\n"
                                 "AccessLog %1/access_log\nErrorLog %1/error_log\nPageLog %1/page_log\n")
                      .arg(base));
        if (!dir_.isValid() || !written) {
            *why = QStringLiteral("the print service's folder could not be written");
            return false;
        }
        process_.setStandardOutputFile(QDir(base).filePath(QStringLiteral("output")));
        process_.setStandardErrorFile(QDir(base).filePath(QStringLiteral("output")), QIODevice::Append);
        process_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), QDir(base).filePath("cupsd.conf"),
                               QStringLiteral("-s"), QDir(base).filePath("cups-files.conf")});
        if (!process_.waitForStarted(HangWatchMs)) {
            *why = QStringLiteral("the print service (%1) could not be started").arg(cupsd);
            return false;
        }
        // Every connection of this thread goes to it from now on, and its queue is the default.
        qputenv("CUPS_SERVER", QFile::encodeName(socket_));
        qputenv("PRINTER", queue_.toUtf8());
        qunsetenv("LPDEST");
        cupsSetServer(QFile::encodeName(socket_).constData());
        // It answers once it has read its settings and opened its socket.
        QElapsedTimer waited;
        waited.start();
        while (process_.state() == QProcess::Running && waited.elapsed() < HangWatchMs) {
            if (http_t* http = connect()) {
                httpClose(http);
                return true;
            }
            process_.waitForFinished(20);
        }
        *why = QStringLiteral("the print service did not start: %1").arg(log());
        return false;
    }

    http_t* connect() const {
        return httpConnect2(QFile::encodeName(socket_).constData(), ippPort(), nullptr, AF_UNSPEC,
                            HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
    }

    static QString uri(const QString& queue) { return QStringLiteral("ipp://localhost/printers/") + queue; }

    // A request about a queue (the first unless named), as the service's administration tools make it.
    bool request(ipp_op_t operation, ipp_t* (*more)(ipp_t*) = nullptr, const QString& queue = QString()) {
        http_t* http = connect();
        if (!http) return false;
        ipp_t* ask = ippNewRequest(operation);
        ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                     uri(queue.isEmpty() ? queue_ : queue).toUtf8().constData());
        ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
        if (more) more(ask);
        ippDelete(cupsDoRequest(http, ask, "/admin/"));
        const bool done = cupsLastError() <= IPP_STATUS_OK_CONFLICTING;
        httpClose(http);
        return done;
    }

    // A queue: a printer that writes what it prints to nowhere, taking jobs.
    bool makeQueue(const QString& name) {
        return request(
            IPP_OP_CUPS_ADD_MODIFY_PRINTER,
            [](ipp_t* ask) {
                ippAddString(ask, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "file:///dev/null");
                ippAddInteger(ask, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
                ippAddBoolean(ask, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
                return ask;
            },
            name);
    }

    // The first queue, the service's default.
    bool addQueue(QString* why) {
        if (makeQueue(queue_) && request(IPP_OP_CUPS_SET_DEFAULT)) return true;
        *why = QStringLiteral("the print service did not make its queue: %1 %2")
                   .arg(QString::fromUtf8(cupsLastErrorString()), log());
        return false;
    }

    QString queue_;
    QTemporaryDir dir_;
    QString socket_;
    QProcess process_;
    bool hadServer_, hadPrinter_, hadDest_;
    QByteArray server_, printer_, dest_;
};
