// The Composer's List - Print window printing to a PDF file chosen in the print setup dialog: a file that
// cannot be written is told as the file's failure, with the file's name, and nothing is written to it; a
// printout stopped by a failed read keeps the file only when it holds a record, and says which.
#include "list/list_fixture.h"
#include "support/pdf_printouts.h"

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

} // namespace
