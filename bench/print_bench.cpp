// The printed list of Composers to a PDF file against a plain QPainter loop drawing the same texts and
// pictures.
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

#include <cstdio>
#include <sqlite3.h>

namespace {

// Prints the same Composers twice a round and compares the time and memory of the two ways.
// NotingSurface stands in for the PDF printer, turns each call of the printout into a Drawn entry
// and passes a page of them at a time to PlainLoop, which draws them on its own QPdfWriter under
// its own clock. The same printout then runs again on an ordinary QtPrintSurface. Since the plain
// drawing happens inside the noting run, main subtracts it to get the printout's own work. The
// progress bar gives the moments at which memory is read for the printout.
const char* const About =
    "The printed list of the generator's Composers (notes of a few hundred characters, a picture on one\n"
    "record in ten, each made a picture file of its own) to a PDF file, every item chosen, against a plain\n"
    "loop that draws the same texts and pictures with QPainter on a QPdfWriter (goal <= 1.3), and the\n"
    "memory each holds while printing: the growth of the resident set from record 1,000 to the last\n"
    "record. The plain loop draws each page as soon as the printout has said what is on it (a run of the\n"
    "printout that notes its draws instead of making them, a page at a time): neither keeps what was\n"
    "drawn, at any size. Its figure is the time spent drawing; the rest of that run is the printout's own\n"
    "reading, wrapping, measuring and picture scaling. Two rounds, taking turns; the best of each. Both\n"
    "must print the same records.";

// What the printout draws, in device units, so that the plain loop can draw exactly the same.
struct Drawn {
    // Text uses text, font, colour and the corner of place; Picture uses text as a path and the
    // whole rectangle of place; Page uses no other field.
    enum { Text, Picture, Page } what;
    QString text; // or the picture's path
    QFont font;
    QColor colour;
    QRectF place; // text: its baseline point in place.topLeft()
};

// The plain loop: a QPdfWriter drawn on with QPainter, a page of noted draws at a time, each picture read
// from its file. Counts the records by their first lines ("1- /", "2- /" ...) and notes the resident set at
// record 1,000 and at the last.
class PlainLoop {
  public:
    // Positions arrive already in device units, so this resolution has to agree with that of the
    // printer that noted them, or everything would come out at another size.
    PlainLoop(const QString& file, std::int64_t records) : writer_(file), records_(records) {
        writer_.setResolution(QPrinter(QPrinter::HighResolution).resolution());
        writer_.setPageSize(QPageSize(QPageSize::A4));
    }
    void draw(const std::vector<Drawn>& page) {
        const auto t0 = bench::Clock::now();
        // The painter is begun at the first page, inside the timed part, and stays active across
        // pages until end().
        if (!painter_.isActive()) painter_.begin(&writer_);
        for (const Drawn& d : page) {
            switch (d.what) {
            case Drawn::Text:
                // Font and pen are set only when they change. colour_ starts as an invalid QColor,
                // so the first text with a valid colour sets the pen.
                if (d.font != font_) {
                    font_ = d.font;
                    painter_.setFont(font_);
                }
                if (d.colour != colour_) {
                    colour_ = d.colour;
                    painter_.setPen(colour_);
                }
                painter_.drawText(d.place.topLeft(), d.text);
                if (d.text.contains(QLatin1String("- /"))) {
                    ++record;
                    // With exactly 1,000 records both readings are taken at the same line and the
                    // growth is 0; with fewer this one stays 0, and main prints no growth.
                    if (record == 1000) mbAt1000 = bench::residentMb();
                    if (record == records_) mbAtEnd = bench::residentMb();
                }
                break;
            case Drawn::Picture:
                // The file is loaded and decoded at each draw, so that cost is part of the plain
                // loop's time.
                painter_.drawImage(d.place, QImage(d.text));
                break;
            case Drawn::Page:
                writer_.newPage();
                break;
            }
        }
        seconds += bench::secondsSince(t0);
    }
    // Ending the painter finishes the PDF, so its time is added to the drawing time.
    void end() {
        const auto t0 = bench::Clock::now();
        painter_.end();
        seconds += bench::secondsSince(t0);
    }
    double seconds = 0, mbAt1000 = 0, mbAtEnd = 0;
    std::int64_t record = 0;

  private:
    // Declared before painter_ so that it is destroyed after it: a QPainter must not outlive the
    // device it paints on.
    QPdfWriter writer_;
    QPainter painter_;
    QFont font_;
    QColor colour_;
    std::int64_t records_;
};

// The printer that notes the draws of a page instead of making them, and hands each page to the plain loop.
class NotingSurface : public QtPrintSurface {
  public:
    NotingSurface(std::unique_ptr<QPrinter> printer, PlainLoop& plain, const QString& picturePath)
        : QtPrintSurface(std::move(printer)), plain_(plain), picturePath_(picturePath) {
        // The parameter named printer has been moved from by now; this-> reaches the base class's
        // accessor instead.
        dpi_ = this->printer().resolution();
    }
    // The scaled image is ignored. The entry takes the path that picturePath_ holds at this
    // moment, so the caller's string must already name the picture being printed.
    void PaintPicture(const QImage&, double x, double y, double width, double height) override {
        page_.push_back(
            {Drawn::Picture, picturePath_, {}, {}, QRectF(dev(x), dev(y), dev(width), dev(height))});
    }
    // The page break goes in as the last entry, so the plain loop starts its new page only after
    // drawing everything noted for the old one.
    void NewPage() override {
        page_.push_back({Drawn::Page, {}, {}, {}, {}});
        handOver();
    }
    // No NewPage follows the last page, so its entries are still waiting here and must be drawn
    // before the painter ends.
    void EndDoc() override {
        handOver();
        plain_.end();
    }

