// The Recording List - Print window on a generated catalogue of 1,000,000 Recordings (10,000 records of
// every linked kind; conductors, orchestras and performers through the relation tables; a picture on one
// Format and one Composer in ten, made real files), in one run:
//  - a page of 20 Recordings with all 34 items chosen, turned to pages spread over the whole selection,
//    each measured against the goal of 50 ms and against an anchor that reads the same Recordings and
//    their linked records with prepared statements of its own;
//  - the printed list of 10,000 Recordings to a PDF file against the printed list of 10,000 Composers
//    (every item chosen in both), per record (goal <= 2x), taking turns; beside it the characters each
//    prints a record and the time per 1,000 characters, and the Recordings with as many items as a
//    Composer has.
// The catalogue is written once by tools/make_catalogue and kept in /tmp for later runs.
// Usage: bench_recording_list [folder of the kept catalogue]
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
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

using bench::Clock;
using bench::secondsSince;

constexpr int Recordings = 1000000, PerKind = 10000, Printed = 10000;

// The catalogue, written once: a marker file says it is complete.
void ensureCatalogue(const QString& folder) {
    const QString marker = QDir(folder).filePath("complete");
    if (QFile::exists(marker)) return;
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath("DataVQ.mdb");
    std::printf("Writing the catalogue of %d Recordings in %s (kept for later runs)...\n", Recordings,
                qPrintable(folder));
    std::fflush(stdout);
    bench::generateOrExit({"--per-kind", QString::number(PerKind), "--recordings",
                           QString::number(Recordings), "--replace", "--quiet", path});
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    bench::realPictures(db, folder, "Soporte");
    bench::realPictures(db, folder, "Compositor");
    sqlite3_close(db);
    QFile f(marker);
    f.open(QIODevice::WriteOnly);
}

// The anchor of a page: the same Recordings and every linked record, read with prepared statements of
// its own, every column as text.
class Anchor {
  public:
    explicit Anchor(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_exec(db_, "PRAGMA cache_size=-32768; PRAGMA mmap_size=1073741824;", nullptr, nullptr,
                     nullptr);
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
        for (const char* s : sql) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db_, s, -1, &st, nullptr);
            st_.push_back(st);
        }
    }
    ~Anchor() {
        for (sqlite3_stmt* st : st_)
            sqlite3_finalize(st);
        sqlite3_close(db_);
    }
    std::size_t read(const std::vector<std::int64_t>& recordings) {
        std::size_t chars = 0;
        for (std::int64_t id : recordings) {
            std::vector<std::int64_t> links = rows(0, id, &chars, 4);
            for (int k = 1; k <= 3; ++k)
                rows(k, links[static_cast<size_t>(k)], &chars);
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
        sqlite3_reset(st);
        return out;
    }
    sqlite3* db_ = nullptr;
    std::vector<sqlite3_stmt*> st_;
};

// The PDF printer, counting the characters it draws.
class CountingSurface : public QtPrintSurface {
  public:
    CountingSurface(std::unique_ptr<QPrinter> printer, long long& chars)
        : QtPrintSurface(std::move(printer)), chars_(chars) {}

  protected:
    void drawText(const QString& text, double x, double y) override {
        chars_ += text.size();
        QtPrintSurface::drawText(text, x, y);
    }

  private:
    long long& chars_;
};

std::shared_ptr<PrintSurface> pdfPrinter(const QString& file, long long& chars) {
    chars = 0;
    return std::make_shared<CountingSurface>(bench::pdfPrinter(file), chars);
}

// A printout's own controls, as its window holds them.
struct PrintControls {
    QListWidget List;
    QProgressBar ProgressBar;
    PictureBox ImagenTmp;
    QString DialogoImagen;
    explicit PrintControls(const QStringList& titles, const std::vector<int>& chosen) {
        List.setSelectionMode(QAbstractItemView::MultiSelection);
        List.addItems(titles);
        for (int i : chosen)
            List.item(i)->setSelected(true);
        ImagenTmp.Stretch = true;
        ImagenTmp.setSizeTw(1005, 1005);
    }
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QStringLiteral("/tmp/tavorindela-bench-recordings-%1").arg(Recordings);
    ensureCatalogue(folder);

    ScriptedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, folder);
    ctx.clientArea()->resize(800, 560);
    ctx.clientArea()->show();
    DataControl& recordings = ctx.formBasesDatos.Data(Kinds::Grabacion);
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
    recordings.setAbsolutePosition(recordings.RecordCount() - 1);
    (void)recordings.currentRowId();
    const double idsTime = secondsSince(t0);
    t0 = Clock::now();
    w.control<QPushButton>("BtnListar")->click();
    const double listTime = secondsSince(t0);
    // The first turn finds the listed columns wider than the grid: 19 Recordings a page from here on.
    vscroll->setValue(2);
    const int pages = vscroll->maximum();

    std::vector<double> window, anchors;
    std::size_t sink = 0;
    const int turns = 40;
    for (int k = 0; k < turns; ++k) {
        const int page = 3 + static_cast<int>((static_cast<long long>(k) * 7919 * 97) % (pages - 3));
        t0 = Clock::now();
        vscroll->setValue(page);
        window.push_back(secondsSince(t0));
        std::vector<std::int64_t> ids;
        for (int r = 1; r < w.grid()->Rows(); ++r) {
            const QString n = w.grid()->text(r, 0);
            if (n.isEmpty()) continue;
            recordings.setAbsolutePosition(n.toLongLong() - 1);
            ids.push_back(recordings.currentRowId());
        }
        double best = 1e300;
        for (int a = 0; a < 3; ++a) {
            const auto a0 = Clock::now();
            sink += anchor.read(ids);
            best = std::min(best, secondsSince(a0));
        }
        anchors.push_back(best);
    }
    const double wMedian = bench::median(window), wMax = *std::max_element(window.begin(), window.end());
    const double aMedian = bench::median(anchors);
    std::printf(
        "\nRecording List - Print window, %lld Recordings, all 34 items chosen (%d columns and thumbnails), "
        "%d pages\n",
        static_cast<long long>(recordings.RecordCount()), w.NumColumnas, pages);
    std::printf("  the data control's first read of the selection's row ids %8.1f ms\n", idsTime * 1e3);
    std::printf("  List (page 1)                    %8.1f ms\n", listTime * 1e3);
    std::printf("  a page of %d, %d pages spread over the selection:\n", w.grid()->Rows() - 2, turns);
    std::printf("    window  median %8.2f ms   slowest %8.2f ms   goal 50 ms: ratio %.2f (slowest %.2f)\n",
                wMedian * 1e3, wMax * 1e3, wMedian / 0.050, wMax / 0.050);
    std::printf(
        "    anchor  median %8.2f ms (the same Recordings and links by prepared statements)   window / "
        "anchor %.2fx\n",
        aMedian * 1e3, wMedian / aMedian);
    std::printf("  thumbnails decoded: %d\n", w.thumbnails().decodes());

    // The printed lists: 10,000 Recordings and 10,000 Composers, every item chosen, to PDF files.
    recordings.setRecordSource(
        QStringLiteral("SELECT * FROM Grabacion WHERE IdGrabacion <= %1").arg(Printed));
    recordings.Refresh();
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
    for (const ColumnDef* c : composer.listItems()) {
        composerAll.push_back(static_cast<int>(composerTitles.size()));
        composerTitles << c->label;
    }
    PrintControls composerControls(composerTitles, composerAll);
    PrintedList composerPrintout(ctx, composer, composerControls.List, &composerControls.ProgressBar,
                                 composerControls.ImagenTmp, composerControls.DialogoImagen);
    const QString dir = QDir::tempPath();
    long long recChars = 0, fewChars = 0, comChars = 0;
    recordingPrintout.openPrinter = [&] {
        return pdfPrinter(dir + "/tavorindela-bench-recordings.pdf", recChars);
    };
    fewPrintout.openPrinter = [&] {
        return pdfPrinter(dir + "/tavorindela-bench-recordings-few.pdf", fewChars);
    };
    composerPrintout.openPrinter = [&] {
        return pdfPrinter(dir + "/tavorindela-bench-composers.pdf", comChars);
    };
    double rec = 1e300, few = 1e300, com = 1e300;
    for (int round = 0; round < 5; ++round) {
        t0 = Clock::now();
        composerPrintout.BtnImprimir_Click();
        com = std::min(com, secondsSince(t0));
        t0 = Clock::now();
        recordingPrintout.BtnImprimir_Click();
        rec = std::min(rec, secondsSince(t0));
        t0 = Clock::now();
        fewPrintout.BtnImprimir_Click();
        few = std::min(few, secondsSince(t0));
    }
    if (!platform.messages.empty()) std::printf("message: %s\n", qPrintable(platform.lastText()));
    const double composers = static_cast<double>(ctx.formBasesDatos.Data(Kinds::Compositor).RecordCount());
    const double printed = static_cast<double>(recordings.RecordCount());
    std::printf("\nprinted lists to PDF, best of 5 taking turns (pages: Recordings %d, Composers %d)\n",
                recordingPrintout.PaginaImpresion, composerPrintout.PaginaImpresion);
    auto row = [&](const char* what, double count, double time, long long chars) {
        std::printf(
            "  %-40s %7.3f s %8.1f us a record %6.0f characters a record %6.1f us per 1,000 characters\n",
            what, time, time / count * 1e6, chars / count, time / static_cast<double>(chars) * 1e9);
    };
    row("10,000 Composers, all 6 items (anchor)", composers, com, comChars);
    row("10,000 Recordings, all 34 items", printed, rec, recChars);
    row("10,000 Recordings, 6 items like those", printed, few, fewChars);
    const double perRecord = (rec / printed) / (com / composers);
    std::printf("  Recordings / Composers, all items: %.2f a record (goal <= 2), %.2f per character\n",
                perRecord, (rec / recChars) / (com / comChars));
    std::printf("  Recordings / Composers, 6 items each: %.2f a record, %.2f per character\n",
                (few / printed) / (com / composers), (few / fewChars) / (com / comChars));
    return sink == 0;
}
