#include "print_text.h"

#include "platform/platform.h"

#include <cmath>

void PrintJob::reportFailure(int number) {
    if (Printer.failureReported) return;
    Printer.failureReported = true;
    platform.MsgBox(MensaProducidoError + QString::number(number), MsgStyle::Critical);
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

// The number of characters from pos that make the line's piece: up to and including the one with
// which the piece's width reaches room, or all that remain. Widths grow with every character, so
// the cut is found by doubling and halving instead of measuring after each character.
qsizetype pieceLength(PrintSurface& Printer, QStringView rest, double room) {
    const qsizetype n = rest.size();
    auto reaches = [&](qsizetype k) { return Printer.TextWidth(shown(rest.left(k))) >= room; };
    qsizetype below = 0; // a length known not to reach the room
    qsizetype hi = std::min<qsizetype>(16, n);
    while (!reaches(hi)) {
        if (hi == n) return n;
        below = hi;
        hi = std::min(hi * 2, n);
    }
    while (hi - below > 1) {
        const qsizetype mid = below + (hi - below) / 2;
        if (reaches(mid))
            hi = mid;
        else
            below = mid;
    }
    return hi;
}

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
        const qsizetype n = Texto.size();
        qsizetype pos = 0;
        while (pos < n) {
            const double room = std::floor(P.ScaleWidth() - P.CurrentX - 600);
            const int count = linesLeft();
            if (Texto[pos] == QLatin1Char(' ')) {
                ++pos;
                if (pos >= n) break;
            }
            const qsizetype length = pieceLength(P, QStringView(Texto).mid(pos), room);
            QString piece = shown(QStringView(Texto).mid(pos, length));
            const bool holdsBlank = QStringView(Texto).mid(pos, length).contains(QLatin1Char(' '));
            pos += length;
            const double width = P.TextWidth(piece);
            if (P.CurrentX + width < P.ScaleWidth() - 700) {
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
