/*
 * Turns error numbers and enumerated outcomes into the English sentences that tell the user what
 * failed, what became of the data and what to do next. The functions keep no state: the caller
 * picks a number or enumerator, gets a text back, and fills in the numbered placeholders (%1, %2
 * and so on) that most texts still hold. What a placeholder stands for changes from text to text.
 * Some results are whole sentences, others are clauses that continue a subject or fit into another
 * text's placeholder. A value without wording gives a null QString.
 */
#include "sentences.h"

#include "errors.h"

#include <QDir>
#include <QLocale>

namespace Sentences {

// Works in two steps: the first switch answers numbers that have a wording of their own, and
// whatever is left goes through ErrNo::causeOf to one of the broader causes.
// changedByAnotherProgram is passed on to causeOf alone, so it makes no difference to a number the
// first switch answers. Where a text holds %1, it is the catalogue's path, left for the caller.
QString databaseError(int number, bool changedByAnotherProgram, Typed typed) {
    // The promise that typed text is kept is the caller's to make: it must pass Typed::Yes only
    // when the input really survives the error.
    const bool kept = typed == Typed::Yes;
    switch (number) {
    case ErrNo::SubscriptOutOfRange:
        return QStringLiteral(
            "The program asked for a part of the catalogue that does not exist, so nothing was "
            "read or saved.");
    case ErrNo::InvalidArgument:
        return QStringLiteral(
            "The program asked for a place outside the selection shown, so nothing was read "
            "or saved.");
    case ErrNo::UpdateWithoutAddNew:
        return QStringLiteral(
            "The program tried to save a record it had not begun to add or change, so nothing "
            "was saved.");
    // This text, like several others here, has no %1. QString::arg on a text without a placeholder
    // returns it unchanged but writes a warning to the log, so a caller that fills in the path for
    // every number must expect that.
    case ErrNo::NoCurrentRecord:
        return QStringLiteral("The selection holds no record at this place, so nothing was read or saved.");
    case ErrNo::DuplicateKey:
        return QStringLiteral(
                   "The catalogue file \"%1\" already holds a record with the same key, so this one "
                   "was not saved.") +
               (kept ? QStringLiteral(" What you typed is kept.") : QString());
    case ErrNo::DeletedRecord:
        return QStringLiteral(
                   "The record was removed from the catalogue meanwhile, so it could not be changed.") +
               (kept ? QStringLiteral(" What you typed is kept.") : QString());
    case ErrNo::KeysRunOut:
        // Taken by a record another program wrote: no new record of the kind can have a number of its own.
        return QStringLiteral(
                   "The catalogue file \"%1\" has no number left for a new record of this kind (the "
                   "largest number a record can have is taken), so nothing was saved.") +
               (kept ? QStringLiteral(" What you typed is kept.") : QString()) +
               QStringLiteral(" No new record of this kind can be added to this catalogue; the records it "
                              "holds can still be changed and removed.");
    // Two whole sentences instead of an added ending, because the claim itself differs: with typed
    // text a save was under way, so only saving is denied; without it the error may have come from
    // a read as well.
    case ErrNo::ItemNotFound:
        return kept ? QStringLiteral("The catalogue file \"%1\" lacks a field this program needs, so nothing "
                                     "was saved. What you typed is kept.")
                    : QStringLiteral("The catalogue file \"%1\" lacks a field this program needs, so nothing "
                                     "was read or saved.");
    case ErrNo::DataTypeConversion:
        return QStringLiteral(
                   "A value could not be stored: its field holds whole numbers only, so nothing was saved.") +
               (kept ? QStringLiteral(" What you typed is kept.") : QString());
    // typed plays no part here: the remedy concerns the filters of a selection, not a record being
    // edited.
    case ErrNo::QueryTooComplex:
        return QStringLiteral("The selection asks for more than the catalogue's engine can take at once (too "
                              "many conditions or records). Use fewer filters and try again.");
    // SQLite's own code shares this switch with the ErrNo constants, so their values must stay
    // distinct; two equal case values would not compile. Because the switch returns here, causeOf
    // is never asked about this code.
    case SQLITE_PERM:
        // A write the system refused: an immutable, append-only or read-only file, or one this user may not
        // change. The disk is sound.
        return kept
                   ? QStringLiteral(
                         "The system does not allow the catalogue file \"%1\" to be changed (it is read-only "
                         "or marked immutable, or this user may not change it; the disk is not at fault), so "
                         "nothing was saved. What you typed is kept: allow changes to the file (its "
                         "permissions, or its immutable mark: chattr -i, as the administrator), then save "
                         "again.")
                   : QStringLiteral(
                         "The system does not allow the catalogue file \"%1\" to be changed (it is read-only "
                         "or marked immutable, or this user may not change it; the disk is not at fault), so "
                         "nothing was changed. Allow changes to the file (its permissions, or its immutable "
                         "mark: chattr -i, as the administrator), then try again.");
    // Not an error: the remaining numbers go on to be sorted by cause below.
    default:
        break;
    }
    // There is no default, so a compiler that warns about unhandled enumerators points here when a
    // Cause is added. Such a value would otherwise fall through to the null text at the end.
    switch (ErrNo::causeOf(number, changedByAnotherProgram)) {
    case ErrNo::Cause::Other:
        return kept ? QStringLiteral(
                          "The catalogue's engine stopped with an error this program does not know, "
                          "so nothing was saved. What you typed is kept: try again, and if the "
                          "error comes back, close the program and start it again.")
                    : QStringLiteral(
                          "The catalogue's engine stopped with an error this program does not know, "
                          "so nothing was read or saved. Try again, and if the error comes back, "
                          "close the program and start it again.");
    // The text is the same whether or not something was typed, and it offers no retry: the open
    // file may no longer be the one at that path, so the only way on is a restart.
    case ErrNo::Cause::FileChanged:
        return QStringLiteral(
            "The catalogue file \"%1\" was moved, replaced or changed by another program "
            "while this one had it open, so nothing more can be read from it or saved to it "
            "safely. Close the program and start it again.");
    case ErrNo::Cause::DiskFull:
        return kept ? QStringLiteral("The disk that holds the catalogue file \"%1\" is full, so nothing was "
                                     "saved. What you typed is kept: free some space on that disk and save "
                                     "again.")
                    : QStringLiteral("The disk that holds the catalogue file \"%1\" is full, so nothing was "
                                     "saved. Free some space on that disk and try again.");
    case ErrNo::Cause::NotWritable:
        return kept ? QStringLiteral(
                          "The catalogue file \"%1\" or its folder cannot be written (it is read-only, "
                          "or this user may not change it), so nothing was saved. What you typed is "
                          "kept: allow changes to the file and its folder, then save again.")
                    : QStringLiteral(
                          "The catalogue file \"%1\" or its folder cannot be written (it is read-only, "
                          "or this user may not change it), so nothing was changed. Allow changes "
                          "to the file and its folder, then try again.");
    // Kept apart from WriteFailed because the advice differs: after a failed read the program is
    // to be restarted, while after a failed write the user can check the disk and save again from
    // the same window.
    case ErrNo::Cause::ReadFailed:
        return QStringLiteral("The catalogue file \"%1\" cannot be read: the disk or device that holds it "
                              "reported an input/output error. Check that disk, then close the program and "
                              "start it again.");
    case ErrNo::Cause::WriteFailed:
        return kept ? QStringLiteral(
                          "The catalogue file \"%1\" cannot be written: the disk or device that holds "
                          "it reported an input/output error, so nothing was saved. What you typed "
                          "is kept: check that disk, then save again.")
                    : QStringLiteral(
                          "The catalogue file \"%1\" cannot be written: the disk or device that holds "
                          "it reported an input/output error, so nothing was changed. Check that "
                          "disk, then try again.");
    case ErrNo::Cause::Damaged:
        return QStringLiteral(
            "The catalogue file \"%1\" is damaged: part of it cannot be read as a catalogue. "
            "Close the program and restore the file from a copy.");
    // Says "read or saved" even when typed text is kept, since a lock held by another program can
    // stop a read as well as a write.
    case ErrNo::Cause::InUse:
        return kept ? QStringLiteral(
                          "The catalogue file \"%1\" is in use by another program, which is changing "
                          "it or keeps it locked, so nothing was read or saved. What you typed is "
                          "kept: close that program and try again.")
                    : QStringLiteral(
                          "The catalogue file \"%1\" is in use by another program, which is changing "
                          "it or keeps it locked, so nothing was read or saved. Close that program "
                          "and try again.");
    case ErrNo::Cause::OutOfMemory:
        return kept ? QStringLiteral("The program ran out of memory, so nothing was read or saved. What you "
                                     "typed is kept: close other programs and try again.")
                    : QStringLiteral(
                          "The program ran out of memory, so nothing was read or saved. Close other "
                          "programs and try again.");
    }
    return QString();
}

// The append-only counterpart of the SQLITE_PERM text above, for when the mark is known to be the
// cause. It can therefore name the one command that helps instead of listing permissions and
// marks.
QString refusedAppendOnly(Typed typed) {
    // The words and the command come from marked() and unmark(), so this sentence stays in step
    // with the others that name the same mark. With the append-only mark this piece reads "
    // (chattr -a, as the administrator)".
    const QString remedy = QStringLiteral(" (") + unmark(SqliteFile::Mark::AppendOnly) +
                           QStringLiteral(", as the administrator)");
    // The pieces are joined with + and not with arg(), so the %1 for the catalogue's path is still
    // open in the finished sentence.
    const QString head =
        QStringLiteral("The system does not allow the catalogue file \"%1\" to be changed: it is ") +
        marked(SqliteFile::Mark::AppendOnly) +
        QStringLiteral(
            ", so the system lets nothing in it change, only more be added at its end (the disk is "
            "not at fault). ");
    return typed == Typed::Yes
               ? head + QStringLiteral("Nothing was saved. What you typed is kept: remove that mark") +
                     remedy + QStringLiteral(", then save again.")
               : head + QStringLiteral("Nothing was changed. Remove that mark") + remedy +
                     QStringLiteral(", then try again.");
}

// These texts start with "It" or "Another file took its place", so they need a sentence before
// them that names the catalogue. %1 is the catalogue's path in each of them.
QString keptWhenReplaced(Kept which) {
    switch (which) {
    case Kept::Replaced:
        return QStringLiteral(
            "Another file took its place; it was not written to. Everything saved in the "
            "catalogue until then is kept in \"%2\", a copy of the catalogue as this program "
            "left it, checked sound: put that copy in the place of \"%1\" to go on with it.");
    case Kept::Removed:
        return QStringLiteral(
            "It was removed. Everything saved in the catalogue until then is kept in \"%2\", "
            "a copy of the catalogue as this program left it, checked sound: put that copy "
            "in the place of \"%1\" to go on with it.");
    // %2 is still the copy's path, but the text leaves out the advice to put that copy in place,
    // since a copy that failed the check may lack records.
    case Kept::CopyNotSound:
        return QStringLiteral(
            "What \"%1\" held as this program left it is written to \"%2\", but that copy did not pass "
            "the engine's check: it may lack part of the catalogue.");
    // Here %2 is the reason no copy could be made, not a path as in the other three cases. A
    // caller that fills in the copy's name for every Kept value would print it as the reason.
    case Kept::NoCopy:
        return QStringLiteral("A copy of \"%1\" as this program left it could not be made beside it (%2). "
                              "Make room in its folder before you close the program: the copy is tried again "
                              "then.");
    }
    return QString();
}

// Covers moved, replaced and removed in one sentence; which of them happened is left to
// keptWhenReplaced, whose texts read on from here.
QString replacedAtExit() {
    return QStringLiteral("The catalogue file \"%1\" was moved, replaced or removed by another program while "
                          "this one had it open.");
}

// The meaning of %1 follows the kind of output: the PDF file's path in the File cases, the
// printer's name in the Printer and PrintService cases. PrinterError and Overflow have no
// placeholder at all.
QString printerError(int number) {
    switch (number) {
    // In this case and the next the pages already printed still come out, so the text must not say
    // that nothing was printed. The later cases say what did or did not reach the file or the
    // printer.
    case PrintErrNo::Overflow:
        return QStringLiteral("A number of the record being printed is too large to print (a movement's time "
                              "past what the clock holds), so the printout stopped there; what was printed "
                              "before comes out. Correct that record and print again.");
    case PrintErrNo::PrinterError:
        return QStringLiteral(
            "The printer could not start, go on with or finish the printout, so it stopped; "
            "what was printed before comes out. Check the printer and print again.");
    case PrintErrNo::FileDiskFull:
        return QStringLiteral(
            "The disk that holds the PDF file \"%1\" is full, so the printout stopped and "
            "nothing was written to that file. Free some space on that disk and print again.");
    case PrintErrNo::FileNotWritable:
        return QStringLiteral(
            "The PDF file \"%1\" or its folder cannot be written (it is read-only, or this user may not "
            "change it), so the printout stopped and nothing was written to that file. Allow changes to the "
            "file and its folder, or choose another file, then print again.");
    case PrintErrNo::FileFolderGone:
        return QStringLiteral(
            "The folder of the PDF file \"%1\" does not exist any more (it was removed or renamed, or its "
            "disk was taken away), so the printout stopped and nothing was written to that file. Choose a "
            "folder that exists and print again.");
    // Covers a link to a missing file and a circle of links together, because the remedy is the
    // same for both: mend the link or choose another file.
    case PrintErrNo::FileLinkBroken:
        return QStringLiteral("The PDF file \"%1\" is a link that leads to no file: a link on its way names "
                              "a file that does not "
                              "exist, or the links lead round in a circle. So the printout stopped and "
                              "nothing was written. Mend "
                              "the link or choose another file, then print again.");
    case PrintErrNo::FileDeviceError:
        return QStringLiteral("The PDF file \"%1\" cannot be written: the disk or device that holds it "
                              "reported an input/output error, so the printout stopped and nothing was "
                              "written to that file. Check that disk, then print again.");
    case PrintErrNo::PrinterNotAccepting:
        return QStringLiteral(
            "The print service refused the printout for the printer \"%1\" because that printer's queue "
            "does not accept printouts now, so nothing was printed. Let its queue accept printouts again in "
            "the system's printer settings, or choose another printer, then print again.");
    case PrintErrNo::PrinterUnknown:
        return QStringLiteral(
            "The print service no longer knows the printer \"%1\" (it was removed or renamed after it was "
            "chosen), so nothing was printed. Choose a printer the system knows and print again.");
    case PrintErrNo::PrinterNotAllowed:
        return QStringLiteral(
            "The print service did not let this user print on the printer \"%1\" (no right to print "
            "there, a password not given, or a print quota used up), so nothing was printed. Ask whoever "
            "looks after that printer, then print again.");
    case PrintErrNo::PrintServiceUnreachable:
        return QStringLiteral(
            "The print service of the printer \"%1\" does not answer (it is stopped, or its computer cannot "
            "be reached), so nothing was printed. Start the print service or check the connection to it, "
            "then print again.");
    case PrintErrNo::PrinterRefused:
        return QStringLiteral(
            "The print service refused the printout for the printer \"%1\" for a reason of its own, so "
            "nothing was printed. Its log tells the reason; check the printer in the system's printer "
            "settings and print again.");
    // The one printer text with two placeholders: %1 is the printer, %2 the temporary folder. The
    // fault lies with that folder's disk and not with the printer, so both have to be named.
    case PrintErrNo::PrinterSpoolFailed:
        return QStringLiteral(
            "The printout for the printer \"%1\" could not be kept in the temporary folder \"%2\" until it "
            "was handed to the print service (the folder's disk is full, cannot be written, or reported an "
            "input/output error), so nothing was printed. Free some space there or check that disk, then "
            "print again.");
    // The outcome is open, so this text must claim neither success nor failure. It is also the one
    // that makes printing again conditional: the other texts can ask for a new printout freely,
    // but here that could print the record twice.
    case PrintErrNo::PrintOutcomeUnknown:
        return QStringLiteral(
            "The printout for the printer \"%1\" was handed whole to the print service, but no answer to it "
            "could be read from the service, so whether it was printed is not known. The program tries to "
            "cancel it, which stops only what the service has not printed yet. The printer's queue (in the "
            "system's printer settings) tells whether it was printed; print again only if it was not.");
    // A null text tells the caller that the number has no wording here, so it can be tested with
    // isEmpty() before anything is shown.
    default:
        return QString();
    }
}

QString printServiceSilent() {
    return QStringLiteral(
        "The print service does not answer (it is stopped, or its computer cannot be reached), so none of "
        "its "
        "printers can be chosen now; a PDF file can still be made (\"Print to File (PDF)\" in the print "
        "dialog). Start the print service or check the connection to it, then print again.");
}

// records is how many were printed before the stop, count how many were asked for. With 3, 10 and
// 2 pages the result ends "records 1 to 3 of 10, on pages 1 to 2." Both returns leave %1 open for
// the file's path.
QString printedFile(std::int64_t records, std::int64_t count, int pages) {
    // Without this test a stop before the first record would be told as "records 1 to 0", and a
    // file would be said to hold something although nothing was written to it.
    if (records <= 0)
        return QStringLiteral(
            "No record was printed before the printout stopped, so nothing was written to the PDF file "
            "\"%1\".");
    // Chained arg() calls are harmless here because the values are numbers and can bring in no new
    // placeholder. The singular needs its own wording, as "records 1 to 1" would read badly.
    const QString printed = records == 1 ? QStringLiteral("record 1 of %1").arg(count)
                                         : QStringLiteral("records 1 to %1 of %2").arg(records).arg(count);
    const QString on = pages == 1 ? QStringLiteral("page 1") : QStringLiteral("pages 1 to %1").arg(pages);
    // The file's %1 is kept for the caller: the arguments are put in at once, never read again.
    return QStringLiteral(
               "The PDF file \"%1\" holds what was printed before the printout stopped: %2, on %3.")
        .arg(QStringLiteral("%1"), printed, on);
}

// Each noun carries its article so that it can be dropped into a sentence, such as "is %1, not a
// catalogue file" or "it is %2, not a journal".
QString thing(Thing which) {
    switch (which) {
    case Thing::Folder:
        return QStringLiteral("a folder");
    case Thing::NamedPipe:
        return QStringLiteral("a named pipe (FIFO)");
    case Thing::Device:
        return QStringLiteral("a device");
    case Thing::Socket:
        return QStringLiteral("a socket");
    case Thing::SymbolicLink:
        return QStringLiteral("a symbolic link");
    // The odd one out, a negation and not a noun. Put into Open::IsA it would read "is not a
    // regular file, not a catalogue file", which is why Open::IsNotARegularFile exists as a
    // sentence of its own.
    case Thing::Other:
        return QStringLiteral("not a regular file");
    }
    return QString();
}

// The exact count, with English digit grouping whatever the system's language, to match the
// sentences around it: 1048576 gives "1,048,576 bytes".
QString bytes(std::int64_t count) {
    return count == 1 ? QStringLiteral("1 byte")
                      : QStringLiteral("%1 bytes").arg(QLocale(QLocale::English).toString(qlonglong(count)));
}

namespace {

// A size in the largest unit it makes one of (1 KB = 1024 bytes, 1 MB = 1024 KB, and so on), to the nearest
// or rounded up: with a decimal below 10 of the unit, so that the figure is within 5% of the size; rounded
// up, with a decimal more where the figure would pass the size by more than 5%. Below 1 KB, in bytes.
QString toldSize(std::int64_t bytes, bool up) {
    const QLocale english(QLocale::English);
    // The parameter hides the function of the same name, so the call has to be qualified. Counts
    // below 1 KB, zero and negative ones included, are told exactly.
    if (bytes < 1024) return Sentences::bytes(bytes);
    // Indexed by unit, so KB is 0 and EB is 5. Every step up is guarded by unit < 5, which must
    // change together with this list.
    static const char* const names[] = {"KB", "MB", "GB", "TB", "PB", "EB"};
    int unit = 0;
    // 128 bits are needed because the products outgrow 64: at EB, ten times the unit is already
    // more than the largest 64-bit signed number, and bytes is multiplied by up to 100 further
    // down.
    __int128 size = 1024;
    // Leaves size at the largest unit that fits into bytes at least once. For 5000000 it stops at
    // MB, since 1048576 fits and 1073741824 does not.
    while (unit < 5 && __int128(bytes) >= size * 1024) {
        size *= 1024;
        ++unit;
    }
    // Runs a second time only when rounding has carried the figure over into the next unit.
    // Decimals and scale are then chosen afresh, because they depend on the unit.
    for (;;) {
        // figure counts in steps of 1/scale of the unit: with one decimal, 15 stands for 1.5.
        // Working in whole numbers keeps the rounding exact, where a floating-point division could
        // land just below a step.
        int decimals = __int128(bytes) < 10 * size ? 1 : 0;
        __int128 scale = decimals ? 10 : 1, figure = 0;
        for (;;) {
            const __int128 scaled = __int128(bytes) * scale;
            // To the nearest, 1250 bytes give (12500 + 512) / 1024 = 12, told as "1.2 KB", which
            // is less than the size. Rounded up they give 13, and never less than the size.
            figure = up ? (scaled + size - 1) / size : (scaled + size / 2) / size;
            // Rounded up: past the size by no more than 5% of it.
            if (!up || decimals == 2 || (figure * size - scaled) * 20 <= scaled) break;
            // Continues the example of 1250 bytes: 13 stands for 13312 tenths of a byte against
            // 12500, and the excess of 812 is more than 5%. With a second decimal the figure
            // becomes 123, "1.23 KB". Two decimals are the limit, whatever excess is left.
            ++decimals;
            scale *= 10;
        }
        // 1024 of a unit, once rounded, is told as 1 of the next.
        if (figure >= 1024 * scale && unit < 5) {
            size *= 1024;
            ++unit;
            continue;
        }
        const qlonglong whole = qlonglong(figure / scale);
        // The padding keeps zeros in front: 1025 bytes rounded up give the figure 101, whose
        // remainder 1 must become "01" for "1.01 KB". Without it the text would say "1.1 KB".
        QString part =
            decimals ? QString::number(qlonglong(figure % scale)).rightJustified(decimals, '0') : QString();
        // Drops zeros at the end, so "1.0" is told as "1" and "1.50" as "1.5". When no digit is
        // left, the point is left out too.
        while (part.endsWith('0'))
            part.chop(1);
        return english.toString(whole) + (part.isEmpty() ? QString() : '.' + part) + ' ' +
               QLatin1String(names[unit]);
    }
}

} // namespace

// For sizes that are only told. The figure can lie slightly below the true size, so it should not
// be used for an amount the user is asked to free; roomAmount is for that.
QString amount(std::int64_t bytes) {
    return toldSize(bytes, false);
}

// Rounds up so that a user who frees exactly the room named has freed enough.
QString roomAmount(std::int64_t bytes) {
    return toldSize(bytes, true);
}

// For a sentence that sets two sizes against each other. 1048576 and 1048577 would both read "1
// MB", so both are told in exact bytes instead. Two equal sizes still come out alike.
std::pair<QString, QString> amountsApart(std::int64_t first, std::int64_t second) {
    std::pair<QString, QString> told{amount(first), amount(second)};
    if (told.first != told.second) return told;
    // Both are switched to bytes, even if one alone would do, so that the reader compares like
    // with like.
    return {bytes(first), bytes(second)};
}

// Anything other than Immutable is taken for append-only, here and in unmark(). A third kind of
// Mark would be told wrongly without a compiler warning, so both functions need a look when one is
// added.
QString marked(SqliteFile::Mark which) {
    return which == SqliteFile::Mark::Immutable ? QStringLiteral("marked immutable")
                                                : QStringLiteral("marked append-only");
}

// Gives the bare command without a path. Sentences about a single file print it as it stands, and
// unmarkPaths() puts the quoted path behind it.
QString unmark(SqliteFile::Mark which) {
    return which == SqliteFile::Mark::Immutable ? QStringLiteral("chattr -i") : QStringLiteral("chattr -a");
}

namespace {

// "a", "a and b", "a, b and c".
QString listed(const QStringList& items) {
    // Handles none and one together: joining gives an empty text or the single item. It also keeps
    // last() below from being called on an empty list.
    if (items.size() < 2) return items.join(QString());
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           items.last();
}

} // namespace

// The parameter hides the function marked(), hence the qualified call. Path and mark go in with a
// single arg() call, so a path that holds "%2" is not filled with the mark's words.
QString markedPaths(const SqliteFile::MarkedPaths& marked) {
    QStringList each;
    for (const SqliteFile::MarkedPath& m : marked)
        each << QStringLiteral("\"%1\" is %2")
                    .arg(QDir::toNativeSeparators(m.path), Sentences::marked(m.mark));
    return listed(each);
}

// Keeps the order of markedPaths(), so the first command belongs to the first path named. Two
// entries read: chattr -i "/a" and chattr -a "/b".
QString unmarkPaths(const SqliteFile::MarkedPaths& marked) {
    QStringList each;
    for (const SqliteFile::MarkedPath& m : marked)
        each << QStringLiteral("%1 \"%2\"").arg(unmark(m.mark), QDir::toNativeSeparators(m.path));
    return listed(each);
}

// Chooses between two wordings and fills them. Without beside, single takes path, mark and command
// as %1 to %3, and several takes the list of paths and the list of commands as %1 and %2. With
// beside, that text becomes %1 and the others move up by one. A wording passed here must number
// its placeholders to match.
QString namingMarks(const QString& single, const QString& several, const SqliteFile::MarkedPaths& marked,
                    const QString& beside) {
    // Filled in one pass each, so that a path holding "%1" stays as it is.
    if (marked.size() > 1) {
        const QString paths = markedPaths(marked), commands = unmarkPaths(marked);
        // isNull() and not isEmpty() decides: a beside that is empty but not null still counts as
        // given and takes up %1.
        return beside.isNull() ? several.arg(paths, commands) : several.arg(beside, paths, commands);
    }
    // Reached with one entry, and with none as well, since only the size above 1 was sorted out
    // before. Callers should therefore come here only when something is marked.
    const SqliteFile::MarkedPath kept = marked.value(0);
    const QString path = QDir::toNativeSeparators(kept.path);
    return beside.isNull() ? single.arg(path, Sentences::marked(kept.mark), unmark(kept.mark))
                           : single.arg(beside, path, Sentences::marked(kept.mark), unmark(kept.mark));
}

namespace {

// The endings the refusals of the open share.
QString restoreIt() {
    // This ending and the three after it begin with a space, because they are added straight
    // behind a full stop.
    return QStringLiteral(" Restore it from a copy.");
}
QString moveItAway() {
    return QStringLiteral(
        " Move it away, then restore the catalogue from a copy or put an empty catalogue in its place.");
}
QString leftAlone() {
    return QStringLiteral(" The file was left as it was.");
}
QString restoreOrReplace() {
    return QStringLiteral(" Restore it from a copy or replace it with an empty catalogue.");
}

// What lies at the catalogue's path, whether it can be read, and whether another copy of the program has it.
QString whatLiesThere(Open which) {
    // Apart from the reasons and lists meant for a placeholder, the refusals here and in the next
    // three functions start with a verb in lower case. The caller has to put the subject, the
    // catalogue file, in front.
    switch (which) {
    case Open::DoesNotExist:
        return QStringLiteral(
            "does not exist. Restore it from a copy or put an empty catalogue in its place.");
    // %1 is where the link leads, not the catalogue's own path. Restoring has to happen at that
    // place, since the link itself is left alone.
    case Open::LinkToNothing:
        return QStringLiteral("is a link to \"%1\", where nothing lies now (a disk that is not mounted, or a "
                              "file moved, renamed or "
                              "removed). Make that place reachable again (mount its disk, for instance), or "
                              "restore the catalogue "
                              "there from a copy, and start the program again. The link was left as it was.");
    // Takes a reason as %1 and supplies the full stop itself, so the reason must come without one.
    case Open::CannotReadBecause:
        return QStringLiteral("cannot be read: %1.");
    case Open::CannotReadNoPermission:
        return QStringLiteral("cannot be read: this user may not read it or the folder that holds it. Allow "
                              "this user to read both and start the program again.") +
               leftAlone();
    case Open::CannotRead:
        return QStringLiteral("cannot be read.");
    case Open::IsA:
        return QStringLiteral("is %1, not a catalogue file.") + moveItAway();
    case Open::IsNotARegularFile:
        return QStringLiteral("is not a regular file.") + moveItAway();
    case Open::AlreadyOpen:
        return QStringLiteral("is already open in another copy of the program. A catalogue is used by one "
                              "copy at a time: this copy ends without touching it.");
    // %1 is the reason the lock failed. The text advises and does not say that the program ends,
    // unlike AlreadyOpen above, which does.
    case Open::CannotLock:
        return QStringLiteral(
            "lies on a file system that cannot lock it (%1), so this program cannot keep a second copy of "
            "itself from using the catalogue at the same time, and two copies at once would undo each "
            "other's work: use it in one copy of the program at a time, or move it to a disk that allows "
            "locks.");
    case Open::ReplacedWhileOpened:
        return QStringLiteral("was replaced while it was being opened. Start the program again.");
    default:
        break;
    }
    return QString();
}

// What the file holds: no catalogue database, or a damaged one, and the advice those end with; and how the
// refusals of a file nothing changed end.
QString whatItHolds(Open which) {
    switch (which) {
    case Open::Empty:
        return QStringLiteral("is empty (0 bytes): it is not a catalogue database.") + restoreOrReplace();
    case Open::NotASqliteDatabase:
        return QStringLiteral("is not a SQLite database.") + restoreOrReplace();
    case Open::HeaderNotValid:
        return QStringLiteral("is damaged: it begins like a SQLite database, but its header is not valid.") +
               restoreIt();
    case Open::Damaged:
        return QStringLiteral("is damaged: it is not a readable catalogue database.") + restoreIt();
    // This case, Foreign and Incomplete mirror the kinds of Schema::Problem: the engine's code
    // fits %1 here, a detail such as: it holds trigger "x" completes Foreign, and the names of
    // missing tables and columns complete Incomplete.
    case Open::TablesUnreadable:
        return QStringLiteral("cannot be used as a catalogue: this program cannot read its tables (the "
                              "catalogue's engine stopped "
                              "with error %1). It was not opened and is left as it was.");
    case Open::Foreign:
        return QStringLiteral("cannot be used as a catalogue: %1. It was not opened and is left as it was.");
    case Open::Incomplete:
        return QStringLiteral("is not a complete catalogue database: it lacks %1.") + restoreIt();
    // %1 is the file's length, %2 the number of pages, %3 the size of one page and %4 their
    // product. Four pages of 4 KB in a file of 12 KB read: it is 12 KB long, but its 4 pages of 4
    // KB make 16 KB. %1 and %4 must not round to the same words, or the sentence contradicts
    // itself.
    case Open::WrongSize:
        return QStringLiteral("is damaged: it is %1 long, but its %2 pages of %3 make %4. It may "
                              "have been cut short or copied incompletely.") +
               restoreIt();
    // This case and the two after it hand out the bare endings, leading space included, so that a
    // caller can add them to a sentence it has put together itself.
    case Open::RestoreFromCopy:
        return restoreIt();
    case Open::RestoreOrReplace:
        return restoreOrReplace();
    case Open::LeftAsItWas:
        return leftAlone();
    default:
        break;
    }
    return QString();
}

// The disk, the program's memory, the engine and other programs, and what lies beside the file.
QString whatStopsIt(Open which) {
    switch (which) {
    case Open::DeviceError:
        return QStringLiteral("cannot be read: the disk or device that holds it reported an input/output "
                              "error. Check that disk and start the program again.") +
               leftAlone();
    // %1 is the path the failed call was made on, which need not be the catalogue, and %2 is the
    // system's reason.
    case Open::CallFailed:
        return QStringLiteral("cannot be opened: the system failed a call on \"%1\" as the catalogue was "
                              "being opened: %2. Check the disk that holds it and start the program again.") +
               leftAlone();
    case Open::DiskFull:
        return QStringLiteral(
                   "cannot be opened: the disk that holds it is full. Free some space on that disk "
                   "and start the program again.") +
               leftAlone();
    case Open::OutOfMemory:
        return QStringLiteral(
                   "cannot be opened: the program ran out of memory. Close other programs and start "
                   "this one again.") +
               leftAlone();
    case Open::EngineError:
        return QStringLiteral("cannot be opened: the catalogue's engine stopped with error %1, which this "
                              "program does not know. Start the program again; if the error comes back, "
                              "restore the catalogue from a copy.") +
               leftAlone();
    case Open::InUse:
        return QStringLiteral("is in use by another program, which is changing it or keeps it locked. Close "
                              "that program and start this one again.") +
               leftAlone();
    // SQLite can leave write-ahead-log mode only while no other connection has the database open,
    // so a second program blocks the change even if it is idle.
    case Open::LogModeHeld:
        return QStringLiteral("is in write-ahead-log mode and another program has it open, so it cannot be "
                              "returned to the program's journal mode. Close the other program and start "
                              "this one again.");
    // %1 is the log, not the catalogue, and it is filled in at both places. SQLite looks for a log
    // by its name beside the database, so moving the log to another folder is enough to part the
    // two.
    case Open::StrayLog:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", a log of changes that cannot belong to "
            "it (the catalogue keeps no such log). Opening the catalogue would write that "
            "log into it and damage it. Move \"%1\" to another folder and start the program "
            "again. Both files were left as they were.");
    // SQLite keeps its rollback journal at a fixed name beside the database, so something else
    // lying there stops every save. thing() gives words that fit %2.
    case Open::JournalInTheWay:
        return QStringLiteral(
                   "cannot be opened: \"%1\" lies where its journal is written, and it is %2, not a "
                   "journal, so no change could be saved. Move \"%1\" to another folder and start "
                   "the program again.") +
               leftAlone();
    default:
        break;
    }
    return QString();
}

// What the system does not let a save change: the file, its folder, and the marks on them.
QString whatCannotBeWritten(Open which) {
    switch (which) {
    case Open::FolderNotWritable:
        return QStringLiteral(
                   "cannot be written: its folder \"%1\" cannot be written (this user may not change "
                   "it), and the catalogue's journal is made and removed there at every save. Allow "
                   "this user to change that folder and start the program again.") +
               leftAlone();
    // Through a link, the folder that counts is the one holding the real file, since the journal
    // is made there. So %1 is the link's target and %2 that target's folder, whereas
    // FolderNotWritable above has the folder as %1.
    case Open::LinkedFolderNotWritable:
        return QStringLiteral(
                   "cannot be written: it is a link to \"%1\", and the folder \"%2\" that holds that file "
                   "cannot be written (this user may not change it), though the catalogue's journal is made "
                   "and "
                   "removed there at every save. Allow this user to change that folder and start the program "
                   "again.") +
               leftAlone();
    // The placeholders are path, mark and command, the order in which namingMarks() fills a single
    // wording without beside. MarkedSeveral below takes the two lists in the same way.
    case Open::FolderMarked:
        return QStringLiteral(
                   "cannot be written: its folder \"%1\" is %2, so the system lets no file in it be "
                   "removed or replaced, and the catalogue's journal is made and removed there at "
                   "every save. Remove that mark (%3, as the administrator) and start the program "
                   "again.") +
               leftAlone();
    case Open::MarkedSeveral:
        return QStringLiteral(
                   "cannot be written: %1, so the system does not let a save change them (it writes the "
                   "catalogue, and makes and removes the catalogue's journal in its folder). Remove those "
                   "marks "
                   "(%2, as the administrator) and start the program again.") +
               leftAlone();
    // Has %1 for the work folder in front of the lists, which moves these to %2 and %3, as
    // namingMarks() does when beside is given.
    case Open::MarkedSeveralWithWork:
        return QStringLiteral("cannot be opened: beside it lies \"%1\", the work folder of a recovery that "
                              "was cut short, "
                              "and %2, so the system allows no change to them: that folder cannot be "
                              "removed, and no save "
                              "could be made (a save writes the catalogue, and makes and removes the "
                              "catalogue's journal in "
                              "its folder). Remove those marks (%3, as the administrator) and start the "
                              "program again.") +
               leftAlone();
    case Open::NotWritableImmutable:
        return QStringLiteral(
                   "cannot be written: it is marked immutable, so the system does not allow any "
                   "change to it. Remove that mark (chattr -i, as the administrator) and start the "
                   "program again.") +
               leftAlone();
    case Open::NotWritableAppendOnly:
        return QStringLiteral(
                   "cannot be written: it is marked append-only, so the system lets nothing in it "
                   "be changed, only more be added at its end. Remove that mark (chattr -a, as the "
                   "administrator) and start the program again.") +
               leftAlone();
    case Open::NotWritableNoPermission:
        return QStringLiteral("cannot be written: this user may not change it (its permissions allow reading "
                              "only). Allow this user to change the file and start the program again.") +
               leftAlone();
    case Open::NotWritableReadOnlyDisk:
        return QStringLiteral(
                   "cannot be written: it lies on a disk that can only be read (mounted read-only). "
                   "Make that disk writable, or copy the catalogue to a disk that is, and start the "
                   "program again.") +
               leftAlone();
    // %1 is the catalogue and %2 its journal, each named more than once. The names must be kept
    // because SQLite finds a journal only by the database's name with "-journal" added: renamed,
    // it would be passed over and the half-written file used as it is.
    case Open::NotWritableReadOnlyDiskWithJournal:
        // Copied alone, the catalogue is the file the change left half-written: the two go together.
        return QStringLiteral(
            "cannot be written: it lies on a disk that can only be read (mounted read-only), and beside it "
            "lies \"%2\", the journal of a change that was not finished, which must be undone before the "
            "catalogue can be used. Make that disk writable, or copy both files together, \"%1\" and "
            "\"%2\", into one folder on a disk that is, keeping their names, and start the program again: "
            "copied alone, the catalogue is the file as that change left it, half-written. Both files were "
            "left as they were.");
    case Open::NotWritableBecause:
        return QStringLiteral("cannot be written: %1. Put that right and start the program again.") +
               leftAlone();
    default:
        break;
    }
    return QString();
}

// A journal left beside the catalogue whose change could not be undone now, and why.
QString whatStopsARecovery(Open which) {
    // In the sentences about an unfinished change %1 is the journal. The two RecoveryWork cases
    // differ: their %1 is the work folder of an earlier recovery. Some cases are only reasons,
    // meant for a placeholder of another text.
    switch (which) {
    // %2 is the whole amount of free room needed, while in RecoveryRanOutOfRoom below it is only
    // what is still lacking. Swapping the two figures would make the user free too much or too
    // little.
    case Open::RecoveryNeedsRoom:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not "
            "finished, and the disk that holds them is too full to undo that change safely: "
            "it needs %2 of free room. Free that much room on the disk and start the program "
            "again. Both files were left as they were.");
    case Open::RecoveryRanOutOfRoom:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not "
            "finished, and the disk that holds them ran out of room part way through undoing that change "
            "safely: it needs %2 more free room than it has. Free that much more room on the disk and start "
            "the program again. Both files were left as they were.");
    // %2 stands in brackets, so it takes a clause without capital or full stop, such as those of
    // NoFreeNameForCopies, NotUndoneInCopy or OwnerNotKept below.
    case Open::RecoveryNotDone:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not "
            "finished, and that change could not be undone safely (%2). Both files were left "
            "as they were: start the program again once that is put right.");
    case Open::RecoveryInTheWay:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not "
            "finished, and \"%2\" is in the way of undoing that change safely. Move \"%2\" to "
            "another folder and start the program again. Both files were left as they were.");
    // Journal, path, mark and command as %1 to %4: the shape namingMarks() fills when the journal
    // is given as beside. RecoveryMarkedSeveral is its partner for more than one mark.
    case Open::RecoveryMarked:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not "
            "finished, and \"%2\" is %3, so the system allows no change to it and that change "
            "cannot be undone safely. Remove that mark (%4, as the administrator) and start the "
            "program again. Both files were left as they were.");
    case Open::RecoveryMarkedSeveral:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not "
            "finished, and %2, so the system allows no change to them and that change cannot be undone "
            "safely. Remove those marks (%3, as the administrator) and start the program again. Both files "
            "were left as they were.");
    case Open::RecoveryWorkMarked:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the work folder of a recovery that was cut short, "
            "and \"%2\" is %3, so the system allows no change to it and that folder cannot be removed. "
            "Remove that mark (%4, as the administrator) and start the program again. The catalogue was "
            "left as it was.");
    case Open::RecoveryWorkMarkedSeveral:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the work folder of a recovery that was cut short, "
            "and %2, so the system allows no change to them and that folder cannot be removed. Remove those "
            "marks (%3, as the administrator) and start the program again. The catalogue was left as it "
            "was.");
    // The undoing itself has succeeded; only its lasting on the disk is in doubt. Leaving the
    // journal makes this harmless, because undoing writes the same earlier pages back, and doing
    // so again at the next start gives the same catalogue.
    case Open::RecoveryNotSynced:
        return QStringLiteral(
            "cannot be opened yet: beside it lay \"%1\", the journal of a change that was not "
            "finished, and that change was undone and the catalogue put in its place, but the disk did "
            "not confirm that its folder \"%2\" keeps the catalogue there (%3). The journal was left beside "
            "it, so that "
            "nothing depends on that: check the disk and start the program again, and the change is "
            "undone once more.");
    case Open::RecoveryUnderWay:
        return QStringLiteral(
            "cannot be opened now: beside it lies \"%1\", the journal of a change that was not finished, and "
            "another copy of the program is undoing that change at this moment (its work is in \"%2\"). This "
            "copy changed nothing: start it again once the other copy has opened the catalogue.");
    // The placeholders do not come in reading order: %2 is the work folder and %3 the computer,
    // though the computer is named first. The text leaves open whether the other copy still runs,
    // so it makes the user check before the folder is moved.
    case Open::RecoveryUnderWayElsewhere:
        return QStringLiteral(
            "cannot be opened now: beside it lies \"%1\", the journal of a change that was not finished, and "
            "a "
            "copy of the program on the computer \"%3\" is undoing that change (its work is in \"%2\"), or "
            "was "
            "stopped while it did. This copy changed nothing: start it again once the other copy has opened "
            "the "
            "catalogue. If no copy of the program runs on that computer any more, move \"%2\" to another "
            "folder first.");
    // From here to OwnerNotKept come clauses without subject or full stop, made to be set into a
    // sentence such as RecoveryNotDone.
    case Open::NoFreeNameForCopies:
        return QStringLiteral("every name for the copies kept beside the catalogue is taken");
    case Open::NotUndoneInCopy:
        return QStringLiteral("the catalogue's engine could not undo it in a copy");
    case Open::NotUndoneInCopyBecause:
        return QStringLiteral("the catalogue's engine could not undo it in a copy: %1");
    case Open::OwnerNotKept:
        return QStringLiteral("the undone copy cannot be given the catalogue's owner");
    case Open::RecoveryReadFailed:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not finished, and a "
            "read failed as that change was being undone safely: %2. Both files were left as they were: "
            "check the disk that holds them and start the program again.");
    // Differs from FailedOnDevice only in "them" for "it": this one refers to the catalogue and
    // its journal together, the other to a single file.
    case Open::ReadFailedOnDevice:
        return QStringLiteral("the disk or device that holds them reported an input/output error");
    case Open::FailedOnDevice:
        return QStringLiteral("the disk or device that holds it reported an input/output error");
    // The reason alone, with the path and the system's message. RecoveryCallFailed below is the
    // full sentence for the same kind of failure, with the journal as %1 and these two moved to %2
    // and %3.
    case Open::CallFailedOn:
        return QStringLiteral("the system failed a call on \"%1\": %2");
    case Open::RecoveryCallFailed:
        return QStringLiteral(
            "cannot be opened: beside it lies \"%1\", the journal of a change that was not finished, and the "
            "system failed a call on \"%2\" as that change was being undone safely: %3. Both files were left "
            "as "
            "they were: check the disk that holds them and start the program again.");
    default:
        break;
    }
    return QString();
}

