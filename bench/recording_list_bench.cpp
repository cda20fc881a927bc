// The Recording List - Print window: its pages against prepared statements, its printed list against the
// Composers'.
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/kinds.h"
#include "platform/controls.h"
#include "platform/scripted_platform.h"
#include "platform/tab_strip.h"
#include "printing/printed_list.h"
#include "printing/qt_print_surface.h"
#include "recording/recording_list_items.h"
#include "recording/recording_list_window.h"
#include "recording/recording_printout.h"
#include "window_factories.h"
#include "windows/list/list_grid.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

// Measures the recording list window in two parts that share one catalogue and one AppContext.
// First it turns pages in the window and has Anchor read the Recordings of each page over a
// connection of its own. Then it narrows the record source to the Recordings to be printed and
// runs three printouts in turns, each on a CountingSurface that counts characters and records as
// they go to the PDF. The page part must come first, since the narrowed source would leave the
// window another selection. Both parts end by comparing how many records were handled with how
// many were expected.
const char* const About =
    "The Recording List - Print window on the generator's catalogue of N Recordings (10,000 records of\n"
    "every linked kind, or N when fewer; conductors, orchestras and performers through the relation\n"
    "tables; a picture on one Format and one Composer in ten, made real files), in one run:\n"
    "  - a page of Recordings with all 34 items chosen, turned to pages spread over the whole selection,\n"
    "    each measured against the goal of 50 ms and against an anchor that reads the same Recordings and\n"
    "    their linked records with prepared statements of its own (the same Recordings checked);\n"
    "  - the printed list of 10,000 Recordings (or N) to a PDF file against the printed list of the\n"
    "    Composers (every item chosen in both), per record (goal <= 2x), best of 5 taking turns; beside it\n"
    "    the characters each prints a record and the time per 1,000 characters, and the Recordings with as\n"
    "    many items as a Composer has. Each must print every record of its selection. The PDF files go to a\n"
    "    temporary folder, removed at the end.";

// Upper limits: main takes the smaller of each and the catalogue's size, so 500 Recordings give
// 500 printed and 500 records of each linked kind.
constexpr std::int64_t Printed = 10000, PerKind = 10000;

using bench::fail;

