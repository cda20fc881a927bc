#include "data_forms.h"

#include "errors.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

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

void KindState::clearPending() {
    pending_.clear();
    for (const QString& name : kind->pending())
        pending_[name] = QString();
    MemoOrqSelect = 0;
}

bool KindState::holdsPendingInput() const {
    auto entered = [](const QString& text) { return !text.trimmed().isEmpty(); };
    for (const ColumnDef& c : kind->columns) {
        if (c.memo.isEmpty()) continue;
        const QString& text = Memo(c.memo);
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
    resetSelectionState();
    MemoLisPosicion = 1;
    MemoLisPosicion2 = 1;
}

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
        states_.push_back(k.isRelation() ? nullptr : std::make_unique<KindState>(k));
    }
}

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

KindState& DataForm::state(const QString& table) {
    const KindDef* k = Kinds::byTable(table);
    if (!k || k->group != group_) throw std::out_of_range(("no kind " + table).toStdString());
    return state(k->dataIndex);
}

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
        s.startValues();
        DataControl& d = *controls_[i];
        d.Refresh();
        if (d.RecordCount() != 0) {
            d.MoveLast();
            s.Cont = d.RecordCount();
            d.MoveFirst();
        } else {
            s.Cont = 0;
        }
        s.ContSel = s.Cont;
    }
}

void DataForm::resetSelection(int dataIndex, const QString& source) {
    DataControl& d = Data(dataIndex);
    d.setRecordSource(source);
    d.Refresh();
    state(dataIndex).resetSelectionState();
}

FormBasesDatos::FormBasesDatos(Database& db) : DataForm(1, db), db_(db) {}

namespace {

// What a person reads after "Has occurred Error: " and a database number ("" for none): what went wrong
// and what to do about it. %1 is the catalogue file.
QString databaseSentence(int number, bool changedByAnotherProgram) {
    switch (number) {
    case ErrNo::SubscriptOutOfRange:
        return QStringLiteral(
            "The program asked for a part of the catalogue that does not exist, so nothing was "
            "read or saved.");
    case ErrNo::InvalidArgument:
        return QStringLiteral(
            "The program asked for a place outside the selection shown, so nothing was read "
            "or saved.");
    case ErrNo::UpdateWithoutAddNew:
        return QStringLiteral(
            "The program tried to save a record it had not begun to add or change, so nothing "
            "was saved.");
    case ErrNo::NoCurrentRecord:
        return QStringLiteral("The selection holds no record at this place, so nothing was read or saved.");
    case ErrNo::DuplicateKey:
        return QStringLiteral(
            "The catalogue file \"%1\" already holds a record with the same key, so this one "
            "was not saved. What you typed is kept.");
    case ErrNo::DeletedRecord:
        return QStringLiteral(
            "The record was removed from the catalogue meanwhile, so it could not be changed. "
            "What you typed is kept.");
    case ErrNo::ItemNotFound:
        return QStringLiteral("The catalogue file \"%1\" lacks a field this program needs, so nothing was "
                              "saved. What you typed is kept.");
    case ErrNo::DataTypeConversion:
        return QStringLiteral(
            "A value could not be stored: its field holds whole numbers only, so nothing was "
            "saved. What you typed is kept.");
    case ErrNo::QueryTooComplex:
        return QStringLiteral("The selection asks for more than the catalogue's engine can take at once (too "
                              "many conditions or records). Use fewer filters and try again.");
    default:
        break;
    }
    switch (ErrNo::causeOf(number, changedByAnotherProgram)) {
    case ErrNo::Cause::Other:
        return QString();
    case ErrNo::Cause::FileChanged:
        return QStringLiteral(
            "The catalogue file \"%1\" was moved, replaced or changed by another program "
            "while this one had it open, so nothing more can be read from it or saved to it "
            "safely. Close the program and start it again.");
    case ErrNo::Cause::DiskFull:
        return QStringLiteral("The disk that holds the catalogue file \"%1\" is full, so nothing was saved. "
                              "What you typed is kept: free some space on that disk and save again.");
    case ErrNo::Cause::NotWritable:
        return QStringLiteral(
            "The catalogue file \"%1\" or its folder cannot be written (it is read-only, or "
            "this user may not change it), so nothing was saved. What you typed is kept: allow "
            "changes to the file and its folder, then save again.");
    case ErrNo::Cause::ReadFailed:
        return QStringLiteral("The catalogue file \"%1\" cannot be read: the disk or device that holds it "
                              "reported an input/output error. Check that disk, then close the program and "
                              "start it again.");
    case ErrNo::Cause::WriteFailed:
        return QStringLiteral("The catalogue file \"%1\" cannot be written: the disk or device that holds it "
                              "reported an input/output error, so nothing was saved. What you typed is kept: "
                              "check that disk, then save again.");
    case ErrNo::Cause::Damaged:
        return QStringLiteral(
            "The catalogue file \"%1\" is damaged: part of it cannot be read as a catalogue. "
            "Close the program and restore the file from a copy.");
    case ErrNo::Cause::InUse:
        return QStringLiteral(
            "The catalogue file \"%1\" is in use by another program, which is changing it or "
            "keeps it locked, so nothing was read or saved. What you typed is kept: close that "
            "program and try again.");
    case ErrNo::Cause::OutOfMemory:
        return QStringLiteral(
            "The program ran out of memory, so nothing was read or saved. What you typed is "
            "kept: close other programs and try again.");
    }
    return QString();
}

// The same for the printer's numbers.
QString printerSentence(int number) {
    switch (number) {
    case PrintErrNo::Overflow:
        return QStringLiteral("A number of the record being printed is too large to print (a movement's time "
                              "past what the clock holds), so the printout stopped there; what was printed "
                              "before comes out. Correct that record and print again.");
    case PrintErrNo::PrinterError:
        return QStringLiteral(
            "The printer could not start, go on with or finish the printout, so it stopped; "
            "what was printed before comes out. Check the printer and print again.");
    default:
        return QString();
    }
}

} // namespace

