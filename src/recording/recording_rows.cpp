/*
 * Stores, reads back and deletes a Recording with its relation rows by moving the shared data
 * controls of FormBasesDatos. A new Recording needs its own row first, then its id read back, and
 * only then its relation rows, which carry that id. The table of relations drives both the writing
 * and the deleting loop, and its index also selects the kept flag. The steps report a failure and
 * stop without undoing earlier rows; writeAllOrNothing supplies the transaction that does so.
 */
#include "recording_rows.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "data/errors.h"
#include "data/value_text.h"
#include "platform/units.h"

#include <optional>

QString RelationTable::rowsOfRecording(std::int64_t idGrabacion) const {
    return QStringLiteral("SELECT * FROM %1 WHERE  IdGrabacion=").arg(table) + QString::number(idGrabacion);
}

namespace {
// A relation table as the kinds' description tells it: IdGrabacion, then the member's key.
RelationTable relation(int dataIndex, std::span<LinkSlot> (*list)(LinkSet&)) {
    const KindDef& k = Kinds::byData(1, dataIndex);
    return {k.table, dataIndex, k.columns.at(1).name, list};
}
} // namespace

// The order gives KeptGroups its meaning: entry 0 is conductors, 1 orchestras, 2 performers. Each
// list function returns a view into the caller's LinkSet, so writes through it reach that set and
// it must not outlive it.
const std::array<RelationTable, 3>& relationTables() {
    static const std::array<RelationTable, 3> tables{{
        relation(Kinds::RelacionDirector, [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoDirector); }),
        relation(Kinds::RelacionOrquesta, [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoOrquesta); }),
        relation(Kinds::RelacionInterprete,
                 [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoInterprete); }),
    }};
    return tables;
}

QString linkText(const QString& idText) {
    if (!ValueText::isNumeric(idText)) return QStringLiteral("NULL");
    // Whole numbers are tried first so that a large key keeps every digit; only what wholeVal
    // cannot give goes on to val.
    if (const std::optional<std::int64_t> whole = wholeVal(idText)) return QString::number(*whole);
    return ValueText::number(val(idText));
}

// Fills four rows, matching the 4 that writeRecordingRow hands to the writer; a further field
// needs both changed.
void recordingCampos(TablaCampos& Campos, const LinkSet& links, const QString& notes) {
    Campos[0] = {QStringLiteral("IdCompositor"), singleLinkField(links.IdCompositor)};
    Campos[1] = {QStringLiteral("IdObra"), singleLinkField(links.IdObra)};
    Campos[2] = {QStringLiteral("IdSoporte"), singleLinkField(links.IdSoporte)};
    Campos[3] = {QStringLiteral("Notas"), notes};
}

WriteOutcome writeRecordingRow(AppContext& ctx, TablaCampos& Campos, const LinkSet& links,
                               const QString& notes) {
    DataControl& d = ctx.formBasesDatos.Data(Kinds::Grabacion);
    d.setRecordSource(QStringLiteral("SELECT * FROM Grabacion "));
    d.Refresh();
    recordingCampos(Campos, links, notes);
    return ctx.module1.GuardarRegistro1(Kinds::Grabacion, 4, -1, Campos);
}

std::int64_t readBackId(FormBasesDatos& f) {
    // The bound text follows the current row, so the move must come first. Data(6) must still
    // stand on the whole table with the new row in it, as writeRecordingRow sets it up.
    f.Data(Kinds::Grabacion).MoveLast();
    return linkIdValue(f.boundText(QStringLiteral("BDReg1GraId")));
}

