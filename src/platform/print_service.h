#pragma once

#include <QByteArray>
#include <QString>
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

// What the print service answered. A job it accepted is its own from then on: held, queued behind a stopped
// printer or printed, as the printer's queue shows.
enum class PrintServiceAnswer {
    Accepted,
    NotAccepting,       // the printer's queue takes no jobs now
    UnknownPrinter,     // the service does not know the printer (any more)
    NotAllowed,         // this user may not print there: no right, a password not given, a quota used up
    Unreachable,        // the service does not answer
    Refused,            // refused for a reason of the service's own
    DocumentUnreadable, // the document could not be read back from its file to be sent
};

// Hands the printout to the system's print service (CUPS) and waits for its answer; going() is called
// between the pieces of the document sent. A job the service took and could not complete is cancelled.
PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& going);