QString FormBasesDatos::errorMessage(int number) const {
    QString sentence = databaseSentence(number, db_.changedByAnotherProgram());
    if (sentence.contains(QLatin1String("%1")))
        sentence = sentence.arg(QDir::toNativeSeparators(QFileInfo(db_.path()).absoluteFilePath()));
    return withSentence(number, sentence);
}

QString FormBasesDatos::printerErrorMessage(int number) const {
    return withSentence(number, printerSentence(number));
}

QString FormBasesDatos::withSentence(int number, const QString& sentence) const {
    const QString text = MensaProducidoError + QString::number(number);
    return sentence.isEmpty() ? text : text + QStringLiteral("\r\r") + sentence;
}

QString loadCatalogue(Database& db, FormBasesDatos& records1, FormBasesDatos2& records2,
                      const QString& folder) {
    const QString path = QDir(folder).filePath(QStringLiteral("DataVQ.mdb"));
    const QString error = db.open(path);
    if (!error.isEmpty()) return error;
    try {
        records1.Form_Load(folder);
        records2.Form_Load(folder);
    } catch (const DbError& e) {
        db.close();
        return QStringLiteral("\"%1\" cannot be read: %2 (%3)")
            .arg(QDir::toNativeSeparators(path), e.description())
            .arg(e.number());
    }
    return QString();
}

void FormBasesDatos::Form_Load(const QString& PathBaseDatos) {
    MensaIntroducirIDentificador = QStringLiteral("IDENTIFIER must be Introduced.");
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
    EtiFormatoImagen = QStringLiteral("Images (*.jpg, *.gif, *.bmp)|*.jpg;*.gif;*.bmp|All files (*.*)|*.*");
    MemoSelGraOpcionSQL.fill(QString());
    DataForm::Form_Load(PathBaseDatos);
}
