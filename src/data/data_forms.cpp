/*
 * Keeps the working state behind the record windows: a data control for each table of a group and,
 * for tables that are not relations, a KindState with counters, selection and unsaved input.
 * controls_ and states_ run in parallel under one data index, with a null state where the table is
 * a relation. loadCatalogue opens the database before both forms load, and their Form_Load then
 * runs the sources and copies the row counts into the states. FormBasesDatos also words errors,
 * combining the texts set in its Form_Load with what the connection knows about its file.
 */
#include "data_forms.h"

#include "errors.h"
#include "sentences.h"
#include "sqlite_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

// A name without an entry throws instead of being added silently, as operator[] would do;
// clearPending creates the entries. The reference points into pending_, so it must not be kept
// across clearPending.
QString& KindState::Memo(const QString& name) {
    auto it = pending_.find(name);
    if (it == pending_.end()) throw std::out_of_range(("no pending input " + name).toStdString());
    return it->second;
}

const QString& KindState::Memo(const QString& name) const {
    auto it = pending_.find(name);
    if (it == pending_.end()) throw std::out_of_range(("no pending input " + name).toStdString());
    return it->second;
}

// Gives the kind's pending names empty entries again, so that Memo finds them. MemoAnaGraNotas is
// not in pending_ and is left as it was; startValues clears it separately.
void KindState::clearPending() {
    pending_.clear();
    for (const QString& name : kind->pending())
        pending_[name] = QString();
    MemoOrqSelect = 0;
}

// Needs clearPending to have run first, because Memo throws for a column whose memo has no entry.
bool KindState::holdsPendingInput() const {
    auto entered = [](const QString& text) { return !text.trimmed().isEmpty(); };
    for (const ColumnDef& c : kind->columns) {
        if (c.memo.isEmpty()) continue;
        const QString& text = Memo(c.memo);
        // A number counts as input only with a digit from 1 to 9: "0" or "0.00" is still empty,
        // "10" is not. A text counts once it holds more than blanks, so "0" in a text column is
        // input.
        if (c.kind == ValueKind::Number ? text.contains(QRegularExpression(QStringLiteral("[1-9]")))
                                        : entered(text))
            return true;
    }
    return entered(MemoAnaGraNotas);
}

void KindState::startValues() {
    Cont = 0;
    Posicion = 1;
    ContSel = 0;
    ContEli = 0;
    ContNew = 0;
    ContFil = 0;
    clearPending();
    MemoAnaObraAmpRed = false;
    MemoMosObraAmpRed = false;
    MemoAnaGraNotas.clear();
    MemoMosGraNotas.clear();
    MemoRedAmp = false;
    // Copies Cont into ContSel, so it has to follow the zeroing of Cont above; both stay 0 until
    // Form_Load has counted the rows.
    resetSelectionState();
    MemoLisPosicion = 1;
    MemoLisPosicion2 = 1;
}

// Drops filter and order and takes the selection to be the whole table. Cont is used as it stands;
// nothing is counted here.
void KindState::resetSelectionState() {
    ContSel = Cont;
    ContFil = 0;
    MemoSelNT = 2;
    MemoSelOpcionSQL.clear();
    MemoSelValorFiltro.clear();
    MemoSelLista = QStringLiteral("#");
    MemoSelCampoOrden = -1;
    MemoSelCriterioOrden = -1;
}

DataForm::DataForm(int group, Database& db) : group_(group) {
    const int n = Kinds::dataControlCount(group);
    for (int i = 0; i < n; ++i) {
        const KindDef& k = Kinds::byData(group, i);
        controls_.push_back(std::make_unique<DataControl>(db, k.table));
        // The null entry keeps both vectors the same length, so one index serves both; state()
        // turns it into an exception.
        states_.push_back(k.isRelation() ? nullptr : std::make_unique<KindState>(k));
    }
}

// A bad index raises a numbered DbError here, while state() throws std::out_of_range, which a
// handler for DbError alone does not catch.
DataControl& DataForm::Data(int index) {
    if (index < 0 || index >= DataCount())
        throw DbError(ErrNo::SubscriptOutOfRange, QStringLiteral("Subscript out of range"));
    return *controls_[index];
}

KindState& DataForm::state(int dataIndex) {
    if (dataIndex < 0 || dataIndex >= DataCount() || !states_[dataIndex])
        throw std::out_of_range("no kind at that data index");
    return *states_[dataIndex];
}

// The group is compared because data indexes start at 0 in each group: without it, a table of
// another group would yield the state of an unrelated table here.
KindState& DataForm::state(const QString& table) {
    const KindDef* k = Kinds::byTable(table);
    if (!k || k->group != group_) throw std::out_of_range(("no kind " + table).toStdString());
    return state(k->dataIndex);
}