// What a recovery did and kept, and which copy to put back first.
QString whatARecoveryKept(Open which) {
    // Where the catalogue is named without quotation marks around its placeholder, as %1 in
    // Recovered or %2 in KeptCopyFirst, the argument must bring its own or be a phrase that reads
    // well without them. The kept copies and journals are quoted in the text itself.
    switch (which) {
    // A complete sentence with its full stop, so that it fits %3 of the Recovered texts, which
    // stands between two sentences. KeptJournalBeforeRecovery fits there too, for when only the
    // journal was kept.
    case Open::KeptBeforeRecovery:
        return QStringLiteral(
            "The catalogue and its journal as they were before are kept as \"%1\" and \"%2\".");
    case Open::KeptJournalBeforeRecovery:
        return QStringLiteral("The journal as it was before is kept as \"%1\".");
    case Open::KeptCopyFirst:
        return QStringLiteral("Put \"%1\" in the place of %2 first: it is the catalogue as it was before the "
                              "recovery. Restore the catalogue from a backup only if that copy cannot be "
                              "opened either.");
    // Steers the user away from the kept copies: since the pair gives the same result again,
    // trying them would only cost time, and the catalogue's copy alone is half-written.
    case Open::RecoveryNotTheCause:
        return QStringLiteral(
            "The recovery is not the cause: put back together, those two copies give this same catalogue "
            "again, and the copy of the catalogue alone is the file as the unfinished change left it. "
            "Restore "
            "the catalogue from a backup.");
    case Open::PairNotTried:
        return QStringLiteral(
            "The copy of the catalogue is the file as it lies now. Restore the catalogue from a "
            "backup.");
    case Open::SoundCopyFirst:
        return QStringLiteral(
            "A sound copy of the catalogue is kept beside it as \"%1\": put that copy in the "
            "place of %2 first, and restore the catalogue from a backup only if that copy "
            "lacks records you need.");
    // Copy and journal must go back as a pair, each under its original name, or the engine does
    // not connect them. %1 and %2 are the kept copies, %3 and %4 the places they go to, in the
    // same order.
    case Open::SoundPairFirst:
        return QStringLiteral(
            "A sound copy of the catalogue is kept beside it with its journal, as \"%1\" and \"%2\": put "
            "the two back together first, the first in the place of %3 and the second in the place of "
            "\"%4\" (the program then undoes that journal's change again), and restore the catalogue "
            "from a "
            "backup only if that copy lacks records you need.");
    // %4 is the kept copy of the catalogue, offered as the way back should the journal have
    // belonged to another file. That advice holds only when the copy is usable alone;
    // RecoveredHalfWritten below is for when it is not, and so has no %4.
    case Open::Recovered:
        return QStringLiteral(
            "A recovery was made: %1 had a change that was not finished (its journal \"%2\" "
            "lay beside it), and that change was undone. %3 If records saved earlier are "
            "now missing, the journal belonged to another file: close the program and put "
            "\"%4\" in the place of %1.");
    case Open::RecoveredHalfWritten:
        return QStringLiteral(
            "A recovery was made: %1 had a change that was not finished (its journal \"%2\" "
            "lay beside it), and that change was undone. %3 The copy of the catalogue is the "
            "file as that change left it, half-written: it is of use only put back together "
            "with its journal's copy.");
    // %1 and %4 are the earlier group and permissions, %2 and %3 the present ones. Each earlier
    // value appears twice, and arg() fills in both places. chgrp comes first, so that the wider
    // permissions are not given to members of the group %2 in between.
    case Open::RecoveredGroupChanged:
        return QStringLiteral(
            "The recovered catalogue could not be given its group \"%1\", of which this user is not a "
            "member: it belongs to the group \"%2\" now, whose members may do with it no more than other "
            "users may (its permissions are %3, where they were %4). To give it back its group and "
            "permissions, run chgrp %1 and chmod %4 on it as the administrator.");
    // The record is kept and not thrown away, so the news of that earlier recovery is only put off
    // to a later start.
    case Open::RecordUnread:
        return QStringLiteral(
            "\"%1\", the record of a recovery made at an earlier start, could not be read: the system failed "
            "a "
            "call on it (%2). It is left as it is, and what it tells is told at a later start.");
    // The opposite case to RecordUnread: the news has been told, but the record is still there, so
    // it would be told once more unless the user removes it.
    case Open::RecordNotRemoved:
        return QStringLiteral(
            "\"%1\", the record of that recovery, could not be removed: the system failed a call on it (%2). "
            "Remove it, or the next start tells that recovery again.");
    // Stands between Recovered and RecoveredHalfWritten: as the copy could not be read, neither of
    // their statements can be made. The advice is the careful one, copy and journal together, and
    // %5 says why the reading failed.
    case Open::RecoveredCopyUnread:
        return QStringLiteral(
            "A recovery was made: %1 had a change that was not finished (its journal \"%2\" "
            "lay beside it), and that change was undone. %3 Whether \"%4\" is of use on its own could not be "
            "told, as it could not be read (%5): put it back only together with its journal's copy.");
    default:
        break;
    }
    return QString();
}

