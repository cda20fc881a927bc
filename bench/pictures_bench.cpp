// The memory and the time a picture takes to read, for picture files small on disk that are large once
// decoded, each beside an anchor of 8 bits a channel with as many pixels; then the printed list of Composers
// with such pictures beside the same list with the anchor's.
#include "bench_support.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/picture_loader.h"
#include "printing/printed_list.h"
#include "printing/qt_print_surface.h"
#include "support/costly_pictures.h"
#include "support/peak_memory.h"

#include <QImageReader>
#include <QProgressBar>

#include <cstdio>

namespace {

const char* const About =
    "The memory and the time one picture takes to read as the Show - Edit window reads it (fitted into\n"
    "its 3000-twip box, on the window's thread), for picture files small on disk that declare SIDE x SIDE\n"
    "pixels: a TIFF file of four 32-bit floats a pixel and a PNG file of 16 bits a channel, each beside\n"
    "an anchor of 8 bits a channel with as many pixels that the program reads (a TIFF file in the same\n"
    "strips, a PNG file reduced as it is decoded). Then the printed list to a PDF file of N Composers\n"
    "whose pictures are the TIFF file of floats, beside the same list with the anchor's TIFF file (goal:\n"
    "no picture makes the program hold 512 MB more, none takes longer than its anchor). The memory is\n"
    "the high-water mark of the resident set, reset before each (/proc/self/clear_refs), less the\n"
    "resident set then; the time is the best of the runs.";

struct Measure {
    double seconds = 1e300, peakMb = 0;
    bool loaded = false;
};

// The picture read as the Show - Edit window reads it, runs times: the best time, the largest peak.
Measure readAsShown(const QString& path, int runs) {
    Measure m;
    for (int i = 0; i < runs; ++i) {
        PictureBox box;
        QString name = path;
        PeakMemory peak;
        m.seconds = std::min(m.seconds, bench::secondsOf([&] { CargaImagen(box, name, 3000, 3000); }));
        m.peakMb = std::max(m.peakMb, static_cast<double>(peak.increase()) / 1e6);
        m.loaded = !name.isEmpty();
    }
    return m;
}

// A picture file in the workspace, made when missing (under another name first, so that one cut short is
// made again).
QString kept(const bench::Workspace& workspace, const QString& name,
             const std::function<void(const QString&)>& make) {
    const QString path = workspace.filePath(name);
    if (QFile::exists(path)) return path;
    const QString part = path + ".part";
    make(part);
    if (!QFile::rename(part, path)) bench::fail(QStringLiteral("cannot name %1").arg(path));
    return path;
}

void printFigure(const char* what, const Measure& m) {
    std::printf("  %-44s %10.2f ms   peak %8.1f MB   %s\n", what, m.seconds * 1e3, m.peakMb,
                m.loaded ? "shown reduced" : "a picture that cannot be loaded");
}

void printRatio(const Measure& m, const Measure& anchor) {
    std::printf("  %-44s time %.3g   ", "ratio to the anchor", m.seconds / anchor.seconds);
    if (anchor.peakMb >= 0.1)
        std::printf("peak %.3g\n", m.peakMb / anchor.peakMb);
    else
        std::printf("peak: the anchor's under 0.1 MB\n");
}

} // namespace

