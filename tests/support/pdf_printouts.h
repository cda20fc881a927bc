#pragma once

#include "core/app_context.h"
#include "platform/scripted_platform.h"
#include "printing/printed_list.h"
#include "support/error_texts.h"
#include "support/pdf_reading.h"
#include "support/small_disk.h"

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

// A List - Print window's printout to a PDF file chosen in the print setup dialog, in a folder of its own:
// the ways the folder, its disk or a read of the catalogue stop it, what the user is told and what is left
// in the folder afterwards.

// One way a printout goes.
struct PdfCase {
    enum Way {
        Whole,                   // nothing stops it
        FullDisk,                // the folder is on a disk with no room left
        DiskFills,               // the folder is on a disk too small for the whole printout
        FolderGoneBefore,        // the folder is removed after the dialog, before the first page
        FolderGoneWhilePrinting, // the folder is removed when record `at` begins
        FolderReadOnly,          // the folder cannot be written
        ReadFails,               // the read of record `at` fails
    };
    const char* name;
    Way way;
    int at;
    bool fileBefore;  // a file of that name was there before, which the user chose to replace
    int told;         // the number told (the file's, or the database's for ReadFails); 0 for nothing told
    const char* left; // ReadFails: what the file holds ("" for nothing written to it)
    int pages;        // the pages of the file written

    // Whether the case needs a disk mounted (the superuser makes a folder read-only by a mount).
    bool mounts() const {
        return way == FullDisk || way == DiskFills || (way == FolderReadOnly && ::geteuid() == 0);
    }
    // Whether the file afterwards holds a printout of this case.
    bool writes() const { return way == Whole || (way == ReadFails && *left); }
};

// What a test gives of its List - Print window, its records chosen and listed.
struct PdfWindow {
    AppContext& ctx;
    ScriptedPlatform& platform;
    PrintedList& printout;
    QProgressBar& bar;
    std::function<void()> press;              // clicks the window's Print button
    std::function<void(int record)> failRead; // the read of the record with this number fails from now on
    std::function<QString(int record)> line;  // the record's line in the PDF, blanks run together
    std::function<QString(int number)> readFailed; // the message of a failed read of the catalogue
    int count;                                     // the records the printout holds
    qint64 smallDisk;                              // DiskFills: a disk too small for the whole printout
};

// Whether this machine lets a test mount a disk.
inline bool mountingAllowed() {
    QTemporaryDir dir;
    return Mounted::smallDisk(dir.path(), 4096) != nullptr;
}

// Prints through the window as the case goes and checks what is told and left.
inline void printToPdf(PdfWindow& w, const PdfCase& c) {
    SCOPED_TRACE(c.name);
    QTemporaryDir base;
    const QString folder = QDir(base.path()).filePath("printouts");
    const QString file = QDir(folder).filePath("list.pdf");
    ASSERT_TRUE(QDir().mkdir(folder));
    std::unique_ptr<Mounted> disk, readOnly;
    if (c.way == PdfCase::FullDisk || c.way == PdfCase::DiskFills) {
        disk = Mounted::smallDisk(folder, c.way == PdfCase::FullDisk ? 1 << 20 : w.smallDisk);
        ASSERT_TRUE(disk);
    }
    const QByteArray before = "%PDF-1.4 printed before\n";
    if (c.fileBefore) {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(before), before.size());
        ASSERT_TRUE(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }
    if (c.way == PdfCase::FullDisk) fillTheDisk(QDir(folder).filePath("filler"));
    if (c.way == PdfCase::FolderReadOnly) {
        if (::geteuid() == 0) {
            ASSERT_TRUE(readOnly = Mounted::readOnly(folder));
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
        }
    }
    w.printout.openPrinter = [&] {
        std::shared_ptr<PrintSurface> printer = openSystemPrinter(w.ctx);
        if (c.way == PdfCase::FolderGoneBefore) QDir(folder).removeRecursively();
        return printer;
    };
    const auto going = QObject::connect(&w.bar, &QProgressBar::valueChanged, [&](int value) {
        if (c.way == PdfCase::FolderGoneWhilePrinting && value == c.at) QDir(folder).removeRecursively();
    });
    if (c.way == PdfCase::ReadFails) w.failRead(c.at);
    w.platform.messages.clear();
    w.platform.printAnswers = {true};
    w.platform.printFile = file;
    w.press();
    w.ctx.db.faultHook = nullptr;
    QObject::disconnect(going);
    readOnly.reset();
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    const auto& told = w.platform.messages;
    if (!c.told) {
        EXPECT_TRUE(told.empty()) << told.front().text.toStdString();
    } else {
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].style, 16);
        if (c.way == PdfCase::ReadFails) {
            EXPECT_EQ(told[0].text, w.readFailed(c.told) + "\r\r" + printedFileText(file, c.left));
        } else {
            EXPECT_EQ(told[0].text, printerErrorText(c.told, file));
        }
    }
    EXPECT_EQ(w.bar.value(), 0);

    // Nothing of the printout's own is left beside the file.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    names.removeAll("filler");
    EXPECT_EQ(names, c.writes() || c.fileBefore ? QStringList{"list.pdf"} : QStringList{});
    if (!c.writes()) {
        if (c.fileBefore) {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), before);
        }
        return;
    }
    // The file replaced keeps its permissions.
    if (c.fileBefore) {
        EXPECT_EQ(QFile::permissions(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser |
                                                QFile::WriteUser | QFile::ReadGroup);
    }
    EXPECT_TRUE(pdfInfo(file).contains(QRegularExpression(QString("Pages:\\s+%1\\n").arg(c.pages))));
    const int printed = c.way == PdfCase::Whole ? w.count : c.at - 1;
    const QStringList lines = pdfLines(file);
    for (int record = 1; record <= printed; ++record)
        EXPECT_TRUE(lines.contains(w.line(record))) << record;
    if (printed < w.count) {
        EXPECT_FALSE(lines.contains(w.line(printed + 1)));
    }
}
