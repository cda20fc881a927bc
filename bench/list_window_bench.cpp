// The List - Print window on a generated catalogue of 1,000,000 Works (notes of a few hundred
// characters, a picture on one record in ten), in one run: List with every field chosen, a turn to the last
// page, zoom 1 -> 20 -> 1, then the grid's Home, Page Down and End keys (which page as the bar does). Each
// step of the window is measured against reading the same page's rows, every column as text, with a
// prepared statement by rowid (goal <= 2x). A step runs right after the window was painted, as it does
// for a user, so the anchor is measured the same way: its read right after a paint of the window. The same
// read repeated at once, with everything it touches in the processor's caches, is printed beside it. The
// first run of the steps decodes the thumbnails; the best of the runs after it finds them cached (the decodes
// run on other threads, waited for between the steps). Painting the window is measured apart. The window's
// memory is compared on a selection of 1,000 and of all the records.
// Then a page of large pictures (largePictures below): the page turn with scans of 9999 x 10000 pixels
// against the same turn without pictures, and the thumbnails against the same decodes on every core.
// Usage: bench_list_window --help
#include "bench_support.h"
#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "pictures/picture_file.h"
#include "platform/controls.h"
#include "platform/unattended_platform.h"
#include "window_factories.h"
#include "windows/list/list_grid.h"
#include "windows/list/list_window.h"
#include "windows/list/thumbnails.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

using bench::Clock;
using bench::residentKb;
using bench::secondsBetween;
using bench::secondsSince;

constexpr int Pictures = 50;

// A catalogue of Works written by tools/make_catalogue. Its picture paths (one record in ten) name
// files of another computer; they are pointed at a few dozen pictures written here, so that the
// thumbnails are really decoded.
void generate(const QString& folder, int rows) {
    const QString path = QDir(folder).filePath("DataVQ.mdb");
    bench::generateOrExit({"--per-kind", QString::number(rows), "--kinds", "Obra", "--quiet", path});
    for (int i = 0; i < Pictures; ++i) {
        QImage image(640 + i, 480, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 7 % 360, 200, 200));
        image.save(QDir(folder).filePath(QStringLiteral("picture%1.jpg").arg(i)));
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const QByteArray sql = QStringLiteral("UPDATE Obra SET Imagen = '%1/picture' || (rowid % %2) || '.jpg' "
                                          "WHERE Imagen <> ''")
                               .arg(QString(folder).replace("'", "''"))
                               .arg(Pictures)
                               .toUtf8();
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The anchor: the page's rows read by rowid with one prepared statement, every column as text.
class Anchor {
  public:
    explicit Anchor(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db_, "PRAGMA cache_size=-32768; PRAGMA mmap_size=268435456;", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db_, "SELECT * FROM Obra WHERE rowid=?", -1, &st_, nullptr);
    }
    ~Anchor() {
        sqlite3_finalize(st_);
        sqlite3_close(db_);
    }
    std::int64_t found = 0; // rows read, over every read
    std::size_t read(const std::vector<std::int64_t>& ids) {
        std::size_t chars = 0;
        for (std::int64_t id : ids) {
            sqlite3_bind_int64(st_, 1, id);
            if (sqlite3_step(st_) == SQLITE_ROW) {
                ++found;
                const int n = sqlite3_column_count(st_);
                for (int c = 0; c < n; ++c) {
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
                    chars += static_cast<std::size_t>(
                        QString::fromUtf8(text, sqlite3_column_bytes(st_, c)).size());
                }
            }
            sqlite3_reset(st_);
        }
        return chars;
    }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
};

struct Step {
    const char* name;
    std::function<void()> run;
    bool timed = true;
    double first = 0, best = 1e300, anchor = 1e300, warm = 1e300, paint = 1e300;
};