// The anchor of a page: the same Recordings and every linked record, read with prepared statements of
// its own, every column as text.
class Anchor {
  public:
    // Opens a read-only connection separate from the program's, so the two share no statements.
    // NOMUTEX leaves out SQLite's locking, so the connection must not be used by two threads at
    // once.
    explicit Anchor(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        // A negative cache size counts in KiB, so this is 32 MiB of cache; up to 1 GiB of the file
        // may be memory-mapped.
        sqlite3_exec(db_, "PRAGMA cache_size=-32768; PRAGMA mmap_size=1073741824;", nullptr, nullptr,
                     nullptr);
        // read() picks statements by their place here: 0 is the Recording, 1 to 3 its linked rows,
        // and 4, 6 and 8 the relations, each followed by the statement for its members. Changing
        // the order means changing read() too.
        const char* sql[] = {
            "SELECT * FROM Grabacion WHERE rowid=?",
            "SELECT * FROM Compositor WHERE Id=?",
            "SELECT * FROM Obra WHERE Id=?",
            "SELECT * FROM Soporte WHERE Id=?",
            "SELECT IdOrquesta FROM RelacionOrquesta WHERE IdGrabacion=? ORDER BY rowid",
            "SELECT Nombre FROM Orquesta WHERE IdOrquesta=?",
            "SELECT IdDirector FROM RelacionDirector WHERE IdGrabacion=? ORDER BY rowid",
            "SELECT Nombre, Apellidos FROM Director WHERE IdDirector=?",
            "SELECT IdInterprete FROM RelacionInterprete WHERE IdGrabacion=? ORDER BY rowid",
            "SELECT Nombre, Apellidos, Instrumento FROM Interprete WHERE IdInterprete=?",
        };
        // Prepared once and reused for each key, so parsing the SQL is not part of the measured
        // reads.
        for (const char* s : sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db_, s, -1, &st, nullptr);
            st_.push_back(st);
        }
    }
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    ~Anchor() {
        for (sqlite3_stmt* st : st_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    // The Recordings found, over every read.
    std::int64_t found = 0;
    // Follows the links of each Recording and returns the number of characters read, which also
    // gives the caller a result that depends on every read.
    std::size_t read(const std::vector<std::int64_t>& recordings) {
        std::size_t chars = 0;
        for (std::int64_t id : recordings) {
            // Asks for the first four columns. Their order in the table matters: links[1],
            // links[2] and links[3] are used as the ids of the Composer, Work and Format.
            std::vector<std::int64_t> links = rows(0, id, &chars, 4);
            // A Recording that is not there is skipped and not counted, so found falls behind the
            // number wanted and the final comparison shows it.
            if (links.empty()) continue;
            ++found;
            for (int k = 1; k <= 3; ++k)
                rows(k, links[static_cast<size_t>(k)], &chars);
            // Steps by two over the relation statements; k + 1 is the one that reads a member by
            // the id just found. For k = 4 the ids of RelacionOrquesta go to the statement on
            // Orquesta.
            for (int k = 4; k <= 8; k += 2)
                for (std::int64_t member : rows(k, id, &chars))
                    rows(k + 1, member, &chars);
        }
        return chars;
    }

  private:
    // Runs statement k for the key; the first column of each row (or the first n columns of the first).
    std::vector<std::int64_t> rows(int k, std::int64_t key, std::size_t* chars, int n = 0) {
        std::vector<std::int64_t> out;
        sqlite3_stmt* st = st_[static_cast<size_t>(k)];
        sqlite3_bind_int64(st, 1, key);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(st);
            for (int c = 0; c < columns; ++c) {
                // The text is fetched before its length is asked for, so that the length is that
                // of the UTF-8 form. A NULL column gives a null pointer and length 0, which adds
                // no characters.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                *chars +=
                    static_cast<std::size_t>(QString::fromUtf8(text, sqlite3_column_bytes(st, c)).size());
            }
            if (n > 0)
                for (int c = 0; c < n; ++c)
                    out.push_back(sqlite3_column_int64(st, c));
            else
                out.push_back(sqlite3_column_int64(st, 0));
        }
        // A statement must be reset before it can be bound to the next key.
        sqlite3_reset(st);
        return out;
    }
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> st_;
};

// What a printout drew: its characters, and its records by their first lines (" 1- /", " 2- /" ...).
struct Counts {
    long long chars = 0;
    std::int64_t records = 0;
};

// The PDF printer, counting what it draws.
class CountingSurface : public QtPrintSurface {
  public:
    // Keeps a reference to the counts, which must therefore outlive the surface.
    CountingSurface(std::unique_ptr<QPrinter> printer, Counts& counts)
        : QtPrintSurface(std::move(printer)), counts_(counts) {}

  protected:
    // Counts first, then lets the base class draw, so the PDF is really made and the small cost of
    // counting falls on each of the printouts alike.
    void drawText(const QString& text, double x, double y) override {
        // Allows one space at most before the number: " 7- /" and "12- /" start a record, while a
        // line with other text in front does not. Being static, the pattern is built only once.
        static const QRegularExpression recordStart(QStringLiteral("^ ?\\d+- /"));
        counts_.chars += text.size();
        if (recordStart.match(text).hasMatch()) ++counts_.records;
        QtPrintSurface::drawText(text, x, y);
    }

  private:
    Counts& counts_;
};

// Sets the counts back to zero with each new printer, so after several rounds they describe the
// last run and not the sum.
std::shared_ptr<PrintSurface> pdfPrinter(const QString& file, Counts& counts) {
    counts = {};
    return std::make_shared<CountingSurface>(bench::pdfPrinter(file), counts);
}

