#pragma once

// A Recording as its windows write, read back and delete it: the Grabacion row (IdCompositor, IdObra,
// IdSoporte, Notas) through Data(6), and one relation row (IdGrabacion and the member's key) per
// conductor, orchestra and performer of its link lists through Data(7), Data(8) and Data(9), in list order.
//
//   relationTables()          the three relation tables in the order they are written: conductors,
//                             orchestras, performers
//   linkText(idText)          an id as query texts write it: the plain decimal of the number its text holds
//                             ("12", "-1" for " -1"), exact to 64 bits; a number with a fraction (a link
//                             column of a file made by another tool) as it reads; no value, or a text that is
//                             no number, as NULL, which equals no key
//   recordingCampos(...)      the Grabacion row's fields as Campos rows 0 to 3: the Composer's, the Work's
//                             and the Format's field as the catalogue stores them (singleLinkField: the key,
//                             -1 for no link, -2 for one left as stored), and the notes
//   writeRecordingRow(...)    points Data(6) at the whole table ("SELECT * FROM Grabacion ") and appends
//                             the row through GuardarRegistro1; the writer's outcome
//   readBackId(...)           the new IdGrabacion: Data(6)'s last row (rows are read in insertion order)
//   writeRelationRows(...)    conductors, then orchestras, then performers, each list up to its first slot
//                             without a member; stops at the first row the writer could not store, whose
//                             outcome it gives
//   deleteRelationRows(...)   every relation row of the Recording k, through EliminarRegistro1; stops at the
//                             first removal that failed, whose outcome it gives
//                             Both leave alone the groups marked in keptAsStored (in the order of
//                             relationTables()), whose rows stay as they are stored
//   writeAllOrNothing(...)    runs the writes in one transaction, committed only when their outcome tells
//                             neither a failure nor a removal without a record; gives that outcome, or the
//                             failure of a step that threw (the reads, the transaction). A failure stores
//                             nothing. ErrorBaseDatos stays as the writes left it, for the caller's report
//   resetRecordingSelection() the Recording selection of all records: ContSelGrabacion = ContGrabacion,
//                             no filters, nothing being built (Data(6) is set by the caller)
//   pointAtWholeTable(f, k)   a linked kind's data control back on its whole table ("SELECT * FROM <table>",
//                             refreshed, on its first row). A kind whose counters still describe a selection
//                             (ContSel<Kind> other than Cont<Kind>, or filters) gets its selection reset, so
//                             that they describe the set now in force. A source of one's own may name the
//                             whole table ("SELECT * FROM Compositor "); a relation table has no counters.
//
// Before a list is written its data control is pointed at that Recording's rows of the table (the
// two-blank query of the windows), so that the writer's refresh after each row reads a few rows and not
// the whole table. Every reader of the relation tables points their controls at a query of its own first.

#include "core/module1.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <span>

class AppContext;
class FormBasesDatos;

struct RelationTable {
    QString table;     // RelacionDirector
    int dataIndex;     // of FormBasesDatos
    QString linkField; // IdDirector
    std::span<LinkSlot> (*list)(LinkSet&);
    // "SELECT * FROM RelacionDirector WHERE  IdGrabacion=" (two blanks after WHERE)
    QString rowsOfRecording(std::int64_t idGrabacion) const;
};

const std::array<RelationTable, 3>& relationTables();

QString linkText(const QString& idText);

void recordingCampos(TablaCampos& Campos, const LinkSet& links, const QString& notes);
WriteOutcome writeRecordingRow(AppContext& ctx, TablaCampos& Campos, const LinkSet& links,
                               const QString& notes);
std::int64_t readBackId(FormBasesDatos& f);
using KeptGroups = std::array<bool, 3>;
WriteOutcome writeRelationRows(AppContext& ctx, TablaCampos& Campos, std::int64_t idGrabacion, LinkSet& links,
                               const KeptGroups& keptAsStored = {});
WriteOutcome deleteRelationRows(AppContext& ctx, std::int64_t idGrabacion,
                                const KeptGroups& keptAsStored = {});
WriteOutcome writeAllOrNothing(AppContext& ctx, const std::function<WriteOutcome()>& writes);
void resetRecordingSelection(FormBasesDatos& f);
void pointAtWholeTable(FormBasesDatos& f, int dataIndex, const QString& source = QString());
