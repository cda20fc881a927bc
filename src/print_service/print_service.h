#pragma once

#include "print_service_answer.h"
#include "print_service_wait.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <utility>
#include <vector>

// A printout handed to the system's print service: the document, made as a PDF file, and what the service
// needs to print it as the user asked in the print dialog.
struct PrintServiceJob {
    QString printer; // as the print dialog names it: "queue", or "queue/instance" for settings of its own
    QString file;    // the PDF
    QString title;   // the job's name in the printer's queue
    std::vector<std::pair<QByteArray, QByteArray>>
        options; // copies, sides, media ... as the service names them
};

// Hands the printout to the system's print service (CUPS) and waits for its answer. A job the service took
// and could not complete is cancelled once the answer is given, off this thread, on a connection of its own
// and within a bound of its own. The exchange with the service runs on a thread of its own, with this
// thread's libcups settings (the service, its port, the user, the encryption); this thread waits in short
// slices, calling repaint() between them, and puts to the user, in its own way of asking, any question for a
// password the service asks. The whole hand-over is one wait (PrintServiceWait): the service silent for
// `silence` after its last sign of life is Unreachable, told by this thread whatever the exchange is doing
// then (its name looked up, a connection made, a request answered, an answer that never ends read, a piece of
// the document taken, or a wait inside libcups or the system that calls nothing back); its connection is shut
// from this thread then, so that the exchange stops at once and ends alone, and sends nothing more to a
// service that answers only then: a job it made is cancelled, as the user was told. Each request is asked
// once, on a connection the exchange made and took up on the line that is shut, and again only after a
// password the user gave (three at most) or on a connection made secure as the service asked: a service that
// answers what cannot be read (which an answer is too, whatever it says, when the frame it came in does not
// end with it), or closes the connection, is Unreachable at once, and is asked nothing more but the cancel of
// a job it made or may have made. A
// program that ends while a hand-over or its cancel is under way stops it first.
PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& repaint,
                                      std::chrono::milliseconds silence = PrintServiceSilence);

namespace PrintServiceSeams {
// For tests: called on the hand-over's worker as its exchange begins, where a test may hold it up.
inline std::function<void()> inExchange;
// For tests: called on the hand-over's worker once its request for a job was answered (or not), where a test
// may hold it up.
inline std::function<void()> jobAnswered;
} // namespace PrintServiceSeams