WriteOutcome writeRelationRows(AppContext& ctx, TablaCampos& Campos, std::int64_t idGrabacion, LinkSet& links,
                               const KeptGroups& keptAsStored) {
    for (size_t i = 0; i < relationTables().size(); ++i) {
        const RelationTable& r = relationTables()[i];
        const std::span<LinkSlot> list = r.list(links);
        // An unlinked first slot means an empty list, and its data control is then left where it
        // was. The list must have at least one slot.
        if (keptAsStored[i] || !list[0].link.linked()) continue;
        DataControl& d = ctx.formBasesDatos.Data(r.dataIndex);
        d.setRecordSource(r.rowsOfRecording(idGrabacion));
        d.Refresh();
        // Reuses the first two rows of Campos, so the Recording's own fields there are
        // overwritten.
        Campos[0][0] = QStringLiteral("IdGrabacion");
        Campos[1][0] = r.linkField;
        for (const LinkSlot& slot : list) {
            // Links after a gap are not written: keys 4, 9, none, 7 store two rows.
            if (!slot.link.linked()) break;
            Campos[0][1] = QString::number(idGrabacion);
            Campos[1][1] = QString::number(slot.link.key);
            const WriteOutcome written = ctx.module1.GuardarRegistro1(r.dataIndex, 2, -1, Campos);
            if (written.failed) return written;
        }
    }
    return {};
}

WriteOutcome deleteRelationRows(AppContext& ctx, std::int64_t idGrabacion, const KeptGroups& keptAsStored) {
    for (size_t i = 0; i < relationTables().size(); ++i) {
        if (keptAsStored[i]) continue;
        const RelationTable& r = relationTables()[i];
        DataControl& d = ctx.formBasesDatos.Data(r.dataIndex);
        d.setRecordSource(r.rowsOfRecording(idGrabacion));
        d.Refresh();
        // Leaves before any move when the Recording has no rows in this table.
        if (d.RecordCount() == 0) continue;
        d.MoveLast();
        // Counted once before the first removal, so the loop's limit does not shrink as rows go.
        const std::int64_t n = d.RecordCount();
        for (std::int64_t i = 0; i < n; ++i) {
            // Each turn removes the first row still left, so three rows take three turns.
            d.MoveFirst();
            const WriteOutcome removed = ctx.module1.EliminarRegistro1(r.dataIndex);
            if (removed.failed) return removed; // the caller undoes the rows already deleted
        }
    }
    return {};
}

void resetRecordingSelection(FormBasesDatos& f) {
    f.state(Kinds::Grabacion).resetSelectionState();
    // These texts lie outside the kind's state, so they are emptied separately.
    f.MemoSelGraOpcionSQL.fill(QString());
}

void pointAtWholeTable(FormBasesDatos& f, int dataIndex, const QString& source) {
    DataControl& d = f.Data(dataIndex);
    d.setRecordSource(source.isEmpty() ? QStringLiteral("SELECT * FROM ") + Kinds::byData(1, dataIndex).table
                                       : source);
    d.Refresh();
    // Relation tables leave before the state is asked for, since they have no counters.
    if (Kinds::byData(1, dataIndex).isRelation()) return;
    KindState& s = f.state(dataIndex);
    // Either sign of a selection is enough: 5 selected of 40, or 40 of 40 with a filter. Otherwise
    // the state is left untouched.
    if (s.ContSel != s.Cont || s.ContFil != 0) s.resetSelectionState();
}

WriteOutcome writeAllOrNothing(AppContext& ctx, const std::function<WriteOutcome()>& writes) {
    try {
        // Lives only inside the try block, so leaving without a commit, by return or by exception,
        // ends it before a handler runs.
        Database::Transaction transaction(ctx.db);
        const WriteOutcome outcome = writes();
        // Rolled back, a row the writes stored is not stored any more.
        if (outcome.failed) return WriteOutcome::failure(outcome.error);
        // A removal that found no record is not a failure, yet it is not committed either; its
        // outcome is returned unchanged.
        if (!outcome.noRecord) transaction.commit();
        return outcome;
    } catch (const DbError& e) {
        // Only database errors become an outcome; other exceptions pass on to the caller.
        return WriteOutcome::failure(e.number());
    }
}
