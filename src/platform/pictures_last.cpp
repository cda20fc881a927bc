#include "pictures_last.h"

#include <QObject>
#include <QPointer>
#include <deque>
#include <utility>

namespace {

struct PutOff {
    QPointer<QObject> box;
    std::function<void()> read;
};

// The windows live on one thread: so do their steps.
int depth = 0;
std::deque<PutOff> putOff;

void dropRead(const QObject* box) {
    std::erase_if(putOff, [box](const PutOff& p) { return p.box == box; });
}

} // namespace

namespace PicturesLast {

void step(const std::function<void()>& work) {
    struct Level {
        Level() { ++depth; }
        ~Level() {
            // Left by an exception, the outermost drops what is still put off; left as it ends, nothing is.
            if (--depth == 0) putOff.clear();
        }
    } level;
    // The reads put off as the step begins, which a step that ends in an exception leaves as it found them.
    std::deque<PutOff> found = putOff;
    try {
        work();
    } catch (...) {
        putOff = std::move(found);
        throw;
    }
    if (depth > 1) return;
    while (!putOff.empty()) {
        PutOff next = std::move(putOff.front());
        putOff.pop_front();
        if (next.box) next.read();
    }
}

void read(QObject* box, std::function<void()> read) {
    if (depth == 0) {
        read();
        return;
    }
    dropRead(box);
    putOff.push_back({box, std::move(read)});
}

void drop(const QObject* box) {
    dropRead(box);
}

} // namespace PicturesLast