// Reads the current row of the first control whose kind has the box. The text is empty without a
// current row, and a failing read passes on as DbError.
QString DataForm::boundText(const QString& boundBox) {
    for (int i = 0; i < DataCount(); ++i) {
        const KindDef& k = Kinds::byData(group_, i);
        if (const ColumnDef* c = k.columnByBoundBox(boundBox)) return controls_[i]->fieldText(c->name);
    }
    throw std::out_of_range(("no bound box " + boundBox).toStdString());
}

QString DataForm::frameCaption(int frame) const {
    for (const KindDef& k : Kinds::all())
        if (k.group == group_ && k.frame == QStringLiteral("Frame%1").arg(frame)) return k.frameCaption;
    return QString();
}

void DataForm::Form_Load(const QString& PathBaseDatos) {
    const QString file = QDir(PathBaseDatos).filePath(QStringLiteral("DataVQ.mdb"));
    for (auto& control : controls_)
        control->setDatabaseName(file);
    for (int i = 0; i < DataCount(); ++i) {
        if (!states_[i]) continue; // relation tables get their queries from the Recording windows
        KindState& s = *states_[i];
        // Must come before the count, since it sets Cont to 0.
        s.startValues();
        DataControl& d = *controls_[i];
        d.Refresh();
        if (d.RecordCount() != 0) {
            // MoveLast throws 3021 on an empty set, hence the test above. MoveFirst then leaves
            // the form on the first row.
            d.MoveLast();
            s.Cont = d.RecordCount();
            d.MoveFirst();
        } else {
            s.Cont = 0;
        }
        // startValues set ContSel while Cont was 0, so it is set again from the real count.
        s.ContSel = s.Cont;
    }
}

// The selection state is reset only after Refresh succeeds. If Refresh throws, the state still
// describes the set that remains in force.
void DataForm::resetSelection(int dataIndex, const QString& source) {
    DataControl& d = Data(dataIndex);
    d.setRecordSource(source);
    d.Refresh();
    state(dataIndex).resetSelectionState();
}

FormBasesDatos::FormBasesDatos(Database& db) : DataForm(1, db), db_(db) {}

namespace {

// A file as the sentences name it.
QString shownPath(const QString& file) {
    return QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
}

} // namespace

QString FormBasesDatos::errorMessage(int number, Sentences::Typed typed) const {
    // The file is looked at only where the answer changes the sentence: while another program keeps it
    // locked, the look waits for the lock.
    const bool dependsOnFile = ErrNo::causeOf(number, false) != ErrNo::causeOf(number, true);
    const bool changed = dependsOnFile && db_.changedByAnotherProgram();
    QString sentence = Sentences::databaseError(number, changed, typed);
    // A write the system refused for an append-only mark: the engine tells it as a failing disk, and access()
    // lets such a file be written, so only the mark tells it.
    const ErrNo::Cause cause = ErrNo::causeOf(number, changed);
    if ((cause == ErrNo::Cause::NotWritable || cause == ErrNo::Cause::WriteFailed) &&
        SqliteFile::markOf(db_.fileDescriptor()) == SqliteFile::Mark::AppendOnly)
        sentence = Sentences::refusedAppendOnly(typed);
    // Comes after the append-only replacement so that whichever sentence was chosen gets the path.
    // The test avoids calling arg on a text without a marker, which Qt reports as a warning.
    if (sentence.contains(QLatin1String("%1"))) sentence = sentence.arg(shownPath(db_.path()));
    if (ErrNo::causeOf(number, changed) == ErrNo::Cause::FileChanged) {
        // Looking at the path takes no lock.
        db_.checkPath();
        // keptWhenReplaced only reads the rescue state and does not look at the path itself, so
        // checkPath has to run before it.
        if (const QString kept = keptWhenReplaced(); !kept.isEmpty()) {
            sentence += ' ' + kept;
            // A copy that could not be made yet is tried again, and told, at the end of the run.
            replacedTold_ = !db_.rescue().copy.isEmpty();
        }
    }
    return withSentence(number, sentence);
}

// Empty while the path still holds the open file. Callers use that as the sign that there is
// nothing to tell.
QString FormBasesDatos::keptWhenReplaced() const {
    const Database::Rescue& rescue = db_.rescue();
    if (rescue.path == Database::Rescue::Path::Holds) return QString();
    using Sentences::Kept;
    // The order decides: a missing copy comes before an unsound one, and only a sound copy is told
    // apart by removed or replaced. An unsound copy of a removed file therefore gives
    // CopyNotSound.
    const Kept which = rescue.copy.isEmpty()                            ? Kept::NoCopy
                       : !rescue.sound                                  ? Kept::CopyNotSound
                       : rescue.path == Database::Rescue::Path::Removed ? Kept::Removed
                                                                        : Kept::Replaced;
    // Both texts go through one arg call, so a "%2" inside the file's path is not taken for a
    // marker. Without a copy, the second text is the reason there is none.
    return Sentences::keptWhenReplaced(which).arg(
               shownPath(db_.path()),
               rescue.copy.isEmpty() ? rescue.why : QDir::toNativeSeparators(rescue.copy)) +
           rescue.notSyncedText();
}