  protected:
    // Notes the text without calling the base class. The y given is the top of the text while
    // QPainter wants the baseline, so the ascent is added, measured on the printer to be in device
    // units.
    void drawText(const QString& text, double x, double y) override {
        QFont f(FontName());
        f.setPointSizeF(FontSize());
        f.setBold(FontBold());
        f.setKerning(false);
        const double ascent = QFontMetricsF(f, &printer()).ascent();
        page_.push_back({Drawn::Text, text, f, vbColor(ForeColor()), QRectF(dev(x), dev(y) + ascent, 0, 0)});
    }

  private:
    void handOver() {
        plain_.draw(page_);
        page_.clear();
    }
    // There are 1,440 twips to an inch: at 1,200 dots per inch, 720 twips become 720 * 1200 / 1440
    // = 600 units.
    double dev(double twips) const { return twips * dpi_ / 1440.0; }
    std::vector<Drawn> page_;
    PlainLoop& plain_;
    const QString& picturePath_;
    double dpi_;
};

} // namespace

int main(int argc, char** argv) {
    std::int64_t records = 10000;
    QString dir;
    bench::WindowsBench session(
        argc, argv, bench::Options("bench_print", About).rows("Composers printed", &records).dir(&dir), dir);
    // The number of records is part of the name, so catalogues of different sizes do not share
    // one.
    const QString folder = session.workspace.catalogue(
        QStringLiteral("print-composers-%1").arg(records),
        {"--per-kind", QString::number(records), "--kinds", "Compositor"}, [](const QString& folder) {
            sqlite3* db = nullptr;
            sqlite3_open(bench::catalogueFile(folder).toUtf8().constData(), &db);
            bench::realPictures(db, folder, "Compositor");
            sqlite3_close(db);
        });
    const QString out = session.workspace.scratch();
    session.open(folder);
    ScriptedPlatform& platform = session.platform;
    AppContext& ctx = session.ctx;
    bench::ComposersPrintout composers(ctx);
    const std::int64_t count = ctx.formBasesDatos.Data(composers.kind.dataIndex).RecordCount();
    QProgressBar& bar = composers.bar;
    const QString& DialogoImagen = composers.DialogoImagen;
    PrintedList& printout = *composers.printout;

    double mbAt1000 = 0, mbAtEnd = 0;
    // Fires in the noting run as well as in the direct one, each overwriting the last; the figures
    // must be copied right after the direct run.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) {
        if (value == 1000) mbAt1000 = bench::residentMb();
        if (value == count) mbAtEnd = bench::residentMb();
    });

    double best = 1e300, plainBest = 1e300, noting = 1e300, plain1000 = 0, plainEnd = 0, list1000 = 0,
           listEnd = 0;
    std::int64_t plainRecords = 0;
    for (int round = 0; round < 2; ++round) {
        // A new loop each round, so its seconds and record count start from zero.
        PlainLoop plain(QDir(out).filePath("plain.pdf"), count);
        printout.openPrinter = [&] {
            return std::make_shared<NotingSurface>(bench::pdfPrinter(QDir(out).filePath("noted.pdf")), plain,
                                                   DialogoImagen);
        };
        const double both = bench::secondsOf([&] { printout.BtnImprimir_Click(); });
        plainBest = std::min(plainBest, plain.seconds);
        // If the whole run takes 5 s and the plain drawing inside it 2 s, the printout's own work
        // is 3 s.
        noting = std::min(noting, both - plain.seconds);
        plainRecords = plain.record;
        // Memory is taken from the first round only: a later one can reuse what the process
        // already holds and would show less growth.
        if (round == 0) plain1000 = plain.mbAt1000, plainEnd = plain.mbAtEnd;

        printout.openPrinter = [&] {
            return std::make_shared<QtPrintSurface>(bench::pdfPrinter(QDir(out).filePath("list.pdf")));
        };
        best = std::min(best, bench::secondsOf([&] { printout.BtnImprimir_Click(); }));
        if (round == 0) list1000 = mbAt1000, listEnd = mbAtEnd;
    }
    // One message during either kind of run makes the program stop with 1 before it prints a
    // figure.
    if (!platform.messages.empty()) {
        std::fprintf(stderr, "message: %s\n", qPrintable(platform.lastText()));
        return 1;
    }

    std::printf("printed list of %lld Composers to PDF (%d pages, %lld bytes)\n",
                static_cast<long long>(count), printout.PaginaImpresion,
                static_cast<long long>(QFileInfo(QDir(out).filePath("list.pdf")).size()));
    std::printf("  printout          %8.3f s   plain QPainter loop %8.3f s   ratio %.2f (goal <= 1.3)\n",
                best, plainBest, best / plainBest);
    std::printf("  the printout without drawing (reading, wrapping, measuring, scaling pictures) %.3f s\n",
                noting);
    std::printf("  per record        %8.1f us  plain loop          %8.1f us\n", best / count * 1e6,
                plainBest / count * 1e6);
    if (count >= 1000)
        std::printf("  resident growth from record 1,000 to the end: printout %.1f MB, plain loop %.1f MB\n",
                    listEnd - list1000, plainEnd - plain1000);
    bench::sameRows("records printed", count, plainRecords);
    return 0;
}
