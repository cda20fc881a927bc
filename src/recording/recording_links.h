#pragma once

// The links of a Recording row looked up again, for the windows that show many Recordings at once: the
// List - Print window's page fill and its printed list (CargaEnlacesGrabacion).
//
// For the Recording on which Data(6) stands, each group asked for is read by key: the Composer, the Work
// and the Format by their Id, the orchestras, conductors and performers through the Recording's relation
// rows (in the order of those rows, which is the order of the Recording's lists) and each member by its
// key (of any value). A Composer, Work or Format field of 0 or less, or without a value, links none; that and
// an id that finds nothing (a removed record) give empty values; a relation row whose member is gone gives a
// member with empty values, which still counts. Every read goes through an index.
//
// pointBack() then points the nine data controls of the linked kinds and relation tables at their whole
// tables, refreshed, on their first rows, with the record sources the windows leave behind:
//   Data(0) "SELECT * FROM Compositor "          Data(1) "SELECT * FROM Obra"
//   Data(8) "SELECT * FROM RelacionOrquesta "    Data(3) "SELECT * FROM Orquesta "
//   Data(7) "SELECT * FROM RelacionDirector "    Data(2) "SELECT * FROM Director"
//   Data(9) "SELECT * FROM RelacionInterprete "  Data(5) "SELECT * FROM Interprete"
//   Data(4) "SELECT * FROM Soporte"
// whether or not a group was read. The reads never move those data controls, so a page or a printout
// that reads many rows points them back once. A kind whose counters still describe a selection of its
// own gets its selection reset, so that they describe the whole table now in force.
//
// CargaEnlacesGrabacion(ctx, groups) is the one-row step: the read and the pointing back.
// Failures of the database raise DbError.

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class AppContext;

namespace LinkGroup {
enum : unsigned {
    Composer = 1,
    Work = 2,
    Orchestras = 4,
    Conductors = 8,
    Performers = 16,
    Format = 32,
    All = 63,
};
}

struct RecordingLinks {
    // The Recording row's own fields, as its bound boxes show them.
    QString IdGrabacion, IdCompositor, IdObra, IdSoporte, Notas;
    // The linked Composer, Work and Format: each column's text by column name ("" when not read or not
    // found).
    QHash<QString, QString> composer, work, format;
    std::vector<QString> orchestras;                // Nombre
    std::vector<std::array<QString, 2>> conductors; // Nombre, Apellidos
    std::vector<std::array<QString, 3>> performers; // Nombre, Apellidos, Instrumento
};

class RecordingLinkReader {
  public:
    explicit RecordingLinkReader(AppContext& ctx) : ctx_(ctx) {}

    // The links of the Recording on which Data(6) stands; only the groups asked for are read.
    RecordingLinks read(unsigned groups);
    void pointBack();

  private:
    AppContext& ctx_;
};

RecordingLinks CargaEnlacesGrabacion(AppContext& ctx, unsigned groups);
