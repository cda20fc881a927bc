// A program that reads the picture its argument names through the program's picture readers: again and again,
// for the tests of what becomes of its readers when it is killed; given "once", once; given "page" and files,
// side by side, as a List - Print window reads a page's thumbnails. Once or a page, it writes on its standard
// output what came of each picture, a line each in the order given ("shown" and the colour of the picture's
// middle, or "none"), and then waits, its readers kept, until its standard input ends. Given "with", a reader
// program, its way and folder (as the fake reader takes them) and a file, it reads the file once with that
// reader, writes what came of it, and ends at once. Given "orphaned", a reader program, its way and folder,
// it starts the readers it keeps ready, and ends at once once the folder holds the file "orphan" (a minute
// at most): its starters live to its end. Given "listing-fails-once" after those of "with" or "orphaned",
// the first listing of its children that the thread that tends the readers makes fails. Given
// "listing-fails-at-end" after those of "with", once it has read the file it waits until the reader whose
// process id the folder's file "orphan" holds was listed among its children, or has ended (a minute at most),
// then every listing fails, those as it ends among them.
#include "pictures/picture_file.h"
#include "pictures/picture_file_seam.h"

#include <QColor>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <signal.h>
#include <thread>
#include <vector>

namespace {

QByteArray outcome(const QString& path) {
    const std::optional<PictureFile::Picture> picture =
        PictureFile::read(path, [](QSize) { return QSize(200, 200); });
    if (!picture) return "none";
    return "shown " + picture->image.pixelColor(picture->image.width() / 2, picture->image.height() / 2)
                          .name()
                          .toLatin1();
}

} // namespace

// The first listing of its children the thread that tends the readers makes fails, with an error of the
// system's.
void listingFailsOnce() {
    PictureFile::Seam::setChildrenListing([failed = false]() mutable {
        if (failed) return false;
        failed = true;
        errno = EIO;
        return true;
    });
}

// Every listing of its children the thread that tends the readers makes fails, with an error of the system's,
// once the reader whose process id the file orphan holds was listed (a listing was made after the file was
// there), or has ended; a minute at most.
void listingFailsOnceListed(const QString& orphan) {
    static std::atomic<int> listings{0};
    static std::atomic<bool> failing{false};
    PictureFile::Seam::setChildrenListing([] {
        ++listings;
        if (!failing) return false;
        errno = EIO;
        return true;
    });
    int waited = 0;
    for (; waited < 60'000 && QFileInfo(orphan).size() == 0; waited += 5)
        QThread::msleep(5);
    QFile file(orphan);
    const pid_t pid = file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().toInt()) : 0;
    for (const int before = listings; waited < 60'000 && listings == before && pid > 0 && ::kill(pid, 0) == 0;
         waited += 5)
        QThread::msleep(5);
    failing = true;
}

int main(int argc, char** argv) {
    if (argc >= 5 && QByteArray(argv[1]) == "orphaned") {
        if (argc == 6 && QByteArray(argv[5]) == "listing-fails-once") listingFailsOnce();
        PictureFile::setReader(QString::fromLocal8Bit(argv[2]),
                               {QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4])});
        PictureFile::startReaders();
        const QString orphan = QString::fromLocal8Bit(argv[4]) + QStringLiteral("/orphan");
        for (int waited = 0; waited < 60'000 && QFileInfo(orphan).size() == 0; waited += 5)
            QThread::msleep(5);
        std::printf("%s\n", QFileInfo(orphan).size() > 0 ? "orphaned" : "none");
        return 0;
    }
    const QByteArray listing = argc == 7 ? QByteArray(argv[6]) : QByteArray();
    if ((argc == 6 || listing == "listing-fails-once" || listing == "listing-fails-at-end") &&
        QByteArray(argv[1]) == "with") {
        if (listing == "listing-fails-once") listingFailsOnce();
        PictureFile::setReader(QString::fromLocal8Bit(argv[2]),
                               {QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4])});
        std::printf("%s\n", outcome(QString::fromLocal8Bit(argv[5])).constData());
        if (listing == "listing-fails-at-end")
            listingFailsOnceListed(QString::fromLocal8Bit(argv[4]) + QStringLiteral("/orphan"));
        return 0;
    }
    const bool once = argc == 3 && QByteArray(argv[2]) == "once";
    const bool page = argc >= 3 && QByteArray(argv[1]) == "page";
    if (argc != 2 && !once && !page) return 2;
    if (argc == 2) {
        const QString path = QString::fromLocal8Bit(argv[1]);
        for (;;)
            PictureFile::read(path, [](QSize) { return QSize(200, 200); });
    }
    QStringList paths;
    for (int i = once ? 1 : 2; i < (once ? 2 : argc); ++i)
        paths << QString::fromLocal8Bit(argv[i]);
    // In their order, on as many threads as a List - Print window reads its thumbnails on.
    std::vector<QByteArray> outcomes(std::size_t(paths.size()));
    std::atomic<int> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < std::max(1, QThread::idealThreadCount() - 1); ++t)
        threads.emplace_back([&] {
            for (int i = next++; i < paths.size(); i = next++)
                outcomes[std::size_t(i)] = outcome(paths[i]);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const QByteArray& o : outcomes)
        std::printf("%s\n", o.constData());
    std::fflush(stdout);
    while (std::getchar() != EOF) {
    }
}
