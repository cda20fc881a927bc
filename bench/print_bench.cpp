// The printed list of 10,000 Composers (notes of a few hundred characters, a picture on one record
// in ten) to a PDF file, measured in one run against a plain loop that draws the same lines and
// pictures with QPainter on a QPdfWriter (goal <= 1.5), and the memory each holds while printing:
// the growth of the resident set from record 1,000 to the last record, beside the plain loop's.
// The catalogue comes from tools/make_catalogue; its picture paths are made real picture files.
// Usage: bench_print [records] [folder of a catalogue whose pictures exist]
#include "bench_support.h"
#include "core/app_context.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "platform/units.h"
#include "printing/printed_list.h"
#include "printing/qt_print_surface.h"
#include "window_factories.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProgressBar>
#include <QTemporaryDir>

#include <cstdio>
#include <sqlite3.h>

namespace {

// A catalogue of Composers from the generator; the picture paths it writes (one record in ten) are
// made real: each becomes a picture file of its own in the folder.
void generate(const QString& folder, int rows) {
    const QString path = QDir(folder).filePath("DataVQ.mdb");
    bench::generateOrExit({"--per-kind", QString::number(rows), "--kinds", "Compositor", "--quiet", path});
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    bench::realPictures(db, folder, "Compositor");
    sqlite3_close(db);
}

// What the printout draws, in device units, so that the plain loop can draw exactly the same.
struct Drawn {
    enum { Text, Picture, Page } what;
    QString text; // or the picture's path
    QFont font;
    QColor colour;
    QRectF place; // text: its baseline point in place.topLeft()
};

// The printer that notes the draws instead of making them.
class NotingSurface : public QtPrintSurface {
  public:
    NotingSurface(std::unique_ptr<QPrinter> printer, std::vector<Drawn>& out, const QString& picturePath)
        : QtPrintSurface(std::move(printer)), out_(out), picturePath_(picturePath) {
        dpi_ = this->printer().resolution();
    }
    void PaintPicture(const QImage&, double x, double y, double width, double height) override {
        out_.push_back(
            {Drawn::Picture, picturePath_, {}, {}, QRectF(dev(x), dev(y), dev(width), dev(height))});
    }
    void NewPage() override { out_.push_back({Drawn::Page, {}, {}, {}, {}}); }
    void EndDoc() override {}

  protected:
    void drawText(const QString& text, double x, double y) override {
        QFont f(FontName());
        f.setPointSizeF(FontSize());
        f.setBold(FontBold());
        f.setKerning(false);
        const double ascent = QFontMetricsF(f, &printer()).ascent();
        out_.push_back({Drawn::Text, text, f, vbColor(ForeColor()), QRectF(dev(x), dev(y) + ascent, 0, 0)});
    }

  private:
    double dev(double twips) const { return twips * dpi_ / 1440.0; }
    std::vector<Drawn>& out_;
    const QString& picturePath_;
    double dpi_;
};

// The plain loop: the same texts and pictures, each picture read from its file.
double plainLoop(const std::vector<Drawn>& drawn, const QString& file, double& mbAt1000, double& mbAtEnd,
                 int records) {
    const auto t0 = bench::Clock::now();
    QPdfWriter writer(file);
    writer.setResolution(QPrinter(QPrinter::HighResolution).resolution());
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    int record = 0;
    QFont font;
    QColor colour;
    for (const Drawn& d : drawn) {
        switch (d.what) {
        case Drawn::Text:
            if (d.font != font) {
                font = d.font;
                painter.setFont(font);
            }
            if (d.colour != colour) {
                colour = d.colour;
                painter.setPen(colour);
            }
            painter.drawText(d.place.topLeft(), d.text);
            // Each record's first line starts with its number: "1- /", "2- /" ...
            if (d.text.contains(QLatin1String("- /"))) {
                ++record;
                if (record == 1000) mbAt1000 = bench::residentMb();
                if (record == records) mbAtEnd = bench::residentMb();
            }
            break;
        case Drawn::Picture:
            painter.drawImage(d.place, QImage(d.text));
            break;
        case Drawn::Page:
            writer.newPage();
            break;
        }
    }
    painter.end();
    return bench::secondsSince(t0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 10000;
    QTemporaryDir dir;
    QString folder = dir.path();
    if (argc > 2) {
        folder = QString::fromLocal8Bit(argv[2]);
    } else {
        generate(folder, records);
    }
    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, folder);
    const KindDef& kind = *Kinds::byTable("Compositor");
    const int count = static_cast<int>(ctx.formBasesDatos.Data(kind.dataIndex).RecordCount());
    QListWidget list;
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    for (const ColumnDef* c : kind.listItems())
        list.addItem(c->label);
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setSelected(true);
    QProgressBar bar;
    PictureBox ImagenTmp;
    ImagenTmp.Stretch = true;
    ImagenTmp.setSizeTw(1005, 1005);
    QString DialogoImagen;
    PrintedList printout(ctx, kind, list, &bar, ImagenTmp, DialogoImagen);

    // What the printout draws, noted once.
    std::vector<Drawn> drawn;
    printout.openPrinter = [&] {
        return std::make_shared<NotingSurface>(bench::pdfPrinter(dir.filePath("noted.pdf")), drawn,
                                               DialogoImagen);
    };
    const double noting = bench::secondsOf([&] { printout.BtnImprimir_Click(); });

    double mbAt1000 = 0, mbAtEnd = 0;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) {
        if (value == 1000) mbAt1000 = bench::residentMb();
        if (value == count) mbAtEnd = bench::residentMb();
    });
    printout.openPrinter = [&] {
        return std::make_shared<QtPrintSurface>(bench::pdfPrinter(dir.filePath("list.pdf")));
    };

    double best = 1e300, plainBest = 1e300, plain1000 = 0, plainEnd = 0, list1000 = 0, listEnd = 0;
    for (int round = 0; round < 2; ++round) {
        double a = 0, b = 0;
        if (!qEnvironmentVariableIsSet("BENCH_PRINTOUT_ONLY"))
            plainBest = std::min(plainBest, plainLoop(drawn, dir.filePath("plain.pdf"), a, b, count));
        if (round == 0) plain1000 = a, plainEnd = b;
        best = std::min(best, bench::secondsOf([&] { printout.BtnImprimir_Click(); }));
        if (round == 0) list1000 = mbAt1000, listEnd = mbAtEnd;
    }
    if (!platform.messages.empty()) std::printf("message: %s\n", qPrintable(platform.lastText()));

    std::printf("printed list of %d Composers to PDF (%d pages, %lld bytes)\n", count,
                printout.PaginaImpresion, static_cast<long long>(QFileInfo(dir.filePath("list.pdf")).size()));
    std::printf("  printout          %8.3f s   plain QPainter loop %8.3f s   ratio %.2f (goal <= 1.5)\n",
                best, plainBest, best / plainBest);
    std::printf("  the printout without drawing (reading, wrapping, measuring, scaling pictures) %.3f s\n",
                noting);
    std::printf("  per record        %8.1f us  plain loop          %8.1f us\n", best / count * 1e6,
                plainBest / count * 1e6);
    std::printf("  resident growth from record 1,000 to the end: printout %.1f MB, plain loop %.1f MB\n",
                listEnd - list1000, plainEnd - plain1000);
    return 0;
}
