/*
 * Turns an error number, and the path or printer name it concerns, into the complete text of a
 * message. Each function is free-standing and keeps no state, so the same arguments give the same
 * text and the calls need no order. The database function sorts both SQLite's result codes and a
 * second set of numbers (9 and the 3000s) through one chain of tests and has a sentence even for a
 * number it does not know. The printing functions match exact numbers only, and one of them words
 * what a PDF file holds after a printout stopped. Messages with a number put it first, then two
 * carriage returns, then the sentence.
 */
#pragma once

#include <QString>
#include <sqlite3.h>

// Failures a read of the catalogue may meet, each told with its own sentence.
inline constexpr int ReadFailures[] = {SQLITE_IOERR_READ, SQLITE_IOERR, SQLITE_CORRUPT,
                                       SQLITE_NOTADB,     SQLITE_BUSY,  SQLITE_LOCKED,
                                       SQLITE_NOMEM,      SQLITE_FULL,  SQLITE_CANTOPEN};

// What a failed database call stopped: a save of what the user typed (the window keeps it, and the sentence
// says so), or a read, a page turn or a removal (nothing typed to keep).
enum class Stopped { Save, Read };

// The whole message a person reads after a failed database call on the catalogue at path: "Has occurred
// Error: " and the number, then the sentence that tells what happened. fileChanged: the catalogue was changed
// by another program before the failure (SQLite's "malformed" then means that, not a damaged file).
inline QString databaseErrorText(int number, const QString& path, bool fileChanged = false,
                                 Stopped stopped = Stopped::Read) {
    // The number is shown whole, with SQLite's extended part: a failed write shows 778
    // (SQLITE_IOERR_WRITE), not the 10 of its primary code, even where the sentence is chosen by
    // the primary code alone.
    const QString head = "Has occurred Error: " + QString::number(number);
    // The path goes in exactly as given, between double quotes, so it must be spelled as the
    // message is to show it; an empty path leaves a bare pair of quotes.
    const QString file = '"' + path + '"';
    // What was stopped never decides which sentence is chosen, only how it is worded: no condition
    // in the chain below looks at it.
    const bool save = stopped == Stopped::Save;
    // A save's sentence ends by keeping what was typed: "What you typed is kept: <what to do>".
    auto then = [&](const QString& keptWhat, const QString& otherwise) {
        // The leading space is part of the result, so the sentence before it must end at its full
        // stop. The first text follows a colon and starts in lower case; the second stands as a
        // sentence of its own and starts with a capital. For a full disk a save gives " What you
        // typed is kept: free some space on that disk and save again.", and a read gives " Free
        // some space on that disk and try again."
        return save ? " What you typed is kept: " + keptWhat : ' ' + otherwise;
    };
    // Exactly one branch of the chain fills this, and the last else takes whatever number is left,
    // so it is never empty when it is joined to the head.
    QString sentence;
    // SQLite keeps the primary result code in the low byte of an extended one: SQLITE_IOERR_READ
    // is 266, and 266 & 0xFF is 10, SQLITE_IOERR. Comparing this value covers a whole family of
    // codes, while comparing the number itself picks out a single member.
    const int primary = number & 0xFF;
    // The order of the tests matters, as the first match wins and single codes must come before
    // their family. SQLITE_READONLY_DBMOVED (1032) has the low byte 8, so the SQLITE_READONLY test
    // would take it if it stood earlier; likewise the short read, out-of-memory and write errors
    // must be met before the general SQLITE_IOERR test, which words what remains as a failed read.
    // The test with fileChanged must stay ahead of the one for damage: SQLITE_CORRUPT (11) means a
    // file changed by another program when the flag is set, and a damaged file when it is not.
    if (number == 9)
        sentence = "The program asked for a part of the catalogue that does not exist, so nothing was read "
                   "or saved.";
    else if (number == 3001)
        sentence = "The program asked for a place outside the selection shown, so nothing was read or saved.";
    else if (number == 3020)
        sentence =
            "The program tried to save a record it had not begun to add or change, so nothing was saved.";
    else if (number == 3021)
        sentence = "The selection holds no record at this place, so nothing was read or saved.";
    else if (number == 3022)
        sentence = "The catalogue file " + file +
                   " already holds a record with the same key, so this one was not saved." +
                   (save ? " What you typed is kept." : "");
    else if (number == 3167)
        sentence =
            QString("The record was removed from the catalogue meanwhile, so it could not be changed.") +
            (save ? " What you typed is kept." : "");
    else if (number == 3999)
        sentence = "The catalogue file " + file +
                   " has no number left for a new record of this kind (the largest number a record can have "
                   "is taken), so nothing was saved." +
                   (save ? " What you typed is kept." : "") +
                   " No new record of this kind can be added to this catalogue; the records it holds can "
                   "still be changed and removed.";
    else if (number == 3265)
        sentence = "The catalogue file " + file + " lacks a field this program needs, so nothing was " +
                   (save ? "saved. What you typed is kept." : "read or saved.");
    else if (number == 3421)
        sentence =
            QString(
                "A value could not be stored: its field holds whole numbers only, so nothing was saved.") +
            (save ? " What you typed is kept." : "");
    else if (number == 3360)
        sentence =
            "The selection asks for more than the catalogue's engine can take at once (too many conditions "
            "or records). Use fewer filters and try again.";
    else if (number == SQLITE_PERM)
        sentence =
            "The system does not allow the catalogue file " + file +
            " to be changed (it is read-only or marked immutable, or this user may not change it; the "
            "disk is not at fault), so nothing was " +
            (save ? "saved." : "changed.") +
            then("allow changes to the file (its permissions, or its immutable mark: chattr -i, as the "
                 "administrator), then save again.",
                 "Allow changes to the file (its permissions, or its immutable mark: chattr -i, as the "
                 "administrator), then try again.");
    else if (number == SQLITE_READONLY_DBMOVED || primary == SQLITE_SCHEMA ||
             (fileChanged && (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ||
                              number == SQLITE_IOERR_SHORT_READ || primary == SQLITE_ERROR)))
        sentence =
            "The catalogue file " + file +
            " was moved, replaced or changed by another program while this one had it open, so nothing more "
            "can be read from it or saved to it safely. Close the program and start it again.";
    else if (primary == SQLITE_FULL)
        sentence = "The disk that holds the catalogue file " + file + " is full, so nothing was saved." +
                   then("free some space on that disk and save again.",
                        "Free some space on that disk and try again.");
    else if (primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN)
        sentence = "The catalogue file " + file +
                   " or its folder cannot be written (it is read-only, or this user may not change it), so "
                   "nothing was " +
                   (save ? "saved." : "changed.") +
                   then("allow changes to the file and its folder, then save again.",
                        "Allow changes to the file and its folder, then try again.");
    else if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || number == SQLITE_IOERR_SHORT_READ)
        sentence =
            "The catalogue file " + file +
            " is damaged: part of it cannot be read as a catalogue. Close the program and restore the file "
            "from a copy.";
    else if (number == SQLITE_IOERR_NOMEM || primary == SQLITE_NOMEM)
        sentence = "The program ran out of memory, so nothing was read or saved." +
                   then("close other programs and try again.", "Close other programs and try again.");
    else if (number == SQLITE_IOERR_WRITE || number == SQLITE_IOERR_FSYNC ||
             number == SQLITE_IOERR_DIR_FSYNC || number == SQLITE_IOERR_TRUNCATE ||
             number == SQLITE_IOERR_DELETE)
        sentence = "The catalogue file " + file +
                   " cannot be written: the disk or device that holds it reported an input/output error, so "
                   "nothing was " +
                   (save ? "saved." : "changed.") +
                   then("check that disk, then save again.", "Check that disk, then try again.");
    else if (primary == SQLITE_IOERR)
        sentence = "The catalogue file " + file +
                   " cannot be read: the disk or device that holds it reported an input/output error. Check "
                   "that disk, then close the program and start it again.";
    else if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
        sentence =
            "The catalogue file " + file +
            " is in use by another program, which is changing it or keeps it locked, so nothing was read "
            "or saved." +
            then("close that program and try again.", "Close that program and try again.");
    else
        sentence =
            QString("The catalogue's engine stopped with an error this program does not know, so nothing "
                    "was ") +
            (save ? "saved." : "read or saved.") +
            then("try again, and if the error comes back, close the program and start it again.",
                 "Try again, and if the error comes back, close the program and start it again.");
    // The two carriage returns are part of the text, so a comparison with a whole message has to
    // include them. Number 13 (SQLITE_FULL) on a read gives "Has occurred Error: 13", the two
    // returns, then the sentence about the full disk.
    return head + "\r\r" + sentence;
}

