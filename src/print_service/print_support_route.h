#pragma once

#include "print_service_relay.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>

// Qt's print support asks the print service on the window's thread, through libcups' connection of that
// thread, which no time limit covers: QPrinter's constructor (the default printer), QPrintDialog's (the
// printer list), a printer chosen in it (that printer and its description) and its accept (the printer
// chosen). While one of these lives, every such call of this thread is kept from a service that may be
// silent: the service is asked first, off this thread, what those calls ask of it (the printer list, the
// default printer, each printer listed and its description), through a relay that keeps the answers. When it
// answered, this thread's calls go to the relay, which answers them at once from what it kept, and any
// other question within the bound; when it did not answer (silent, refusing the connection, closing it at
// once or answering what cannot be read: Silent, which the user is told) or is not there (no service on this
// computer: Absent), they go where they fail at once, and Qt offers the PDF file only.
class PrintSupportRoute {
  public:
    enum class Service { Answering, Silent, Absent, Stopped };

    // Asks the service while this thread calls repaint() now and then, in one wait of `silence` after the
    // service's last sign of life; Stopped at once when stopped() says to wait no more (the program is to
    // close: no dialog is opened then, and nothing is told). Folders a killed copy of the program left are
    // removed first.
    PrintSupportRoute(const std::function<void()>& repaint, std::chrono::milliseconds silence,
                      const std::function<bool()>& stopped = {});
    // This thread's libcups settings as they were.
    ~PrintSupportRoute();
    PrintSupportRoute(const PrintSupportRoute&) = delete;
    PrintSupportRoute& operator=(const PrintSupportRoute&) = delete;

    Service service() const { return service_; }

  private:
    QByteArray server_;
    int port_;
    PrintServiceWait wait_; // the whole asking, which the relay's answers put off
    std::unique_ptr<PrintServiceRelay> relay_;
    Service service_ = Service::Absent;
};