// A page of large pictures: 40 Composers, each with its own scan of 9999 x 10000 pixels (a JPEG, under
// the picture reader's 100-million-pixel guard), listed with their names. The turn from page 1 to page 2
// is measured with "Image" chosen and page 2's thumbnails not decoded yet (their files were changed since,
// so the cache finds none), against the same turn without "Image": the time to a usable window (the turn
// and a paint of the window, goal <= 2x). The time from the turn until every thumbnail of the page shows
// its picture is measured against the same twenty decodes run at once on every core of the machine
// (goal: within that time). The same decodes one after another, what a turn cost when the window
// decoded its thumbnails itself, are printed beside them.
void largePictures() {
    constexpr int Composers = 40, PerPage = 20, Runs = 7;
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("DataVQ.mdb");
    bench::generateOrExit(
        {"--per-kind", QString::number(Composers), "--kinds", "Compositor", "--quiet", path});
    std::printf("\nWriting %d scans of 9999 x 10000 pixels...\n", Composers);
    QStringList scans;
    {
        QImage scan(9999, 10000, QImage::Format_RGB32);
        for (int y = 0; y < scan.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(scan.scanLine(y));
            for (int x = 0; x < scan.width(); ++x)
                line[x] = qRgb((x / 7 + y / 13) % 256, (x * 3) % 256, (y * 5) % 256);
        }
        const QString first = QDir(dir.path()).filePath("scan0.jpg");
        scan.save(first, "JPG", 85);
        scans << first;
        for (int i = 1; i < Composers; ++i) {
            scans << QDir(dir.path()).filePath(QStringLiteral("scan%1.jpg").arg(i));
            QFile::copy(first, scans.back());
        }
    }
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE Compositor SET Imagen = ? WHERE rowid = ?", -1, &st, nullptr);
    for (int i = 0; i < Composers; ++i) {
        const QByteArray file = scans[i].toUtf8();
        sqlite3_bind_text(st, 1, file.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(st, 2, i + 1);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);

    UnattendedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, dir.path());
    ctx.clientArea()->resize(800, 560);
    ctx.clientArea()->show();
    FormSolapas& strip = ctx.formSolapas();
    strip.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
    strip.TabRegistros1->setTab(3);
    strip.TabReg1Listar->setTab(0);
    if (ctx.VentanaMostrandose != 22) strip.TabReg1Listar->Click(0);
    auto& w = static_cast<ListWindow&>(ctx.registry().window(22));
    auto* list = w.control<QListWidget>("List");
    auto* vscroll = w.control<QScrollBar>("VScroll");
    auto listWith = [&](bool image) {
        list->clearSelection();
        list->item(0)->setSelected(true);
        list->item(1)->setSelected(true);
        list->item(list->count() - 1)->setSelected(image);
        w.control<QPushButton>("BtnListar")->click();
        while (!w.thumbnails().idle())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    // The turn to page 2 and a paint of the window.
    auto turn = [&] {
        vscroll->setValue(1);
        (void)w.root()->grab();
        const auto t0 = Clock::now();
        vscroll->setValue(2);
        (void)w.root()->grab();
        return std::make_pair(t0, secondsSince(t0));
    };
    auto everyThumbnailShown = [&] {
        for (int i = 0; i < PerPage; ++i) {
            const QImage& shown = w.Imagen(i)->picture();
            if (shown.isNull() || shown.cacheKey() == thumbnailPlaceholder().cacheKey()) return false;
        }
        return true;
    };

    double plain = 1e300;
    listWith(false);
    for (int run = 0; run < Runs; ++run)
        plain = std::min(plain, turn().second);

    listWith(true);
    double usable = 1e300, shown = 1e300, parallel = 1e300, serial = 1e300;
    bool allShown = true;
    const int decodesBefore = w.thumbnails().decodes();
    for (int run = 0; run < Runs; ++run) {
        // Page 2's files changed since: the cache holds none of their thumbnails.
        const QDateTime changed = QDateTime::currentDateTime().addSecs(run + 1);
        for (int i = PerPage; i < Composers; ++i) {
            QFile file(scans[i]);
            file.open(QIODevice::ReadWrite);
            file.setFileTime(changed, QFileDevice::FileModificationTime);
        }
        const auto [t0, step] = turn();
        usable = std::min(usable, step);
        while (!w.thumbnails().idle())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        shown = std::min(shown, secondsSince(t0));
        allShown = allShown && everyThumbnailShown();

        // The anchors: the same decodes at the thumbnails' size, at once on every core, then one by one.
        const QSize size = w.Imagen(0)->picture().size();
        auto decode = [&](int i) {
            (void)PictureFile::read(scans[PerPage + i], [&](QSize) { return size; });
        };
        const auto p0 = Clock::now();
        std::atomic<int> next = 0;
        std::vector<std::thread> cores;
        for (int c = 0; c < std::max(1, QThread::idealThreadCount()); ++c)
            cores.emplace_back([&] {
                for (int i = next++; i < PerPage; i = next++)
                    decode(i);
            });
        for (std::thread& t : cores)
            t.join();
        parallel = std::min(parallel, secondsSince(p0));
        const auto s0 = Clock::now();
        for (int i = 0; i < PerPage; ++i)
            decode(i);
        serial = std::min(serial, secondsSince(s0));
    }
    std::printf("\nA page of %d scans of 9999 x 10000 pixels, Name and Surname listed, %d cores; best of %d "
                "runs, milliseconds\n",
                PerPage, QThread::idealThreadCount(), Runs);
    std::printf("%-44s %10s %10s %8s\n", "step", "window", "anchor", "ratio");
    std::printf("%-44s %10.1f %10.1f %7.2fx   (anchor: the same turn without \"Image\"; goal <= 2x)\n",
                "page turn to a usable window", usable * 1e3, plain * 1e3, usable / plain);
    std::printf("%-44s %10.1f %10.1f %7.2fx   (anchor: the %d decodes at once on every core; goal <= 1x)\n",
                "every thumbnail of the page shown", shown * 1e3, parallel * 1e3, shown / parallel, PerPage);
    std::printf("the same %d decodes one after another (a turn that waited for them): %.1f ms\n", PerPage,
                serial * 1e3);
    std::printf("thumbnails decoded by the window: %d (%d a run); every one shown: %s\n",
                w.thumbnails().decodes() - decodesBefore, PerPage, allShown ? "yes" : "NO");
}

const char* const About =
    "The List - Print window on the generator's catalogue of Works (notes of a few hundred characters, a\n"
    "picture on one record in ten), in one run: List with every field chosen, a turn to the last page,\n"
    "zoom 1 -> 20 -> 1, then the grid's Home, Page Down and End keys. Each step of the window is measured\n"
    "against reading the same page's rows, every column as text, with a prepared statement by rowid\n"
    "(goal <= 2x), both right after a paint of the window; the same read repeated at once is printed\n"
    "beside it. The first run of the steps decodes the thumbnails; the best of the runs after it finds\n"
    "them cached. Painting the window is measured apart.\n"
    "The window's memory is compared on a selection of 1,000 and of all the records. The anchor must\n"
    "read every row the pages showed. Then a page of 20 Composers with scans of 9999 x 10000 pixels:\n"
    "the page turn with \"Image\" chosen against the same turn without it (goal <= 2x), and the time\n"
    "until every thumbnail shows against the same decodes run at once on every core.";

} // namespace