// The whole message of a print service that did not answer before a printer was chosen.
inline QString printServiceSilentText() {
    // No printer is named here, since none was chosen yet. The number is the same 486 that
    // printerErrorText words for a chosen printer, so the number alone does not tell the two
    // messages apart.
    return "Has occurred Error: 486\r\rThe print service does not answer (it is stopped, or its computer "
           "cannot be reached), so none of its printers can be chosen now; a PDF file can still be made "
           "(\"Print to File (PDF)\" in the print dialog). Start the print service or check the connection "
           "to "
           "it, then print again.";
}

// The whole message of a printout stopped by the printer's error number (6 or 482), or by the PDF file at
// path it was written to (57, 61, 70, 75, 76); or of a printout to the printer at path that the print service
// did not take (483 to 487), whose document the temporary folder did not keep (488), or that the service was
// handed whole without an answer that could be read (489).
inline QString printerErrorText(int number, const QString& path = QString(),
                                const QString& folder = QString()) {
    // Each test below compares the whole number and returns at once, so unlike the database chain
    // these can stand in any order.
    const QString head = "Has occurred Error: " + QString::number(number);
    // What the quotes hold depends on the number: the PDF file's path for 57 to 76, the printer's
    // name for 483 to 489. The sentences for 6 and 482 do not use it, so the path may be left out
    // for them.
    const QString file = '"' + path + '"';
    if (number == 57)
        return head + "\r\rThe PDF file " + file +
               " cannot be written: the disk or device that holds it reported an input/output error, so the "
               "printout stopped and nothing was written to that file. Check that disk, then print again.";
    // A full disk is told apart from the input/output error of 57 because the remedy differs: free
    // some space, rather than check the disk.
    if (number == 61)
        return head + "\r\rThe disk that holds the PDF file " + file +
               " is full, so the printout stopped and nothing was written to that file. Free some space on "
               "that disk and print again.";
    if (number == 70)
        return head + "\r\rThe PDF file " + file +
               " or its folder cannot be written (it is read-only, or this user may not change it), so the "
               "printout stopped and nothing was written to that file. Allow changes to the file and its "
               "folder, or choose another file, then print again.";
    // The sentence covers both a link to a missing file and links that form a circle, so one
    // number serves for either case.
    if (number == 75)
        return head + "\r\rThe PDF file " + file +
               " is a link that leads to no file: a link on its way names a file that does not exist, or the "
               "links lead round in a circle. So the printout stopped and nothing was written. Mend the link "
               "or choose another file, then print again.";
    if (number == 76)
        return head + "\r\rThe folder of the PDF file " + file +
               " does not exist any more (it was removed or renamed, or its disk was taken away), so the "
               "printout stopped and nothing was written to that file. Choose a folder that exists and print "
               "again.";
    // From here to 489 the quoted name is a printer, and the sentences speak of the print service
    // instead of a file.
    if (number == 483)
        return head + "\r\rThe print service refused the printout for the printer " + file +
               " because that printer's queue does not accept printouts now, so nothing was printed. Let its "
               "queue accept printouts again in the system's printer settings, or choose another printer, "
               "then print again.";
    if (number == 484)
        return head + "\r\rThe print service no longer knows the printer " + file +
               " (it was removed or renamed after it was chosen), so nothing was printed. Choose a printer "
               "the system knows and print again.";
    if (number == 485)
        return head + "\r\rThe print service did not let this user print on the printer " + file +
               " (no right to print there, a password not given, or a print quota used up), so nothing was "
               "printed. Ask whoever looks after that printer, then print again.";
    if (number == 486)
        return head + "\r\rThe print service of the printer " + file +
               " does not answer (it is stopped, or its computer cannot be reached), so nothing was printed. "
               "Start the print service or check the connection to it, then print again.";
    // This sentence gives no cause and sends the reader to the service's log, whereas 483, 484 and
    // 485 each name what was refused.
    if (number == 487)
        return head + "\r\rThe print service refused the printout for the printer " + file +
               " for a reason of its own, so nothing was printed. Its log tells the reason; check the "
               "printer in the system's printer settings and print again.";
    // The only sentence that uses folder. A caller that leaves it out for this number gets an
    // empty pair of quotes where the folder's name belongs.
    if (number == 488)
        return head + "\r\rThe printout for the printer " + file +
               " could not be kept in the temporary folder \"" + folder +
               "\" until it was handed to the print service (the folder's disk is full, cannot be written, "
               "or reported an input/output error), so nothing was printed. Free some space there or check "
               "that disk, then print again.";
    // The one printer sentence of this group that does not say nothing was printed, because the
    // document had already been handed over whole. It asks the reader to look at the queue first,
    // since printing again at once could give a second copy.
    if (number == 489)
        return head + "\r\rThe printout for the printer " + file +
               " was handed whole to the print service, but no answer to it could be read from the service, "
               "so "
               "whether it was printed is not known. The program tries to cancel it, which stops only what "
               "the "
               "service has not printed yet. The printer's queue (in the system's printer settings) tells "
               "whether it was printed; print again only if it was not.";
    // Here and for 482 the sentence says that what was printed before comes out, while the PDF
    // numbers above say nothing was written.
    if (number == 6)
        return head +
               "\r\rA number of the record being printed is too large to print (a movement's time past what "
               "the clock holds), so the printout stopped there; what was printed before comes out. Correct "
               "that record and print again.";
    if (number == 482)
        return head +
               "\r\rThe printer could not start, go on with or finish the printout, so it stopped; what was "
               "printed before comes out. Check the printer and print again.";
    // A number without a sentence gives the head alone, with no carriage returns after it;
    // databaseErrorText instead ends with a general sentence for unknown numbers.
    return head;
}

// What follows the message of a printout to the PDF file at path that stopped: what the file holds ("records
// 1 to 19 of 30, on page 1"), or, with no record printed ("" for what), that nothing was written to it.
inline QString printedFileText(const QString& path, const QString& what) {
    // An empty text is the sign that no record was printed, so a caller must not pass it when some
    // were.
    if (what.isEmpty())
        return "No record was printed before the printout stopped, so nothing was written to the PDF file "
               "\"" +
               path + "\".";
    // The text is set in after a colon and closed with a full stop, so it should bring none of its
    // own: "records 1 to 19 of 30, on page 1" ends the message as "stopped: records 1 to 19 of 30,
    // on page 1." Neither result starts with a space or a line break, so whoever appends it to
    // another message adds the separator.
    return "The PDF file \"" + path + "\" holds what was printed before the printout stopped: " + what + ".";
}
