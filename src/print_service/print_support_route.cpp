#include "print_support_route.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <optional>
#include <unistd.h>

PrintSupportRoute::PrintSupportRoute(const std::function<void()>& repaint, std::chrono::milliseconds silence,
                                     const std::function<bool()>& stopped)
    : server_(cupsServer()), port_(ippPort()), wait_(silence) {
    HeldFolder::removeLeftOnes();
    if (const std::optional<PrintServiceAddress> address = lookUpPrintService(repaint, wait_.left(), stopped);
        !address) {
        service_ = Service::Silent;
    } else if (address->addresses) {
        relay_ = std::make_unique<PrintServiceRelay>(*address, wait_);
        // What Qt's print support asks of libcups, asked here in the same words, off this thread and without
        // Qt's print classes, which are for the window's thread alone: the printer list and the default
        // printer, and for each printer (as it is made, or chosen in the dialog) the printer and its
        // description, so that choosing one waits on nothing.
        const auto askAsTheDialogWould = [] {
            const auto askOfPrinter = [](const char* name, const char* instance) {
                if (cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name, instance))
                    cupsFreeDests(1, dest);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
                // Qt's print support fetches the description through this call, which the relay keeps.
                if (const char* description = cupsGetPPD(name)) ::unlink(description);
#pragma GCC diagnostic pop
            };
            cups_dest_t* dests = nullptr;
            const int count = cupsGetDests(&dests);
            if (cups_dest_t* byDefault = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr)) {
                askOfPrinter(byDefault->name, byDefault->instance);
                cupsFreeDests(1, byDefault);
            }
            for (int i = 0; i < count; ++i)
                askOfPrinter(dests[i].name, dests[i].instance);
            cupsFreeDests(count, dests);
        };
        const bool ended = relay_->listening() && relay_->run(askAsTheDialogWould, repaint, stopped);
        if (relay_->silent() || relay_->broken() || (relay_->listening() && !ended))
            service_ = Service::Silent;
        else if (ended && !relay_->refused())
            service_ = Service::Answering;
    }
    // Asked to stop, nothing was chosen and nothing is told.
    if (stopped && stopped()) service_ = Service::Stopped;
    if (service_ == Service::Answering) {
        cupsSetServer(relay_->socket().constData());
        ippSetPort(relay_->port());
    } else {
        // A local socket below a file that is no folder: no call waits on it.
        cupsSetServer("/dev/null/print-service");
    }
}

PrintSupportRoute::~PrintSupportRoute() {
    // The thread's settings from its defaults when they were those, else as they were set.
    cupsSetServer(nullptr);
    if (server_ != cupsServer() || port_ != ippPort()) {
        cupsSetServer(server_.constData());
        ippSetPort(port_);
    }
}