// A journal that was not the catalogue's: what was done with it, and how that was found.
QString whyNotTheJournal(Open which) {
    // Holds both whole sentences and the reasons that go into them. The reasons start in lower
    // case with "its header" or "undoing" and have no full stop, as they are followed by "so it
    // was not undone".
    switch (which) {
    case Open::JournalSetAside:
        return QStringLiteral(
            "The journal \"%2\" that lay beside %1 did not belong to it: undone in a copy of the "
            "catalogue, the change it held damaged that copy, so it was not undone in the catalogue itself. "
            "The catalogue was left as it was. The journal is set aside as \"%3\", and a copy of the "
            "catalogue as it was is kept as \"%4\".");
    // %5, the reason, comes before %3 and %4 in the text, which keeps %1 to %4 the same as in
    // JournalSetAside: catalogue, journal, the journal's new name, the catalogue's copy.
    case Open::JournalNotUsable:
        return QStringLiteral("The journal \"%2\" that lay beside %1 did not belong to it: %5, so it was not "
                              "undone. The catalogue was left as it was. The journal is set aside as \"%3\", "
                              "and a copy of the catalogue as it was is kept as \"%4\".");
    // Numbered differently from the two above: %1 is the journal and %2 the reason. It says
    // nothing of a journal set aside or a copy kept, so it suits a refusal where neither was done.
    case Open::JournalRefused:
        return QStringLiteral("The journal \"%1\" that lay beside it did not belong to it: %2, so it was not "
                              "undone.");
    case Open::JournalHeaderUnusable:
        return QStringLiteral("its header is not one the catalogue's engine can use");
    case Open::JournalTooLarge:
        return QStringLiteral("its header describes a file of %1, more than the whole disk that holds the "
                              "catalogue can hold");
    // A rollback journal's header gives the size the database had before the change, and undoing
    // cuts the file back to it. A size of no pages would therefore wipe the catalogue.
    case Open::JournalEmpties:
        return QStringLiteral("its header would leave the catalogue with no pages at all, empty");
    // Compares the size in the header with what the catalogue's own pages and the journal's can
    // fill. JournalPastHeader compares it with the size stated on the first page given back. In
    // both, %1 and %2 have to read differently to make sense.
    case Open::JournalGrows:
        return QStringLiteral(
            "its header would make the catalogue %1 long, though its own pages and those the "
            "journal holds make %2");
    case Open::JournalPastHeader:
        return QStringLiteral(
            "its header would make the catalogue %1 long, though the first page it gives back says the "
            "catalogue is %2");
    case Open::UndoneDamaging:
        return QStringLiteral("undone in a copy of the catalogue, the change it held damaged that copy");
    case Open::UndoneEmpty:
        return QStringLiteral("undoing the change it held would have left the catalogue empty");
    // %1 takes names of tables and columns, the same kind of list that completes Open::Incomplete.
    case Open::UndoneLacking:
        return QStringLiteral("undoing the change it held would have left the catalogue without %1");
    case Open::UndoneNotACatalogue:
        return QStringLiteral("undoing the change it held would have left a file that is no catalogue (%1)");
    case Open::UndoneWrongSize:
        return QStringLiteral("undoing the change it held would have left the catalogue %1 long, where "
                              "its pages make %2");
    default:
        break;
    }
    return QString();
}

} // namespace

