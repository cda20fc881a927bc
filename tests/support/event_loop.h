#pragma once

#include <QCoreApplication>
#include <QTimer>
#include <functional>

// Runs step inside the program's event loop, as a handler runs, and gives the status the loop ends with: 0
// when the program goes on after the step, the program's failure status when an error escaped a handler
// and the application left the loop.
inline int eventLoopStatusAfter(const std::function<void()>& step) {
    QTimer start, end;
    start.setSingleShot(true);
    end.setSingleShot(true);
    QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    QObject::connect(&start, &QTimer::timeout, [&] {
        step();
        // A turn of the loop later: a loop the step told to end has ended by then.
        end.start(0);
    });
    start.start(0);
    return QCoreApplication::exec();
}
