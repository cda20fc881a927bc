#pragma once

// The Recording selection: filters on the fields of seven tables, gathered per field group into one
// condition over the group's own table, and turned into one query on Grabacion.
//
// The field groups, by the data-control index of their table (the index into a Conditions array):
//   COM Compositor 0, WOR Obra 1, CON Director 2, ORC Orquesta 3, FOR Soporte 4, PER Interprete 5,
//   REC Grabacion 6 (the Recording's own notes).
//
//   recordingFields()        the 33 fields of the Select window's field list, in list order
//   recordingCondition(f, c) runs each linked kind's condition on that kind's data control (COM, WOR, CON,
//                            ORC, FOR, PER), writes the records found as an id list "(IdCompositor=3 OR
//                            IdCompositor=8)", goes on from conductors, orchestras and performers through
//                            their relation tables to Recording ids, and joins the results, REC's condition
//                            first, then COM, WOR, PER, FOR, CON, ORC, with " AND " into the text that
//                            follows "SELECT * FROM Grabacion WHERE ". A group that finds nothing makes the
//                            whole condition "IdGrabacion=-1"; so does no condition at all. Lists are neither
//                            sorted nor made unique, and have no length limit: the data layer runs long
//                            "Col=n OR Col=n" runs as "Col IN (...)". The kinds' and relation tables' data
//                            controls are left on the group queries. Throws DbError.
//   keptCondition(f, k)      the kept condition of the group of data-control index k while a selection is
//                            being built, MemoSelGraOpcionSQL<Kind> of FormBasesDatos
//   restoreLinkedKinds(f)    the six linked kinds' data controls back on their whole tables and saved
//                            positions, the relation tables' on their whole tables; a kind whose counters
//                            still described a selection gets its selection reset. Goes on past a failure
//                            and returns the number of the first one (0 when all went well).

#include <QString>
#include <array>
#include <vector>

class FormBasesDatos;

namespace RecordingSelection {

// A field of the Select window's list (ComboCampo).
struct Field {
    QString label;      // "COM Surname"
    int group;          // data-control index of its table
    QString column;     // Apellidos
    bool numeric;       // compared unquoted with =, < and >
    QString termColumn; // what its term starts with: the column, or "Notas " for the Recording's notes
};

const std::vector<Field>& recordingFields();

// One condition per field group, by data-control index; empty for a group without filters.
using Conditions = std::array<QString, 7>;

QString recordingCondition(FormBasesDatos& f, const Conditions& conditions);

QString& keptCondition(FormBasesDatos& f, int dataIndex);

// "SELECT * FROM Grabacion WHERE " and the condition.
QString recordingQuery(const QString& condition);

int restoreLinkedKinds(FormBasesDatos& f);

} // namespace RecordingSelection