int main(int argc, char** argv) {
    std::int64_t records = 30, side = 10000, runs = 2;
    QString dir;
    bench::WindowsBench session(argc, argv,
                                bench::Options("bench_pictures", About)
                                    .rows("Composers printed", &records)
                                    .number("--side", "SIDE", "pixels a side of each picture", &side)
                                    .runs("runs of each picture's read", &runs)
                                    .dir(&dir),
                                dir);
    if (!PeakMemory().available())
        bench::fail("this system does not reset the resident set's high-water mark");
    const auto n = static_cast<quint32>(std::min<std::int64_t>(side, 65535));
    const QByteArray cyan8("\x00\x80\x80\xFF", 4);
    const bench::Workspace& workspace = session.workspace;
    const QString floats = kept(workspace, QStringLiteral("floats-%1.tif").arg(n),
                                [&](const QString& p) { costly::floatTiff(p, n); });
    const QString floatsAnchor =
        kept(workspace, QStringLiteral("anchor-%1.tif").arg(n),
             [&](const QString& p) { costly::tiff(p, n, n, 4, 8, 1, 2, cyan8, 100); });
    const QString deep = kept(workspace, QStringLiteral("deep-%1.png").arg(n),
                              [&](const QString& p) { costly::deepPng(p, n); });
    const QString deepAnchor = kept(workspace, QStringLiteral("anchor-%1.png").arg(n),
                                    [&](const QString& p) { costly::png(p, n, n, 8, 6, cyan8); });

    std::printf("one picture of %u x %u pixels read at the Show - Edit window's size; best of %lld runs\n", n,
                n, static_cast<long long>(runs));
    const struct {
        const char *what, *anchorWhat;
        QString file, anchor;
    } pictures[] = {
        {"TIFF, four 32-bit floats a pixel", "anchor: TIFF, 8 bits a channel", floats, floatsAnchor},
        {"PNG, 16 bits a channel", "anchor: PNG, 8 bits a channel", deep, deepAnchor},
    };
    for (const auto& p : pictures) {
        const QSize size = QImageReader(p.file).size(), anchorSize = QImageReader(p.anchor).size();
        if (size.width() != anchorSize.width())
            bench::fail(QStringLiteral("the %1 file and its anchor differ in width").arg(p.what));
        bench::sameRows(
            qPrintable(QStringLiteral("rows of pixels of the %1 file and of its anchor").arg(p.what)),
            size.height(), anchorSize.height());
        const Measure m = readAsShown(p.file, static_cast<int>(runs));
        const Measure a = readAsShown(p.anchor, static_cast<int>(runs));
        printFigure(p.what, m);
        printFigure(p.anchorWhat, a);
        printRatio(m, a);
    }

    // The printed list of the Composers, every item chosen, each Composer's picture the file given.
    const QString folder = workspace.composers(records);
    session.open(folder);
    AppContext& ctx = session.ctx;
    bench::ComposersPrintout composers(ctx);
    DataControl& data = ctx.formBasesDatos.Data(composers.kind.dataIndex);
    QProgressBar& bar = composers.bar;
    const QString& DialogoImagen = composers.DialogoImagen;
    PrintedList& printout = *composers.printout;
    const QString out = workspace.scratch();
    printout.openPrinter = [&] {
        return std::make_shared<QtPrintSurface>(bench::pdfPrinter(QDir(out).filePath("list.pdf")));
    };
    // The last record the progress bar told (it is emptied at the end).
    int reached = 0;
    QObject::connect(&bar, &QProgressBar::valueChanged,
                     [&](int value) { reached = std::max(reached, value); });
    const auto print = [&](const QString& picture) {
        ctx.db.exec(
            QStringLiteral("UPDATE Compositor SET Imagen = '%1'").arg(QString(picture).replace("'", "''")));
        data.Refresh();
        reached = 0;
        PeakMemory peak;
        Measure m;
        m.seconds = bench::secondsOf([&] { printout.BtnImprimir_Click(); });
        m.peakMb = static_cast<double>(peak.increase()) / 1e6;
        m.loaded = !DialogoImagen.isEmpty();
        return std::pair{m, static_cast<std::int64_t>(reached)};
    };
    const auto [printed, printedRecords] = print(floats);
    const auto [anchor, anchorRecords] = print(floatsAnchor);
    if (!session.platform.messages.empty()) bench::fail("message: " + session.platform.lastText());
    std::printf("printed list of %lld Composers to PDF, each with the same picture file\n",
                static_cast<long long>(records));
    printFigure("TIFF, four 32-bit floats a pixel", printed);
    printFigure("anchor: TIFF, 8 bits a channel", anchor);
    printRatio(printed, anchor);
    std::printf("  %-44s %10.2f ms   anchor %.2f ms\n", "per record", printed.seconds / double(records) * 1e3,
                anchor.seconds / double(records) * 1e3);
    bench::sameRows("records printed", printedRecords, anchorRecords);
    return 0;
}
