/*
 * Resolves the print service's name on a helper thread while the calling thread keeps repainting,
 * giving up at a deadline or when told to stop.
 */
#include "print_service_wait.h"

#include "base/aside.h"

#include <cups/cups.h>

std::optional<PrintServiceAddress> lookUpPrintService(const std::function<void()>& repaint,
                                                      std::chrono::milliseconds within,
                                                      const std::function<bool()>& stopped) {
    // Read on this thread because libcups keeps these settings per thread; the helper would see
    // its own.
    PrintServiceAddress address{cupsServer(), ippPort(), nullptr};
    // Shared, since an abandoned look-up may still write here after this function returned.
    const auto found = std::make_shared<http_addrlist_t*>(nullptr);
    const std::int64_t deadline = PrintServiceWait::now() + within.count();
    const bool ended = Aside::await(
        [found, server = address.server, port = QByteArray::number(address.port),
         lookUp = PrintServiceSeams::lookUp] {
            *found = lookUp ? lookUp(server.constData(), port.constData())
                            : httpAddrGetList(server.constData(), AF_UNSPEC, port.constData());
            // Frees the list of a look-up nobody waits for any longer.
            return [found] { httpAddrFreeList(*found); };
        },
        repaint, [&] { return PrintServiceWait::now() < deadline && !(stopped && stopped()); },
        PrintServiceLookEvery);
    if (!ended) return std::nullopt;
    // A name that stands for nothing leaves this null, yet an address is returned, unlike a
    // timeout.
    address.addresses.reset(*found, httpAddrFreeList);
    return address;
}
