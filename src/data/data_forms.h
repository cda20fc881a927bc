#pragma once

#include "data_control.h"
#include "kinds.h"
#include "sentences.h"

#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

// Everything a kind keeps for the run, as its data form holds it (Cont<Kind>, Posicion<Kind>,
// ContSel<Kind>, ContEli<Kind>, ContNew<Kind>, ContFil<Kind>, the pending input Memo<Abr><Field>,
// Memo<Abr>RedAmp, the selection state MemoSel<Abr>... and the list state MemoLis<Abr>...).
struct KindState {
    explicit KindState(const KindDef& k) : kind(&k) { startValues(); }

    const KindDef* kind;

    std::int64_t Cont = 0;     // records in the table
    std::int64_t Posicion = 1; // 1-based position shown in the Show - Edit window
    std::int64_t ContSel = 0;  // records in the current selection
    std::int64_t ContEli = 0;  // removed this run
    std::int64_t ContNew = 0;  // added this run
    std::int64_t ContFil = 0;  // filters of the accepted selection

    // Pending input of the Add window, by variable name (MemoCompNombre ...).
    QString& Memo(const QString& name);
    const QString& Memo(const QString& name) const;
    int MemoOrqSelect = 0;          // Orchestra: which name box is in use (1, 2, 3; 0 none yet)
    bool MemoAnaObraAmpRed = false; // Work: Add window movements area in its wide layout
    bool MemoMosObraAmpRed = false; // Work: the same for the Show - Edit window
    QString MemoAnaGraNotas;        // Recording: notes typed in the Add window
    QString MemoMosGraNotas;        // Recording: notes of the Show - Edit window being edited

    bool MemoRedAmp = false; // Memo<Abr>RedAmp: Show - Edit counters frame reduced

    int MemoSelNT = 2; // 2 none being built, 0 filters added and not yet accepted
    QString MemoSelOpcionSQL;
    QString MemoSelValorFiltro;
    QString MemoSelLista = QStringLiteral("#");
    int MemoSelCampoOrden = -1;
    int MemoSelCriterioOrden = -1;

    std::int64_t MemoLisPosicion = 1; // page
    int MemoLisPosicion2 = 1;         // row zoom

    void startValues();
    void clearPending();
    // Whether the Add window's pending input holds something the user entered: a box, the notes or the
    // picture with more than blanks; a number box (a year, a movement count or the total time) only with a
    // digit other than 0, since an empty one is 0.
    bool holdsPendingInput() const;
    // The selection state of "all records": ContSel = Cont, no filters, nothing being built.
    // The position stays as it is.
    void resetSelectionState();

  private:
    std::map<QString, QString> pending_;
};

// A hidden data form: the data controls of its group, their bound boxes and the kinds' state.
class DataForm {
  public:
    DataForm(int group, Database& db);
    virtual ~DataForm() = default;
    DataForm(const DataForm&) = delete;
    DataForm& operator=(const DataForm&) = delete;

    int group() const { return group_; }
    int DataCount() const { return static_cast<int>(controls_.size()); }
    // Data(index); an index that names no control raises error 9.
    DataControl& Data(int index);

    // The state of a kind by its data-control index or table name.
    KindState& state(int dataIndex);
    KindState& state(const QString& table);

    // The text a bound box shows (BDReg1ComNom and the like): the column of the current row. Throws DbError
    // when the row cannot be read.
    QString boundText(const QString& boundBox);
    // Caption of Frame1 ... Frame10.
    QString frameCaption(int frame) const;

    // The load step: every data control on the database file, every kind at its start values and counted.
    void Form_Load(const QString& PathBaseDatos);

    // Resets a kind's selection to the whole table: RecordSource := source, Refresh, and the
    // selection state of all records. Throws DbError when the refresh fails.
    void resetSelection(int dataIndex, const QString& source);

  protected:
    int group_;
    std::vector<std::unique_ptr<DataControl>> controls_;
    std::vector<std::unique_ptr<KindState>> states_; // by data index; relation tables have none
};

// Records I and the relation tables, and the message table every window takes its texts from.
class FormBasesDatos : public DataForm {
  public:
    explicit FormBasesDatos(Database& db);

    QString MensaIntroducirIDentificador;
    QString MensaProducidoError;
    QString MensaGrabadoBien;
    QString MensaSeleccionActual;
    QString MensaNoMuestra;
    QString MensaEliRegPosibleGrabacion;
    QString MensaNoElegidoReg;
    QString MensaMax20Filtros;
    QString MensaMax150Movimientos;
    QString MensaMax10OrqGrpCor;
    QString MensaMax10Directores;
    QString MensaMax100Interpretes;
    QString MensaError3360;
    QString EtiAmpliar;
    QString EtiReducir;
    QString EtiIdentificador;
    QString EtiNumero;
    QString EtiEn;
    QString EtiInsertarImagen;
    QString EtiAnadir;
    QString EtiModificar;
    QString EtiFormatoImagen;

    // The Recording selection's condition on each table it filters (MemoSelGraOpcionSQL<Kind>), by the
    // data-control index of the table: Compositor 0 to Grabacion 6. The rest of the Recording's selection
    // state is the Grabacion kind's.
    std::array<QString, 7> MemoSelGraOpcionSQL;

    void Form_Load(const QString& PathBaseDatos);

    // The message of a failed database call: MensaProducidoError and its number, then, for every number
    // a person can meet (the file changed by another program, a full disk, a file or folder that cannot be
    // written, an input/output error, a damaged file, a file in use, no memory left, and the old engine's
    // numbers), a sentence that says what happened and what to do.
    // typed: the failure stopped a save of what the user typed (kept in the window). A catalogue found
    // replaced or removed under the program adds where the copy of the file as this program left it is kept.
    QString errorMessage(int number, Sentences::Typed typed = Sentences::Typed::No) const;
    // At the end of a run: where the copy of a catalogue found replaced or removed under the program is kept,
    // when no message told it yet ("" otherwise). The path is looked at once more first.
    QString replacedNotice() const;
    // The same for a failure of the printer (PrintErrNo): its numbers are not the database's. A failure of
    // the file a printout was written to (a PDF) names that file; a printout to a printer that the print
    // service did not take names the printer, and one the temporary folder did not keep, that folder too; a
    // print service that did not answer before a printer was chosen names none.
    QString printerErrorMessage(int number, const QString& file = QString(),
                                const QString& printer = QString(), const QString& folder = QString()) const;
    // What a printout to a file that stopped before its end left in the file: the first records of the
    // count it was printing, on its pages; with no record printed, that nothing was written to it.
    QString printedFileSentence(const QString& file, std::int64_t records, std::int64_t count,
                                int pages) const;

  private:
    QString withSentence(int number, const QString& sentence) const;
    // The sentence of where the copy of a replaced or removed catalogue is kept ("" while the path holds it).
    QString keptWhenReplaced() const;
    Database& db_;
    mutable bool replacedTold_ = false;
};

// Records II.
class FormBasesDatos2 : public DataForm {
  public:
    explicit FormBasesDatos2(Database& db) : DataForm(2, db) {}
};

// Opens "DataVQ.mdb" in folder and runs both data forms' load steps. Returns "" or a message saying
// what is wrong with which file; then nothing is open.
QString loadCatalogue(Database& db, FormBasesDatos& records1, FormBasesDatos2& records2,
                      const QString& folder);
