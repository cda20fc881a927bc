#include "print_support_route.h"

#include "held_folder.h"

#include <cups/cups.h>
#include <cups/ppd.h>
#include <optional>
#include <unistd.h>

PrintSupportRoute::PrintSupportRoute(const std::function<void()>& repaint, std::chrono::milliseconds silence,
                                     const std::function<bool()>& stopped)
    : server_(cupsServer()), port_(ippPort()), wait_(silence) {
    HeldFolder::removeLeftOnes();
    // A name that was not looked up in time, or that stands for no computer, is a service that cannot be
    // reached.
    if (const std::optional<PrintServiceAddress> address = lookUpPrintService(repaint, wait_.left(), stopped);
        !address || !address->addresses) {
        service_ = Service::Silent;
    } else {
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
        // No service on this computer is no failure of one; a service that refuses the connection, closes it
        // before it answers or answers what cannot be read does not answer.
        if (relay_->absent())
            service_ = Service::Absent;
        else if (relay_->silent() || relay_->failed() || relay_->refused() || relay_->broken() ||
                 (relay_->listening() && !ended))
            service_ = Service::Silent;
        else if (ended)
            service_ = Service::Answering;
    }
    // Asked to stop, nothing was chosen and nothing is told.
    if (stopped && stopped()) service_ = Service::Stopped;
    if (service_ == Service::Answering) {
        cupsSetServer(relay_->socket().constData());
        ippSetPort(relay_->port());
    } else {
        // A local socket below a file that is no folder: no call waits on it. The relay stops at once, its
        // exchanges with the service ended.
        cupsSetServer("/dev/null/print-service");
        relay_.reset();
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