// Only sorts: each enumerator goes to the helper that holds its wording. A new Open value needs a
// case both here and in that helper. Sent to the wrong helper it meets that helper's default and
// comes back as a null text, without any warning from the compiler.
QString open(Open which) {
    switch (which) {
    case Open::DoesNotExist:
    case Open::LinkToNothing:
    case Open::CannotReadBecause:
    case Open::CannotReadNoPermission:
    case Open::CannotRead:
    case Open::IsA:
    case Open::IsNotARegularFile:
    case Open::AlreadyOpen:
    case Open::CannotLock:
    case Open::ReplacedWhileOpened:
        return whatLiesThere(which);
    case Open::Empty:
    case Open::NotASqliteDatabase:
    case Open::HeaderNotValid:
    case Open::Damaged:
    case Open::TablesUnreadable:
    case Open::Foreign:
    case Open::Incomplete:
    case Open::WrongSize:
    case Open::RestoreFromCopy:
    case Open::RestoreOrReplace:
    case Open::LeftAsItWas:
        return whatItHolds(which);
    case Open::DeviceError:
    case Open::DiskFull:
    case Open::OutOfMemory:
    case Open::EngineError:
    case Open::InUse:
    case Open::LogModeHeld:
    case Open::StrayLog:
    case Open::JournalInTheWay:
    case Open::CallFailed:
        return whatStopsIt(which);
    case Open::FolderNotWritable:
    case Open::LinkedFolderNotWritable:
    case Open::FolderMarked:
    case Open::MarkedSeveral:
    case Open::MarkedSeveralWithWork:
    case Open::NotWritableImmutable:
    case Open::NotWritableAppendOnly:
    case Open::NotWritableNoPermission:
    case Open::NotWritableReadOnlyDisk:
    case Open::NotWritableReadOnlyDiskWithJournal:
    case Open::NotWritableBecause:
        return whatCannotBeWritten(which);
    case Open::RecoveryNeedsRoom:
    case Open::RecoveryRanOutOfRoom:
    case Open::RecoveryNotDone:
    case Open::RecoveryInTheWay:
    case Open::RecoveryMarked:
    case Open::RecoveryMarkedSeveral:
    case Open::RecoveryWorkMarked:
    case Open::RecoveryWorkMarkedSeveral:
    case Open::RecoveryNotSynced:
    case Open::RecoveryUnderWay:
    case Open::RecoveryUnderWayElsewhere:
    case Open::NoFreeNameForCopies:
    case Open::NotUndoneInCopy:
    case Open::NotUndoneInCopyBecause:
    case Open::OwnerNotKept:
    case Open::RecoveryReadFailed:
    case Open::ReadFailedOnDevice:
    case Open::FailedOnDevice:
    case Open::CallFailedOn:
    case Open::RecoveryCallFailed:
        return whatStopsARecovery(which);
    case Open::KeptBeforeRecovery:
    case Open::KeptJournalBeforeRecovery:
    case Open::KeptCopyFirst:
    case Open::RecoveryNotTheCause:
    case Open::PairNotTried:
    case Open::SoundCopyFirst:
    case Open::SoundPairFirst:
    case Open::Recovered:
    case Open::RecoveredHalfWritten:
    case Open::RecoveredGroupChanged:
    case Open::RecoveredCopyUnread:
    case Open::RecordUnread:
    case Open::RecordNotRemoved:
        return whatARecoveryKept(which);
    case Open::JournalSetAside:
    case Open::JournalNotUsable:
    case Open::JournalRefused:
    case Open::JournalHeaderUnusable:
    case Open::JournalTooLarge:
    case Open::JournalEmpties:
    case Open::JournalGrows:
    case Open::JournalPastHeader:
    case Open::UndoneDamaging:
    case Open::UndoneEmpty:
    case Open::UndoneLacking:
    case Open::UndoneNotACatalogue:
    case Open::UndoneWrongSize:
        return whyNotTheJournal(which);
    }
    // Reached only by a value that has no case above, since every case returns. Leaving out a
    // default lets the compiler report an enumerator missing from this list.
    return QString();
}

