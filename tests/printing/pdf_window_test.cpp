// The Composer's List - Print window printing to a PDF file chosen in the print setup dialog: a file that
// cannot be written is told as the file's failure, with the file's name, and nothing is written to it; a
// printout stopped by a failed read keeps the file only when it holds a record, and says which.
#include "list/list_fixture.h"
#include "support/pdf_printouts.h"

#include <QDirIterator>
#include <climits>
#include <unistd.h>

namespace {

class PdfWindowTest : public ListTest {
  protected:
    // 60 Composers, their surnames chosen and listed.
    PdfWindow composers() {
        seedComposers(60);
        restart();
        open(22);
        listFields(22, {"Surname"});
        return PdfWindow{
            *ctx,
            platform,
            *window(22).printout(),
            *c<QProgressBar>(22, "ProgressBar"),
            [this] { QTest::mouseClick(c<QPushButton>(22, "BtnImprimir"), Qt::LeftButton); },
            [this](int record) {
                ctx->db.faultHook = [this, record](const QString& sql) {
                    return sql == "SELECT * FROM \"Compositor\" WHERE rowid=?" &&
                                   data(22).currentRowId() == record
                               ? SQLITE_IOERR_READ
                               : 0;
                };
            },
            [](int record) { return QString("%1- / Surname%1 /").arg(record); },
            [this](int number) { return errorText(number); },
            60,
            8 * 1024,
        };
    }
};

TEST_F(PdfWindowTest, AFolderGoneOrAFailedReadIsToldWithWhatTheFileHolds) {
    PdfWindow w = composers();
    const PdfCase cases[] = {
        {"the whole printout replaces a file from before", PdfCase::Whole, 0, true, 0, "", 2},
        {"the folder is removed before the first page", PdfCase::FolderGoneBefore, 0, false, 76, "", 0},
        {"the folder is removed while it prints", PdfCase::FolderGoneWhilePrinting, 40, false, 76, "", 0},
        {"a read fails at the first record", PdfCase::ReadFails, 1, false, SQLITE_IOERR_READ, "", 0},
        {"a read fails at the first record, a file from before", PdfCase::ReadFails, 1, true,
         SQLITE_IOERR_READ, "", 0},
        {"a read fails at the second record", PdfCase::ReadFails, 2, false, SQLITE_IOERR_READ,
         "record 1 of 60, on page 1", 1},
        {"a read fails on the second page, a file from before", PdfCase::ReadFails, 45, true,
         SQLITE_IOERR_READ, "records 1 to 44 of 60, on pages 1 to 2", 2},
    };
    for (const PdfCase& c : cases)
        printToPdf(w, c);
}

// A full disk, one that fills while it prints, and a folder that cannot be written (the superuser's made
// read-only by a mount).
TEST_F(PdfWindowTest, AFullDiskOrAFolderThatCannotBeWrittenIsToldAndNothingWritten) {
    if (!mountingAllowed()) GTEST_SKIP() << "this machine does not let the test mount a small disk";
    PdfWindow w = composers();
    const PdfCase cases[] = {
        {"a full disk", PdfCase::FullDisk, 0, false, 61, "", 0},
        {"a full disk, a file from before", PdfCase::FullDisk, 0, true, 61, "", 0},
        {"the disk fills before the printout ends", PdfCase::DiskFills, 0, false, 61, "", 0},
        {"a folder that cannot be written", PdfCase::FolderReadOnly, 0, false, 70, "", 0},
        {"a folder that cannot be written, a file from before", PdfCase::FolderReadOnly, 0, true, 70, "", 0},
    };
    for (const PdfCase& c : cases)
        printToPdf(w, c);
}

// A file chosen through links is written at the end of their chain, each link's relative target read against
// its own folder, and every link stays as it was; a chain that goes round or ends at nothing is refused and
// nothing is written anywhere.
TEST_F(PdfWindowTest, AFileChosenThroughLinksIsWrittenWhereTheyLead) {
    PdfWindow w = composers();
    const struct Case {
        const char* name;
        std::vector<std::pair<const char*, const char*>> links; // link, its target as written
        const char* written;                                    // "" for nothing written
        int refused = PrintErrNo::FileLinkBroken;               // what the user is told then
    } cases[] = {
        {"two links to a file", {{"l1.pdf", "sub/l2.pdf"}, {"sub/l2.pdf", "../real.txt"}}, "real.txt"},
        {"links that go round", {{"l1.pdf", "sub/l2.pdf"}, {"sub/l2.pdf", "../l1.pdf"}}, ""},
        {"a link to itself", {{"l1.pdf", "l1.pdf"}}, ""},
        {"links that end at a file not there", {{"l1.pdf", "l2.pdf"}, {"l2.pdf", "sub/new.pdf"}}, ""},
        {"links that end in a folder not there", {{"l1.pdf", "l2.pdf"}, {"l2.pdf", "gone/new.pdf"}}, ""},
        // A link on the way that the system cannot reach is told as the system's failure, not as a broken
        // chain.
        {"links through a file as a folder",
         {{"l1.pdf", "l2.pdf"}, {"l2.pdf", "real.txt/new.pdf"}},
         "",
         PrintErrNo::FileFolderGone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir base;
        const QDir folder(base.path());
        ASSERT_TRUE(folder.mkdir("sub"));
        QFile real(folder.filePath("real.txt"));
        ASSERT_TRUE(real.open(QIODevice::WriteOnly));
        real.write("text from before\n");
        real.close();
        for (const auto& [link, target] : c.links)
            ASSERT_EQ(::symlink(target, QFile::encodeName(folder.filePath(link)).constData()), 0) << link;
        const auto everything = [&] {
            QStringList all;
            QDirIterator it(folder.path(),
                            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                all << folder.relativeFilePath(it.next());
            all.sort();
            return all;
        };
        const QStringList before = everything();

        const QString chosen = folder.filePath("l1.pdf");
        w.platform.messages.clear();
        w.platform.printAnswers = {true};
        w.platform.printFile = chosen;
        w.press();

        EXPECT_EQ(everything(), before);
        // Every link still names what it named.
        for (const auto& [link, target] : c.links) {
            char named[PATH_MAX];
            const ssize_t length =
                ::readlink(QFile::encodeName(folder.filePath(link)).constData(), named, sizeof named);
            EXPECT_EQ(QByteArray(named, std::max<ssize_t>(length, 0)), QByteArray(target)) << link;
        }
        if (*c.written) {
            EXPECT_TRUE(w.platform.messages.empty()) << w.platform.lastText().toStdString();
            const QStringList lines = pdfLines(folder.filePath(c.written));
            EXPECT_TRUE(lines.contains(w.line(1)));
            EXPECT_TRUE(lines.contains(w.line(60)));
        } else {
            EXPECT_EQ(w.platform.messages.size(), 1u);
            EXPECT_EQ(w.platform.lastText(), printerErrorText(c.refused, chosen));
            EXPECT_EQ(w.platform.lastStyle(), 16);
            ASSERT_TRUE(real.open(QIODevice::ReadOnly));
            EXPECT_EQ(real.readAll(), "text from before\n");
        }
    }
}

} // namespace
