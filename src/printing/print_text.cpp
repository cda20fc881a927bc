#include "print_text.h"

#include <algorithm>
#include <cmath>
#include <vector>

void PrintJob::reportFailure(int number, const QString& after) {
    tell(errorMessage(number), after);
}

void PrintJob::reportDatabaseFailure(int number, const QString& after) {
    tell(databaseErrorMessage ? databaseErrorMessage(number) : errorMessage(number), after);
}

void PrintJob::tell(QString message, const QString& after) {
    if (!after.isEmpty()) message += QStringLiteral("\r\r") + after;
    FailureReport::tell(platform, message);
}

void SaltoPagina(PrintSurface& Printer, int LineasRestantes, int& YLimite, int YInicio, int XTexto,
                 int& Pagina) {
    if (LineasRestantes > 1) return;
    Printer.NewPage();
    ++Pagina;
    Printer.CurrentY = 440;
    const QString number = QStringLiteral("- %1 -").arg(Pagina);
    // Measured before the size changes: the number ends where the text size puts it.
    Printer.CurrentX = Printer.Width() - Printer.TextWidth(number) - YInicio;
    Printer.setFontSize(8);
    Printer.setForeColor(0);
    Printer.Print(number, true);
    Printer.CurrentX = XTexto;
    Printer.CurrentY = YInicio;
    Printer.setFontSize(9);
    YLimite = YInicio;
}

namespace {

QString shown(QStringView chars) {
    QString piece = chars.toString();
    for (QChar& c : piece)
        if (c.unicode() < 32) c = QLatin1Char(' ');
    return piece;
}

// Finds the piece of a line: the characters of rest up to and including the one with which the
// piece's width reaches room, or all of them. Widths grow with every character, so instead of
// measuring the piece after each character the search starts from a guess made with the widths of
// the single characters and widens and halves from there: two measurements as a rule find the cut.
class PieceFinder {
  public:
    explicit PieceFinder(PrintSurface& printer) : printer_(printer) {}

    qsizetype find(QStringView rest, double room) {
        rest_ = rest;
        room_ = room;
        measured_.clear();
        const qsizetype n = rest.size();
        qsizetype guess = 0;
        for (double sum = 0; guess < n && sum < room;) {
            const QChar c = rest[guess++];
            sum += printer_.CharWidth(c.unicode() < 32 ? QLatin1Char(' ') : c);
        }
        guess = std::max<qsizetype>(guess, 1);
        qsizetype below = 0, reaching = n; // reaching: the least length known to reach, or n
        if (reaches(guess)) {
            reaching = guess;
            for (qsizetype step = 1;; step *= 2) {
                const qsizetype k = reaching - step;
                if (k < 1) break;
                if (!reaches(k)) {
                    below = k;
                    break;
                }
                reaching = k;
            }
        } else {
            below = guess;
            for (qsizetype step = 1;; step *= 2) {
                const qsizetype k = below + step;
                if (k >= n) {
                    if (!reaches(n)) return remember(n);
                    break;
                }
                if (reaches(k)) {
                    reaching = k;
                    break;
                }
                below = k;
            }
        }
        while (reaching - below > 1) {
            const qsizetype mid = below + (reaching - below) / 2;
            if (reaches(mid))
                reaching = mid;
            else
                below = mid;
        }
        return remember(reaching);
    }

    // The width of the piece last found.
    double pieceWidth() const { return pieceWidth_; }

  private:
    double width(qsizetype k) {
        for (const auto& [length, w] : measured_)
            if (length == k) return w;
        const double w = printer_.TextWidth(shown(rest_.left(k)));
        measured_.push_back({k, w});
        return w;
    }
    bool reaches(qsizetype k) { return width(k) >= room_; }
    qsizetype remember(qsizetype k) {
        pieceWidth_ = width(k);
        return k;
    }

    PrintSurface& printer_;
    QStringView rest_;
    double room_ = 0;
    double pieceWidth_ = 0;
    std::vector<std::pair<qsizetype, double>> measured_;
};

} // namespace

void ImprimirTexto(PrintJob& job, const QString& Texto, int& XTexto, int MargenIzquierdo, int& YLimite,
                   int AnchoImagen, int YInicio, int& Pagina) {
    if (Texto.isEmpty()) return;
    PrintSurface& P = job.Printer;
    const int besidePicture = AnchoImagen + MargenIzquierdo + 200;
    auto linesLeft = [&] {
        return static_cast<int>(
                   std::floor((P.ScaleHeight() - P.CurrentY) / P.TextHeight(QStringLiteral("O")))) -
               2;
    };
    auto startNextLine = [&] {
        if (P.CurrentY >= YLimite) {
            XTexto = MargenIzquierdo;
            P.CurrentX = MargenIzquierdo;
        } else {
            P.CurrentX = besidePicture;
        }
    };
    try {
        P.setFontName(QStringLiteral("Comic Sans MS"));
        if (P.CurrentX >= P.ScaleWidth() - 700) {
            const int count = linesLeft();
            P.Print();
            SaltoPagina(P, count, YLimite, YInicio, XTexto, Pagina);
            startNextLine();
        }
        PieceFinder pieces(P);
        const qsizetype n = Texto.size();
        qsizetype pos = 0;
        while (pos < n) {
            const double room = std::floor(P.ScaleWidth() - P.CurrentX - 600);
            const int count = linesLeft();
            if (Texto[pos] == QLatin1Char(' ')) {
                ++pos;
                if (pos >= n) break;
            }
            const qsizetype length = pieces.find(QStringView(Texto).mid(pos), room);
            QString piece = shown(QStringView(Texto).mid(pos, length));
            const bool holdsBlank = QStringView(Texto).mid(pos, length).contains(QLatin1Char(' '));
            pos += length;
            if (P.CurrentX + pieces.pieceWidth() < P.ScaleWidth() - 700) {
                P.Print(piece, false);
            } else if (piece.endsWith(QLatin1Char(' ')) || (pos < n && Texto[pos] == QLatin1Char(' '))) {
                P.Print(piece, true);
                SaltoPagina(P, count, YLimite, YInicio, XTexto, Pagina);
            } else if (holdsBlank) {
                // The word that was cut goes back whole and starts the next line.
                while (!piece.endsWith(QLatin1Char(' '))) {
                    piece.chop(1);
                    --pos;
                }
                P.Print(piece, true);
                SaltoPagina(P, count, YLimite, YInicio, XTexto, Pagina);
            } else {
                // One word longer than the room: moved whole to the next line when text already
                // stands on this one, else cut where the room ends.
                const double lineStart = P.CurrentY >= YLimite ? XTexto : besidePicture;
                if (P.CurrentX > lineStart) {
                    P.Print();
                    SaltoPagina(P, count, YLimite, YInicio, XTexto, Pagina);
                    pos -= length;
                } else {
                    P.Print(piece, true);
                    SaltoPagina(P, count, YLimite, YInicio, XTexto, Pagina);
                }
            }
            startNextLine();
        }
        if (P.CurrentY <= YLimite) {
            P.CurrentY = YLimite;
            XTexto = MargenIzquierdo;
            P.CurrentX = MargenIzquierdo;
        }
    } catch (const PrintError& e) {
        job.reportFailure(e.number);
    }
}