// The texts up to Damaged each explain one outcome; the CopyLeft texts that follow speak of "its"
// copy or "the mark" and are meant to come after one of those.
QString notCompacted(NotCompacted why) {
    switch (why) {
    case NotCompacted::DiskFull:
        return QStringLiteral(
            "The catalogue could not be compacted because the disk that holds it is full; it "
            "stays as it was and nothing was lost.");
    case NotCompacted::NotWritable:
        return QStringLiteral("The catalogue could not be compacted because its folder \"%1\" cannot be "
                              "written; it stays as it was and nothing was lost.");
    case NotCompacted::LeftoverInTheWay:
        return QStringLiteral(
            "The catalogue could not be compacted because \"%1\" is in the way of its "
            "compacted copy and cannot be removed; it stays as it was and nothing was lost.");
    case NotCompacted::InUse:
        return QStringLiteral("The catalogue could not be compacted because another program is using it; it "
                              "stays as it was and nothing was lost.");
    case NotCompacted::OwnerNotKept:
        return QStringLiteral("The catalogue could not be compacted because it belongs to another user or "
                              "group, and its compacted copy cannot be given to them; it stays as it was and "
                              "nothing was lost.");
    // This case, Cut, Replaced and ReplacedKept cover interference by another program. They differ
    // in what lies at the path now, so they must not share the assurance that the catalogue stays
    // as it was.
    case NotCompacted::Changed:
        return QStringLiteral(
            "The catalogue was not compacted because another program changed the file \"%1\" while this "
            "one had it open, and a copy made now would write over that program's work; the file stays as "
            "that program left it, and nothing was taken from it.");
    case NotCompacted::Cut:
        return QStringLiteral(
            "The catalogue was not compacted because another program emptied or cut short the file \"%1\" "
            "while this one had it open; this program wrote nothing to it since, so it stays as that program "
            "left it: restore the catalogue from a copy.");
    case NotCompacted::Replaced:
        return QStringLiteral(
            "The catalogue was not compacted because the file \"%1\" was replaced or removed by another "
            "program while this one had it open; nothing was written to what lies at that place now.");
    // As Replaced, but with %2 for the file that keeps this run's saved work. It should be chosen
    // only if that file was really written.
    case NotCompacted::ReplacedKept:
        return QStringLiteral(
            "The catalogue was not compacted because the file \"%1\" was replaced or removed by another "
            "program while this one had it open; nothing was written to what lies at that place now, and "
            "everything saved in this run is kept in \"%2\".");
    // The log's name is made in the text by adding "-wal" to the path, so %1 is the catalogue and
    // not the log. SQLite would find that log by its name and apply it to whatever file takes the
    // catalogue's place.
    case NotCompacted::LogBeside:
        return QStringLiteral(
            "The catalogue was not compacted because another program left a log of changes, \"%1-wal\", "
            "beside it, which would be written into the compacted copy; it stays as it was and nothing was "
            "lost.");
    case NotCompacted::CopyNotSound:
        return QStringLiteral("The catalogue was not compacted because its compacted copy did not pass the "
                              "check made of it; it stays as it was and nothing was lost.");
    // Path, mark and command in the order namingMarks() uses without beside; MarkedSeveral is the
    // matching wording for a list. CopyLeftItselfMarked and CopyLeftSeveralMarked below form a
    // second such pair.
    case NotCompacted::Marked:
        return QStringLiteral(
            "The catalogue could not be compacted because \"%1\" is %2, so the system lets nothing put the "
            "compacted copy in its place; it stays as it was and nothing was lost (remove that mark with %3, "
            "as the administrator, to let it be compacted).");
    case NotCompacted::MarkedSeveral:
        return QStringLiteral(
            "The catalogue could not be compacted because %1, so the system lets nothing put the compacted "
            "copy in its place; it stays as it was and nothing was lost (remove those marks with %2, as the "
            "administrator, to let it be compacted).");
    case NotCompacted::EngineError:
        return QStringLiteral("The catalogue could not be compacted because the catalogue's engine stopped "
                              "with error %1, which this program does not know; it stays as it was and "
                              "nothing was lost.");
    case NotCompacted::SystemError:
        return QStringLiteral("The catalogue could not be compacted because the system refused a step of it "
                              "(%1); it stays as it was and nothing was lost.");
    case NotCompacted::CallFailed:
        return QStringLiteral(
            "The catalogue could not be compacted because the system failed a call on \"%1\": "
            "%2; it stays as it was and nothing was lost.");
    // The one case where the compaction was carried out. Putting a file in place changes its
    // folder, and until the folder has reached the disk a power cut can bring the old entry back.
    // Either way the catalogue is whole, so the text warns but reports no loss.
    case NotCompacted::NotSynced:
        return QStringLiteral(
            "The catalogue was compacted, but the disk did not confirm that its folder \"%1\" keeps the "
            "compacted copy in the catalogue's place (%2): should the computer stop before the disk has it, "
            "the catalogue is found as it was before the compaction, with nothing lost. Check the disk that "
            "holds it.");
    // %2 continues "found that", so it takes one of the clauses from damage() below.
    case NotCompacted::Damaged:
        return QStringLiteral(
            "The catalogue was not compacted because the file \"%1\" is damaged: the "
            "engine's check of it found that %2. A compacted copy would carry that damage "
            "into the catalogue or lose what it hides, so the file stays exactly as it was.");
    case NotCompacted::CopyLeft:
        return QStringLiteral("Its unfinished compacted copy \"%1\" could not be removed (%2): the program "
                              "removes it when it next opens the catalogue.");
    // Refers to "the mark" without naming it, so it makes sense only straight after the Marked
    // text.
    case NotCompacted::CopyLeftMarked:
        return QStringLiteral("The mark also keeps its unfinished compacted copy \"%1\" from being removed: "
                              "the program removes it when it next opens the catalogue, once the mark is "
                              "taken away.");
    case NotCompacted::CopyLeftItselfMarked:
        return QStringLiteral("Its unfinished compacted copy \"%1\" is %2, so the system does not let it be "
                              "removed: remove that mark (%3, as the administrator), and the program removes "
                              "it when it next opens the catalogue.");
    case NotCompacted::CopyLeftSeveralMarked:
        return QStringLiteral("Its unfinished compacted copy and that copy's journal are left: %1, so the "
                              "system does not let them be removed: remove those marks (%2, as the "
                              "administrator), and the program removes them when it next opens the "
                              "catalogue.");
    }
    return QString();
}