// A printout's own controls, as its window holds them.
struct PrintControls {
    QListWidget List;
    QProgressBar ProgressBar;
    PictureBox ImagenTmp;
    QString DialogoImagen;
    explicit PrintControls(const QStringList& titles, const std::vector<int>& chosen) {
        // Several rows can stay selected only in this mode; with single selection each
        // setSelected(true) would drop the one before.
        List.setSelectionMode(QAbstractItemView::MultiSelection);
        List.addItems(titles);
        // The numbers are rows of titles, so they must lie within it: item() returns null for a
        // row that does not exist.
        for (int i : chosen)
            List.item(i)->setSelected(true);
        ImagenTmp.Stretch = true;
        ImagenTmp.setSizeTw(1005, 1005);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::int64_t total = 1000000;
    QString dir = bench::keptCatalogues();
    bench::Options("bench_recording_list", About)
        .rows("Recordings in the catalogue", &total)
        .dir(&dir)
        .parse(argc, argv);
    // Must be set before the QApplication is made, since Qt chooses its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bench::Workspace workspace(dir);
    // Both follow from total, which is why the catalogue's name below needs only that number.
    const std::int64_t perKind = std::min(PerKind, total), printed = std::min(Printed, total);
    const QString folder =
        workspace.catalogue(QStringLiteral("recording-list-%1").arg(total),
                            {"--per-kind", QString::number(perKind), "--recordings", QString::number(total)},
                            [](const QString& folder) {
                                sqlite3* db = nullptr;
                                sqlite3_open(QDir(folder).filePath("DataVQ.mdb").toUtf8().constData(), &db);
                                bench::realPictures(db, folder, "Soporte");
                                bench::realPictures(db, folder, "Compositor");
                                sqlite3_close(db);
                            });
    const QString pdfs = bench::scratchFolder();

    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, folder);
    // A fixed size keeps the number of rows on a page, and so the work of a turn, the same from
    // run to run.
    ctx.clientArea()->resize(800, 560);
    ctx.clientArea()->show();
    DataControl& recordings = ctx.formBasesDatos.Data(Kinds::Grabacion);
    // Made after the catalogue is open, because the path comes from the context.
    Anchor anchor(ctx.databasePath());

    // The window through the strip, every item chosen, List.
    FormSolapas& strip = ctx.formSolapas();
    strip.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
    strip.TabRegistros1->setTab(3);
    strip.TabReg1Listar->setTab(6);
    auto& w = dynamic_cast<FormReg1LisGrabacion&>(ctx.registry().window(28));
    auto* list = w.control<QListWidget>("List");
    auto* vscroll = w.control<QScrollBar>("VScroll");
    list->selectAll();
    // The data control reads the selection's row ids when a row is first needed: its own cost, once per
    // selection, taken before List.
    auto t0 = Clock::now();
    // Positions count from 0, so this is the last record.
    recordings.setAbsolutePosition(recordings.RecordCount() - 1);
    (void)recordings.currentRowId();
    const double idsTime = secondsSince(t0);
    t0 = Clock::now();
    // click() runs the button's handler before it returns, so the time covers the whole listing of
    // page 1.
    w.control<QPushButton>("BtnListar")->click();
    const double listTime = secondsSince(t0);
    // The first turn finds the listed columns wider than the grid: 19 Recordings a page from here on.
    vscroll->setValue(2);
    // Read only after the turn to page 2, when the number of rows on a page has settled; before it
    // the maximum could belong to another page size.
    const int pages = vscroll->maximum();