int main(int argc, char** argv) {
    std::int64_t works = 1000000, large = 1;
    QString dir;
    bench::Options("bench_list_window", About)
        .rows("Works in the catalogue", &works)
        .number("--large-pictures", "0|1", "1 measures the page of large pictures, 0 leaves it out", &large,
                0)
        .dir(&dir)
        .parse(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rows = static_cast<int>(std::min<std::int64_t>(works, INT_MAX));
    const bench::Workspace workspace(dir);
    const QString folder = workspace.kept(QStringLiteral("list-window-works-%1").arg(rows),
                                          [rows](const QString& folder) { generate(folder, rows); });

    UnattendedPlatform platform;
    AppContext ctx(platform, windowFactories());
    bench::openOrExit(ctx, folder);
    ctx.clientArea()->resize(800, 560);
    ctx.clientArea()->show();
    DataControl& data = ctx.formBasesDatos.Data(1);
    Anchor anchor(ctx.databasePath());

    FormSolapas& strip = ctx.formSolapas();
    strip.MostrarFormulario(15);
    ctx.registry().window(15).CargaReg();
    auto open = [&] {
        strip.TabRegistros1->setTab(3);
        strip.TabReg1Listar->setTab(1);
        if (ctx.VentanaMostrandose != 23) strip.TabReg1Listar->Click(0);
        return &static_cast<ListWindow&>(ctx.registry().window(23));
    };
    auto leave = [&] { strip.TabNivel1->setTab(strip.TabNivel1->Tab() == 2 ? 0 : 2); };

    ListWindow* w = open();
    auto control = [&](const char* name) { return w->control<QWidget>(QString::fromLatin1(name)); };
    auto* list = static_cast<QListWidget*>(control("List"));
    auto* vscroll = static_cast<QScrollBar*>(control("VScroll"));
    auto* hscroll = static_cast<QScrollBar*>(control("HScroll"));
    auto* listButton = static_cast<QPushButton*>(control("BtnListar"));

    // The row ids of the records the grid shows.
    auto pageIds = [&] {
        std::vector<std::int64_t> ids;
        const std::int64_t keep = data.AbsolutePosition();
        for (int r = 1; r < w->grid()->Rows(); ++r) {
            const QString n = w->grid()->text(r, 0);
            if (n.isEmpty()) continue;
            data.setAbsolutePosition(n.toLongLong() - 1);
            ids.push_back(data.currentRowId().value());
        }
        data.setAbsolutePosition(keep);
        return ids;
    };

    // A key pressed on the grid, as the user presses it there.
    auto pressOnGrid = [&](Qt::Key key) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w->grid()->view(), &press);
        QApplication::sendEvent(w->grid()->view(), &release);
    };

    std::vector<Step> steps = {
        {"List, every field",
         [&] {
             list->selectAll();
             listButton->click();
         }},
        // The first page after List judges column 0 alone; the next turn finds the listed columns
        // wider than the grid and counts 19 records a page. Turned first, so that the bar's maximum is
        // the last page.
        {"page 2", [&] { vscroll->setValue(2); }, false},
        {"last page", [&] { vscroll->setValue(vscroll->maximum()); }},
        {"zoom 1 -> 20", [&] { hscroll->setValue(20); }},
        {"zoom 20 -> 1", [&] { hscroll->setValue(1); }},
        // The grid's keys page as the bar does: the first page, the next, the last.
        {"Home key", [&] { pressOnGrid(Qt::Key_Home); }},
        {"Page Down key", [&] { pressOnGrid(Qt::Key_PageDown); }},
        {"End key", [&] { pressOnGrid(Qt::Key_End); }},
    };
    std::size_t sink = 0;
    std::int64_t shownRows = 0;
    // The data control reads the selection's row ids when a row is first needed; that is its own
    // cost, once per selection, and is taken here before the window's steps.
    auto readIds = [&] {
        const auto t0 = Clock::now();
        if (data.RecordCount() > 0) {
            data.setAbsolutePosition(data.RecordCount() - 1);
            (void)data.currentRowId();
        }
        return secondsBetween(t0, Clock::now());
    };
    const double idsTime = readIds();
    const long before = residentKb();
    const int runs = 15;
    for (int run = 0; run < runs; ++run) {
        for (Step& s : steps) {
            if (!s.timed) {
                s.run();
                continue;
            }
            const auto t0 = Clock::now();
            s.run();
            const auto t1 = Clock::now();
            (void)w->root()->grab();
            const auto t2 = Clock::now();
            const double step = secondsBetween(t0, t1);
            if (run == 0)
                s.first = step;
            else
                s.best = std::min(s.best, step);
            s.paint = std::min(s.paint, secondsBetween(t1, t2));
            // The step's thumbnails are decoded on other threads: in the cache before the next step.
            while (!w->thumbnails().idle())
                app.processEvents(QEventLoop::WaitForMoreEvents);
            const std::vector<std::int64_t> ids = pageIds();
            shownRows += 3 * static_cast<std::int64_t>(ids.size()); // read three times below
            // The anchor as the step found the machine: just after a paint of the window.
            (void)w->root()->grab();
            const auto a0 = Clock::now();
            sink += anchor.read(ids);
            s.anchor = std::min(s.anchor, secondsBetween(a0, Clock::now()));
            for (int k = 0; k < 2; ++k) {
                const auto a1 = Clock::now();
                sink += anchor.read(ids);
                s.warm = std::min(s.warm, secondsBetween(a1, Clock::now()));
            }
        }
    }
    const long after = residentKb();
    std::printf("\n%d Works, every field chosen (16 columns and thumbnails); times in microseconds\n", rows);
    std::printf("%-20s %10s %10s %8s %12s %8s %10s %10s\n", "step", "window", "anchor", "ratio",
                "anchor again", "ratio", "first run", "painting");
    for (const Step& s : steps)
        if (s.timed)
            std::printf("%-20s %10.0f %10.0f %7.2fx %12.0f %7.2fx %10.0f %10.0f\n", s.name, s.best * 1e6,
                        s.anchor * 1e6, s.best / s.anchor, s.warm * 1e6, s.best / s.warm, s.first * 1e6,
                        s.paint * 1e6);
    std::printf("goal: window <= 2x the anchor, both right after a paint of the window (the runs after the "
                "first, thumbnails cached)\n"
                "anchor again: the same read repeated at once, its pages and code already in the processor's "
                "caches\n");
    std::printf("the data control's first read of the selection's row ids, before the steps: %.1f ms\n",
                idsTime * 1e3);
    std::printf("thumbnails: %d decoded, %zu cached, %.1f KB\n", w->thumbnails().decodes(),
                w->thumbnails().count(), w->thumbnails().bytes() / 1024.0);

    // Memory: the same steps on a selection of 1,000 and on the whole table.
    auto memoryOf = [&](const QString& source) {
        leave();
        data.setRecordSource(source);
        data.Refresh();
        w = open();
        list = static_cast<QListWidget*>(control("List"));
        vscroll = static_cast<QScrollBar*>(control("VScroll"));
        hscroll = static_cast<QScrollBar*>(control("HScroll"));
        listButton = static_cast<QPushButton*>(control("BtnListar"));
        readIds();
        const long start = residentKb();
        for (int run = 0; run < 3; ++run)
            for (Step& s : steps)
                s.run();
        app.processEvents();
        return residentKb() - start;
    };
    // A first pass warms what any listing needs once (fonts, caches); the second pass is measured.
    memoryOf("SELECT * FROM Obra WHERE rowid <= 1000");
    memoryOf("Obra");
    const long small = memoryOf("SELECT * FROM Obra WHERE rowid <= 1000");
    const long whole = memoryOf("Obra");
    std::printf("\nmemory: the steps grow the process by %ld KB on 1,000 records and %ld KB on %d records "
                "(the data control's row ids: %.1f MB, read before the steps)\n",
                small, whole, rows, data.memoryUsed() / 1048576.0);
    std::printf("resident during the timed runs: %ld KB -> %ld KB\n", before, after);
    bench::sameRows("rows the pages showed (each read three times)", shownRows, anchor.found);
    if (large) largePictures();
    return sink == 0;
}
