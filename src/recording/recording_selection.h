#pragma once

// The Recording selection: filters on the fields of seven tables, gathered per field group into one
// condition over the group's own table, and turned into one query on Grabacion.
//
// The field groups, by the data-control index of their table (the index into a Conditions array):
//   COM Compositor 0, WOR Obra 1, CON Director 2, ORC Orquesta 3, FOR Soporte 4, PER Interprete 5,
//   REC Grabacion 6 (the Recording's own notes).
//
//   recordingFields()        the 33 fields of the Select window's field list, in list order
//   filterTerm(field, op, v) the term of one filter on its group's table: Apellidos = 'Bach', Fecha1 > 1700
//   chainOf(lines)           the filters of the Select window's filter list, with the AND or OR the user put
//                            before each; empty when the lines are not such a list
//   recordingCondition(f, c, chain)
//                            the text that follows "SELECT * FROM Grabacion WHERE ": the filters of the chain
//                            joined left to right with the user's AND and OR, each filter on a linked kind
//                            standing for the Recordings that link a record it finds.
//                            Where every join is AND, or the only ORs join filters of one group at the head
//                            of the chain, that is what the groups' conditions `c` joined with AND select,
//                            and the condition is built that way: each linked kind's condition runs on that
//                            kind's data control (COM, WOR, CON, ORC, FOR, PER), the records found become an
//                            id list "(IdCompositor=3 OR IdCompositor=8)" (a Composer, Work or Format of
//                            key 0 or less is linked by no Recording and left out), conductors, orchestras
//                            and performers go on through their relation tables to Recording ids, and the
//                            results, REC's condition first, then COM, WOR, PER, FOR, CON, ORC, are joined
//                            with " AND "; a group that finds nothing makes the whole condition
//                            "IdGrabacion=-1", and so does no condition at all.
//                            Any other chain is built as written: the head run of one group's filters as one
//                            condition on its table, every later filter on its own, each as its id list (or
//                            the notes' condition), "IdGrabacion=-1" for one that finds nothing, nested
//                            "((a OR b) AND c)" as the kinds' Select windows nest their terms.
//                            Lists are neither sorted nor made unique, and have no length limit: the data
//                            layer runs long "Col=n OR Col=n" runs as "Col IN (...)". The kinds' and relation
//                            tables' data controls are left on the group queries. Throws DbError.
//   restoreLinkedKinds(f)    the six linked kinds' data controls back on their whole tables and saved
//                            positions, the relation tables' on their whole tables; a kind whose counters
//                            still described a selection gets its selection reset. Goes on past a failure
//                            to the other tables, and then throws the first failure's DbError.

#include <QString>
#include <QStringList>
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

QString filterTerm(const Field& field, const QString& op, const QString& value);

// One filter of the selection as the user wrote it.
struct ChainLink {
    int group;      // data-control index of its field's table
    QString joiner; // " AND " or " OR " before it; empty for the first
    QString term;   // its condition on the group's table
};
using Chain = std::vector<ChainLink>;

Chain chainOf(const QStringList& filterLines);

// One condition per field group, by data-control index; empty for a group without filters. The Select
// window builds them (Condiciones), the data form keeps them (MemoSelGraOpcionSQL).
using Conditions = std::array<QString, 7>;

QString recordingCondition(FormBasesDatos& f, const Conditions& conditions, const Chain& chain);

// "SELECT * FROM Grabacion WHERE " and the condition.
QString recordingQuery(const QString& condition);

void restoreLinkedKinds(FormBasesDatos& f);

} // namespace RecordingSelection