// Tells the replacement once: replacedTold_ is set here, or by errorMessage when it could already
// name a copy, and later calls return an empty text.
QString FormBasesDatos::replacedNotice() const {
    if (!db_.isOpen() || replacedTold_) return QString();
    db_.checkPath();
    const QString kept = keptWhenReplaced();
    if (kept.isEmpty()) return QString();
    replacedTold_ = true;
    return Sentences::replacedAtExit().arg(shownPath(db_.path())) + ' ' + kept;
}

QString FormBasesDatos::printerErrorMessage(int number, const QString& file, const QString& printer,
                                            const QString& folder) const {
    QString sentence = Sentences::printerError(number);
    if (number == PrintErrNo::PrintServiceUnreachable && printer.isEmpty()) {
        sentence = Sentences::printServiceSilent();
    } else if (PrintErrNo::namesPrinter(number)) {
        // Only some of these sentences also name the folder; the two-argument arg is used just for
        // those, as the folder would otherwise have no marker to fill.
        sentence = sentence.contains(QLatin1String("%2"))
                       ? sentence.arg(printer, QDir::toNativeSeparators(folder))
                       : sentence.arg(printer);
    } else if (sentence.contains(QLatin1String("%1"))) {
        sentence = sentence.arg(shownPath(file));
    }
    return withSentence(number, sentence);
}

QString FormBasesDatos::printedFileSentence(const QString& file, std::int64_t records, std::int64_t count,
                                            int pages) const {
    return Sentences::printedFile(records, count, pages).arg(shownPath(file));
}

// With number 3021 and a sentence, the result is "Has occurred Error: 3021", an empty line and the
// sentence; without one, the first part alone.
QString FormBasesDatos::withSentence(int number, const QString& sentence) const {
    const QString text = MensaProducidoError + QString::number(number);
    return sentence.isEmpty() ? text : text + QStringLiteral("\r\r") + sentence;
}

// Returns an empty text on success, otherwise the message to show. After a failure the database is
// closed, yet records1 may already be loaded, so the forms must not be used.
QString loadCatalogue(Database& db, FormBasesDatos& records1, FormBasesDatos2& records2,
                      const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("DataVQ.mdb"));
    const Database::OpenResult opened = db.open(path);
    if (!opened.opened()) return opened.message;
    try {
        records1.Form_Load(folder);
        records2.Form_Load(folder);
    } catch (const DbError& e) {
        // The system's error behind a read that failed is the connection's: asked before it goes.
        const SqliteFile::SystemError systemError = SqliteFile::failureOf(db.handle(), e.number());
        db.close();
        return db.unreadableAtOpen(path, e.number(), systemError);
    }
    return QString();
}

void FormBasesDatos::Form_Load(const QString& PathBaseDatos) {
    MensaIntroducirIDentificador = QStringLiteral("IDENTIFIER must be Introduced.");
    // The trailing blank matters: withSentence appends the number directly.
    MensaProducidoError = QStringLiteral("Has occurred Error: ");
    MensaGrabadoBien = QStringLiteral("Record SAVED correctly.");
    MensaSeleccionActual = QStringLiteral("The 'Current Selection' of:");
    MensaNoMuestra = QStringLiteral("DOES NOT SHOW ALL of the Records and should be closed to continue.");
    MensaEliRegPosibleGrabacion = QStringLiteral("ATTENTION:\r\rThis record will be also removed from "
                                                 "'Recording'.\r\rWould you like to continue?");
    MensaNoElegidoReg = QStringLiteral("A record has been not chosen.");
    MensaMax20Filtros = QStringLiteral("20 Filters Maximum.");
    MensaMax150Movimientos = QStringLiteral("150 Movements Maximum.");
    MensaMax10OrqGrpCor = QStringLiteral("10 Orchestras-Ensembles-Choirs Maximum.");
    MensaMax10Directores = QStringLiteral("10 Conductors Maximum.");
    MensaMax100Interpretes = QStringLiteral("100 Performers Maximum.");
    MensaError3360 = QStringLiteral("Too Complex.");
    EtiAmpliar = QStringLiteral("Extend");
    EtiReducir = QStringLiteral("Reduce");
    EtiIdentificador = QStringLiteral("Identifier");
    EtiNumero = QStringLiteral("No.");
    EtiEn = QStringLiteral("in");
    EtiInsertarImagen = QStringLiteral("Insert Image");
    EtiAnadir = QStringLiteral("Add");
    EtiModificar = QStringLiteral("Modify");
    // Captions and patterns alternate between the bars, making two filters; semicolons separate
    // the patterns within one.
    EtiFormatoImagen = QStringLiteral("Images (*.jpg, *.gif, *.bmp)|*.jpg;*.gif;*.bmp|All files (*.*)|*.*");
    MemoSelGraOpcionSQL.fill(QString());
    // Runs last because its Refresh calls can throw DbError; the texts above are then already in
    // place for wording that error.
    DataForm::Form_Load(PathBaseDatos);
}
