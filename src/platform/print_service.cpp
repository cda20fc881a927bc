#include "print_service.h"

#include <QFile>

#include <cups/cups.h>
#include <memory>

namespace {

// What the document is sent in: a piece at a time, so that the windows can repaint between them.
constexpr qint64 Piece = 256 * 1024;

// How long a connection to the print service may take to be made, in milliseconds.
constexpr int ConnectWithin = 30'000;

struct HttpClose {
    void operator()(http_t* http) const { httpClose(http); }
};
using Connection = std::unique_ptr<http_t, HttpClose>;

struct DestFree {
    void operator()(cups_dest_t* dest) const { cupsFreeDests(1, dest); }
};

Connection connectToService() {
    return Connection(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                   ConnectWithin, nullptr));
}

// The answer of a status the service gave. A failure of the connection itself is told by the service's
// library as an internal error (a closed socket, a file that is not there): a new connection that cannot be
// made tells it apart from a printer the service does not know.
PrintServiceAnswer answerOf(ipp_status_t status, const QByteArray& queue) {
    switch (status) {
    case IPP_STATUS_OK:
    case IPP_STATUS_OK_IGNORED_OR_SUBSTITUTED:
    case IPP_STATUS_OK_CONFLICTING:
        return PrintServiceAnswer::Accepted;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return PrintServiceAnswer::NotAccepting;
    case IPP_STATUS_ERROR_NOT_FOUND:
        return PrintServiceAnswer::UnknownPrinter;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
    case IPP_STATUS_ERROR_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_ACCOUNT_AUTHORIZATION_FAILED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_INFO_NEEDED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_CLOSED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_LIMIT_REACHED:
    case IPP_STATUS_ERROR_CUPS_ACCOUNT_AUTHORIZATION_FAILED:
        return PrintServiceAnswer::NotAllowed;
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return PrintServiceAnswer::Unreachable;
    default:
        break;
    }
    const Connection again = connectToService();
    if (!again) return PrintServiceAnswer::Unreachable;
    const std::unique_ptr<cups_dest_t, DestFree> dest(
        cupsGetNamedDest(again.get(), queue.constData(), nullptr));
    if (!dest && cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return PrintServiceAnswer::UnknownPrinter;
    return PrintServiceAnswer::Refused;
}

} // namespace

PrintServiceAnswer handToPrintService(const PrintServiceJob& job, const std::function<void()>& going) {
    // The service knows the printer by its queue; an instance names only settings the dialog has read.
    const QByteArray queue = job.printer.section(QLatin1Char('/'), 0, 0).toUtf8();
    QFile document(job.file);
    if (queue.isEmpty()) return PrintServiceAnswer::UnknownPrinter;
    if (!document.open(QIODevice::ReadOnly)) return PrintServiceAnswer::DocumentUnreadable;

    const Connection http = connectToService();
    if (!http) return PrintServiceAnswer::Unreachable;
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : job.options)
        count = cupsAddOption(name.constData(), value.constData(), count, &options);
    const QByteArray title = job.title.toUtf8();
    const int id = cupsCreateJob(http.get(), queue.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (id <= 0) return answerOf(cupsLastError(), queue);

    bool sent = cupsStartDocument(http.get(), queue.constData(), id, title.constData(), CUPS_FORMAT_PDF, 1) ==
                HTTP_STATUS_CONTINUE;
    bool unreadable = false;
    while (sent && !document.atEnd()) {
        const QByteArray piece = document.read(Piece);
        if (piece.isEmpty()) {
            unreadable = true;
            break;
        }
        sent = cupsWriteRequestData(http.get(), piece.constData(), static_cast<size_t>(piece.size())) ==
               HTTP_STATUS_CONTINUE;
        if (going) going();
    }
    // The service answers for the whole document at its end, also when a piece could not be sent.
    PrintServiceAnswer answer = answerOf(cupsFinishDocument(http.get(), queue.constData()), queue);
    if (unreadable) {
        answer = PrintServiceAnswer::DocumentUnreadable;
    } else if (!sent && answer == PrintServiceAnswer::Accepted) {
        // A document the service did not take whole is not printed, whatever it answers at the end.
        answer = answerOf(IPP_STATUS_ERROR_INTERNAL, queue);
    }
    if (answer != PrintServiceAnswer::Accepted) cupsCancelJob2(http.get(), queue.constData(), id, 0);
    return answer;
}