    std::vector<double> window, anchors;
    std::int64_t anchorWanted = 0;
    // Gathers the anchor's character counts and is used in the return value, so the reads cannot
    // be dropped as having no effect.
    std::size_t sink = 0;
    // Pages 1 and 2 were turned above; the turns go to pages 3 and after.
    const int turns = pages > 3 ? 40 : 0;
    for (int k = 0; k < turns; ++k) {
        // Jumps about instead of going page by page, so neighbouring turns rarely touch the same
        // rows. With 1,003 pages, turn 1 gives 768143 % 1000 = 143, page 146, and turn 2 gives
        // 286, page 289. The result lies between 3 and pages - 1.
        const int page = 3 + static_cast<int>((static_cast<long long>(k) * 7919 * 97) % (pages - 3));
        t0 = Clock::now();
        vscroll->setValue(page);
        window.push_back(secondsSince(t0));
        std::vector<std::int64_t> ids;
        // Row 0 is the heading. Column 0 holds the Recording's number in the selection, from 1,
        // while setAbsolutePosition counts from 0: "58" becomes position 57. Rows with an empty
        // first cell hold no Recording. This lookup is outside both timings.
        for (int r = 1; r < w.grid()->Rows(); ++r) {
            const QString n = w.grid()->text(r, 0);
            if (n.isEmpty()) continue;
            recordings.setAbsolutePosition(n.toLongLong() - 1);
            ids.push_back(recordings.currentRowId().value());
        }
        double best = 1e300;
        // The best of three reads is kept, so the anchor is measured with its pages already in the
        // cache; the window gets a single try.
        for (int a = 0; a < 3; ++a) {
            const auto a0 = Clock::now();
            sink += anchor.read(ids);
            best = std::min(best, secondsSince(a0));
        }
        anchors.push_back(best);
        // Times 3 because found grows at each of the three reads: 19 Recordings on a page add 57.
        anchorWanted += static_cast<std::int64_t>(ids.size()) * 3;
    }
    if (turns > 0) {
        const double wMedian = bench::median(window), wMax = *std::max_element(window.begin(), window.end());
        const double aMedian = bench::median(anchors);
        std::printf("\nRecording List - Print window, %lld Recordings, all 34 items chosen (%d columns and "
                    "thumbnails), "
                    "%d pages\n",
                    static_cast<long long>(recordings.RecordCount()), w.NumColumnas, pages);
        std::printf("  the data control's first read of the selection's row ids %8.1f ms\n", idsTime * 1e3);
        std::printf("  List (page 1)                    %8.1f ms\n", listTime * 1e3);
        std::printf("  a page of %d, %d pages spread over the selection:\n", w.grid()->Rows() - 2, turns);
        std::printf(
            "    window  median %8.2f ms   slowest %8.2f ms   goal 50 ms: ratio %.2f (slowest %.2f)\n",
            wMedian * 1e3, wMax * 1e3, wMedian / 0.050, wMax / 0.050);
        std::printf(
            "    anchor  median %8.2f ms (the same Recordings and links by prepared statements)   window / "
            "anchor %.2fx\n",
            aMedian * 1e3, wMedian / aMedian);
        std::printf("  thumbnails decoded: %d\n", w.thumbnails().decodes());
        // Equal only if the anchor found each Recording in all its reads.
        bench::sameRows("Recordings the pages showed", anchorWanted, anchor.found);
    }

