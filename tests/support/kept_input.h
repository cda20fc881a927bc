#pragma once

// The input kept during long work is done one event at each turn of the event loop, as the window system
// gives the user's events: a test turns the loop till all of it is done.
#include "platform/long_work.h"
#include "support/hang_watch.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

// Turns the event loop till the input kept is done (and once more, for what the last event posted), or a
// hang is called.
inline void doKeptInput() {
    const QDeadlineTimer watch(HangWatch);
    while (LongWork::inputKept() && !watch.hasExpired())
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}