// Returns clauses without capital or full stop that complete a sentence like
// NotCompacted::Damaged: "the engine's check of it found that some of its pages belong nowhere or
// to two places at once".
QString damage(Damage which) {
    switch (which) {
    case Damage::RowsOutOfOrder:
        return QStringLiteral(
            "the records of one of its tables are stored out of order, so that some of them "
            "can no longer be found");
    case Damage::PagesMisplaced:
        return QStringLiteral("some of its pages belong nowhere or to two places at once");
    case Damage::PageBroken:
        return QStringLiteral("one of its pages is broken, so that the records on it cannot all be read");
    case Damage::ValueNotAllowed:
        return QStringLiteral("a field of one of its records holds a value its table does not allow");
    case Damage::Unreadable:
        return QStringLiteral("part of it cannot be read as a catalogue");
    }
    return QString();
}

// %1 is the kept copy and %2 the reason. The copy exists and can be read now, but may not outlast
// a power cut, hence the advice to copy it before the computer is switched off.
QString keptCopyNotSynced() {
    return QStringLiteral("The disk did not confirm that it keeps \"%1\" (%2): copy that file to another "
                          "disk before the computer is switched off.");
}

// Line breaks in these texts are carriage returns, not "\n". Code that splits, compares or shows
// them has to allow for that.
QString program(Program which) {
    switch (which) {
    // Ends in a colon and a space because what was not found is added behind it; without that
    // addition the text is unfinished.
    case Program::NotFound:
        return QStringLiteral("Not Found: ");
    case Program::UnsavedWorkAtExit:
        return QStringLiteral(
            "ATTENTION:\r\rThe changes being made have NOT been SAVED.\r\rWould you like to "
            "exit without saving them?");
    case Program::CompactQuestion:
        return QStringLiteral("COMPACT the Database?\r\rRecommended.");
    // An ending and not a message: it starts with two line breaks to set it off from the error
    // text it is added to, and "this error" refers to that text.
    case Program::ClosesAfterError:
        return QStringLiteral("\r\rThe program cannot go on safely after this error and closes.");
    case Program::OutOfMemory:
        return QStringLiteral("The program ran out of memory, so what it was doing was not finished. Close "
                              "other programs before you start it again.");
    case Program::UnexpectedFailure:
        return QStringLiteral("The program met a failure of its own that it cannot put right, so what it was "
                              "doing was not finished.");
    case Program::ErrorNumber:
        return QStringLiteral("Has occurred Error: %1");
    }
    return QString();
}

// Added to a message already begun, hence the line breaks in front. %1 is how many are stored, %2
// the word for them and %3 how many a change would lose, which is not the same figure as %1.
QString groupBeyondSlots() {
    return QStringLiteral("\r\rThis Recording holds %1 %2, more than this window can change: accepting a "
                          "change to them would lose %3 of them. Cancel keeps them as they are stored; the "
                          "Remove button of the group removes them all.");
}

// %1 is the word for the kind of record, filled in at all three places by one arg(), and %2 its
// key. A key of 0 or -3 can exist in the catalogue, but stored as a link it would read as no link
// at all, so the link is refused and the Recording keeps what it had.
QString singleLinkKeyRefused() {
    return QStringLiteral(
        "This %1 cannot be linked to a Recording, whose %1 stays as it was: its number in the "
        "catalogue is %2, and a Recording reads a number of 0 or less as no %1.");
}

} // namespace Sentences