    // The printed lists: 10,000 Recordings and 10,000 Composers, every item chosen, to PDF files.
    recordings.setRecordSource(
        QStringLiteral("SELECT * FROM Grabacion WHERE IdGrabacion <= %1").arg(printed));
    // The new record source takes effect here; the count on the next line must be read after it.
    recordings.Refresh();
    // The selection was changed directly on the data control, so its recorded count is brought
    // into line by hand.
    ctx.formBasesDatos.state(Kinds::Grabacion).ContSel = recordings.RecordCount();
    std::vector<int> all(RecordingList::Count);
    for (int i = 0; i < RecordingList::Count; ++i)
        all[static_cast<size_t>(i)] = i;
    PrintControls recordingControls(RecordingList::titles(), all);
    RecordingPrintout recordingPrintout(ctx, recordingControls.List, &recordingControls.ProgressBar,
                                        recordingControls.ImagenTmp, recordingControls.DialogoImagen);
    // As many fields as a Composer has: name, surname, both dates, the notes and the picture.
    PrintControls fewControls(RecordingList::titles(), {0, 1, 2, 3, 32, 33});
    RecordingPrintout fewPrintout(ctx, fewControls.List, &fewControls.ProgressBar, fewControls.ImagenTmp,
                                  fewControls.DialogoImagen);
    const KindDef& composer = *Kinds::byTable("Compositor");
    QStringList composerTitles;
    std::vector<int> composerAll;
    // The index is taken before the title is added, so the first item gets 0, the second 1, and
    // all of them are chosen.
    for (const ColumnDef* c : composer.listItems()) {
        composerAll.push_back(static_cast<int>(composerTitles.size()));
        composerTitles << c->label;
    }
    PrintControls composerControls(composerTitles, composerAll);
    PrintedList composerPrintout(ctx, composer, composerControls.List, &composerControls.ProgressBar,
                                 composerControls.ImagenTmp, composerControls.DialogoImagen);
    // The lambdas below refer to these, so they are declared outside the rounds and stay valid for
    // the figures printed afterwards.
    Counts recCounts, fewCounts, comCounts;
    // Called for a new printer at each printing; the same file name is used again, so the file
    // left at the end is that of the last round.
    recordingPrintout.openPrinter = [&] {
        return pdfPrinter(QDir(pdfs).filePath("recordings.pdf"), recCounts);
    };
    fewPrintout.openPrinter = [&] {
        return pdfPrinter(QDir(pdfs).filePath("recordings-few.pdf"), fewCounts);
    };
    composerPrintout.openPrinter = [&] {
        return pdfPrinter(QDir(pdfs).filePath("composers.pdf"), comCounts);
    };
    double rec = 1e300, few = 1e300, com = 1e300;
    // The three printouts alternate within a round, so a slow spell of the machine does not fall
    // on one of them alone; the smallest time of each is kept.
    for (int round = 0; round < 5; ++round) {
        com = std::min(com, bench::secondsOf([&] { composerPrintout.BtnImprimir_Click(); }));
        rec = std::min(rec, bench::secondsOf([&] { recordingPrintout.BtnImprimir_Click(); }));
        few = std::min(few, bench::secondsOf([&] { fewPrintout.BtnImprimir_Click(); }));
    }
    if (!platform.messages.empty()) fail("message: " + platform.lastText());
    // Counted from the data and not taken from perKind, as this is the divisor for the time of one
    // Composer.
    const std::int64_t composerCount = ctx.formBasesDatos.Data(Kinds::Compositor).RecordCount();
    const double composers = static_cast<double>(composerCount);
    const double shown = static_cast<double>(recordings.RecordCount());
    std::printf("\nprinted lists to PDF, best of 5 taking turns (pages: Recordings %d, Composers %d)\n",
                recordingPrintout.PaginaImpresion, composerPrintout.PaginaImpresion);
    // Seconds over characters times 1e9 gives microseconds per 1,000 characters: 2 s for 4,000,000
    // characters is 500 us.
    auto row = [&](const QString& what, double count, double time, long long chars) {
        std::printf(
            "  %-40s %7.3f s %8.1f us a record %6.0f characters a record %6.1f us per 1,000 characters\n",
            qPrintable(what), time, time / count * 1e6, chars / count,
            time / static_cast<double>(chars) * 1e9);
    };
    const QString n = QLocale(QLocale::English).toString(static_cast<qlonglong>(printed));
    row(QLocale(QLocale::English).toString(static_cast<qlonglong>(composerCount)) + " Composers, all 6 items",
        composers, com, comCounts.chars);
    row(n + " Recordings, all 34 items", shown, rec, recCounts.chars);
    row(n + " Recordings, 6 items like those", shown, few, fewCounts.chars);
    // Each time is divided by its own number of records first, so the lists may differ in length:
    // 3 s for 10,000 Recordings against 2 s for 10,000 Composers is 1.50.
    const double perRecord = (rec / shown) / (com / composers);
    // The second figure divides by characters instead, which takes out the effect of a Recording
    // simply having more text to print.
    std::printf("  Recordings / Composers, all items: %.2f a record (goal <= 2), %.2f per character\n",
                perRecord, (rec / recCounts.chars) / (com / comCounts.chars));
    std::printf("  Recordings / Composers, 6 items each: %.2f a record, %.2f per character\n",
                (few / shown) / (com / composers), (few / fewCounts.chars) / (com / comCounts.chars));
    // The counts come from the last round and are set against the record count of the data, so a
    // printout that left records out would show here.
    bench::sameRows("Recordings printed, all items", recCounts.records, recordings.RecordCount());
    bench::sameRows("Recordings printed, 6 items", fewCounts.records, recordings.RecordCount());
    bench::sameRows("Composers printed", comCounts.records, composerCount);
    return sink == 0;
}
