#pragma once

#include <QString>
#include <sqlite3.h>
#include <stdexcept>

// Error numbers the program shows after "Has occurred Error: ".
// Where the windows' texts or the user's habits depend on a number, the data layer
// reports the number the catalogue has always used; every other database failure
// is reported as SQLite's extended result code (never 0).
namespace ErrNo {
constexpr int SubscriptOutOfRange = 9; // a data-control index that names no control
constexpr int InvalidArgument = 3001;  // a position outside the set
constexpr int NoCurrentRecord = 3021;
constexpr int DuplicateKey = 3022;
constexpr int ItemNotFound = 3265;       // a column the table does not have
constexpr int DataTypeConversion = 3421; // a value a numeric column cannot take
constexpr int QueryTooComplex = 3360;
constexpr int UpdateWithoutAddNew = 3020;
constexpr int DeletedRecord = 3167; // the current row was deleted
constexpr int KeysRunOut = 3999;    // a new row of a table whose keys reached the largest a row can have

// What a failed database call means to the person using the program, by its number. A file SQLite finds
// malformed is damaged, unless another program changed it while this one had it open: then the program's
// view of it is what is wrong, not the file.
enum class Cause {
    Other,
    FileChanged,
    DiskFull,
    NotWritable,
    ReadFailed,
    WriteFailed,
    Damaged,
    InUse,
    OutOfMemory
};
Cause causeOf(int number, bool changedByAnotherProgram);
} // namespace ErrNo

// The numbers a printout that fails shows (the printer's, not the database's: the same number may mean
// another thing there).
namespace PrintErrNo {
constexpr int Overflow = 6;       // a number out of the range the printout computes in
constexpr int PrinterError = 482; // the printer could not start, continue or finish the document
// A printout to a file (a PDF) that the file's disk or folder refused.
constexpr int FileDeviceError = 57; // the disk or device reported an input/output error
constexpr int FileDiskFull = 61;    // no room left on the file's disk
constexpr int FileNotWritable = 70; // the file or its folder may not be written
constexpr int FileFolderGone = 76;  // the file's folder does not exist (any more)
constexpr int FileLinkBroken = 75;  // the file is a link whose chain goes round or ends at nothing
inline bool isFileFailure(int number) {
    return number == FileDeviceError || number == FileDiskFull || number == FileNotWritable ||
           number == FileFolderGone || number == FileLinkBroken;
}
// A printout to a printer that the print service did not take: nothing of it is printed. The printed lists
// tell each answer of the print service's with its number.
constexpr int PrinterNotAccepting = 483;     // the printer's queue does not accept jobs now
constexpr int PrinterUnknown = 484;          // the print service does not know the printer (any more)
constexpr int PrinterNotAllowed = 485;       // this user may not print on the printer
constexpr int PrintServiceUnreachable = 486; // the print service does not answer
constexpr int PrinterRefused = 487;          // refused for a reason of the service's own
constexpr int PrinterSpoolFailed = 488;      // its document could not be kept, or read back to be sent
// The refusals are the answers from NotAccepting to DocumentUnreadable, numbered one after another.
static_assert(PrinterSpoolFailed - PrinterNotAccepting == 5);
inline bool isPrinterRefusal(int number) {
    return number >= PrinterNotAccepting && number <= PrinterSpoolFailed;
}
// A printout to a printer whose whole document the print service was handed, and whose answer to it could not
// be read: whether it printed is not known.
constexpr int PrintOutcomeUnknown = 489;
// The numbers whose sentence names the printer.
inline bool namesPrinter(int number) {
    return isPrinterRefusal(number) || number == PrintOutcomeUnknown;
}
} // namespace PrintErrNo

// Raised by the data layer. A window's handler catches it at the step that can fail and reports it there
// (Module1::reportDatabaseError); the record writer and remover turn it into the outcome they give back. The
// user reads the sentence of its number; the description is a note for whoever debugs the program.
class DbError : public std::runtime_error {
  public:
    explicit DbError(int number, const QString& description = QString())
        : std::runtime_error(description.toStdString()), number_(number), description_(description) {}
    int number() const { return number_; }
    const QString& description() const { return description_; }

  private:
    int number_;
    QString description_;
};
