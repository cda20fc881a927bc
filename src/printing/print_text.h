#pragma once

#include "print_surface.h"

#include "core/failure_report.h"

#include <QString>
#include <functional>
#include <utility>

class Platform;

// A printout in progress: the printer, and the report of its failures. A printout is one action: its first
// failure is told (critical style, in the message the program gives every failure of that number: "Has
// occurred Error: ", the number and the sentence that explains it) and the rest are not, as everywhere in
// the program (core/failure_report.h). The printer's numbers and the database's are told by their own
// messages; what a printout to a file left in the file follows them.
struct PrintJob {
    PrintJob(PrintSurface& printer, Platform& platform, std::function<QString(int)> errorMessage,
             std::function<QString(int)> databaseErrorMessage)
        : Printer(printer), platform(platform), errorMessage(std::move(errorMessage)),
          databaseErrorMessage(std::move(databaseErrorMessage)) {}

    PrintSurface& Printer;
    Platform& platform;
    std::function<QString(int)> errorMessage;         // the printer's numbers (PrintErrNo)
    std::function<QString(int)> databaseErrorMessage; // a read of the records that failed
    // Open for the printout's life (joined to the click's report, when it has one).
    FailureReport report;

    // Reports the printer's failure; after: what follows the sentence ("" for nothing).
    void reportFailure(int number, const QString& after = QString());
    // Reports a failed read of the records to print.
    void reportDatabaseFailure(int number, const QString& after = QString());

  private:
    void tell(QString message, const QString& after);
};

// Prints Texto from the pen, word-wrapped up to the right limit of the page. While the pen is beside
// the current record's picture (above YLimite) each new line starts right of the picture column
// (AnchoImagen + MargenIzquierdo + 200); below it lines start at the margin and XTexto becomes the
// margin. One leading blank of each line is dropped; characters below 32 print as blanks. After each
// line it ends, SaltoPagina is given the lines that were left when the line began. On return the pen
// stands at the start of the text's last line, left unended, or at the margin on the level of the
// picture's bottom when the text ended beside it. A printer failure is reported here and ends the
// routine; the printer stays failed, so the caller's next output raises it again.
void ImprimirTexto(PrintJob& job, const QString& Texto, int& XTexto, int MargenIzquierdo, int& YLimite,
                   int AnchoImagen, int YInicio, int& Pagina);

// Starts a new page when LineasRestantes is 1 or less: page number "- n -" at Y 440 in 8 points,
// ending at X = Width - YInicio (measured in the font size in force before), then the pen at
// (XTexto, YInicio) in 9 points, and YLimite = YInicio. Raises the printer's failures.
void SaltoPagina(PrintSurface& Printer, int LineasRestantes, int& YLimite, int YInicio, int XTexto,
                 int& Pagina);
