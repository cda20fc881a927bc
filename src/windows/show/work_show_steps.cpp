/*
 * Adapts the shared movements editor to the window that shows and edits a work, and makes up the
 * work's display name. The build step creates the editor, and the later steps use it without a
 * null check, so build has to run first. Text read from the record goes into the editor through
 * fillMovements; what the editor then holds comes back out as field rows through movementsCampos.
 */
#include "work_show_steps.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "show_window.h"
#include "windows/common/fields.h"

#include <QLabel>
#include <QTableWidget>

void WorkShowSteps::build(QWidget* root) {
    AppContext& ctx = w.context();
    // The editor works on movementsState_, which belongs to this object, so the running total and
    // selected row do not depend on the editor's own lifetime.
    editor_ = new MovementsEditor(root, ctx, ctx.module1.TablaMovimientosMostrar, movementsState_,
                                  w.state().MemoMosObraAmpRed);
    // A root without this label is accepted and left as it is.
    if (auto* heading = root->findChild<QLabel*>(QStringLiteral("Label28")))
        heading->setText(QStringLiteral("Duration ( h-m-s )"));
    // Browsing, the area hands the focus on like the other boxes.
    for (QWidget* box :
         std::initializer_list<QWidget*>{editor_->TxtMovimiento, editor_->TxtHoras, editor_->TxtMinutos,
                                         editor_->TxtSegundos, editor_->MSFlexGrid1})
        box->installEventFilter(&w);
    // Locked at design, as the window's other boxes.
    editor_->Bloquear(true);
}

// Joins the parts from the entry boxes, so the name follows what is typed, not what was last read.
// Blank parts are skipped together with their linking word: title "Partita", number "2" and no key
// give "Partita", EtiNumero, "2". With all three blank the name is empty and the result is still
// true.
bool WorkShowSteps::displayName(QString& name) const {
    const FormBasesDatos& f = w.texts();
    const QString nombre = w.boxText(QStringLiteral("TxtNombre"));
    const QString numero = w.boxText(QStringLiteral("TxtNumero"));
    const QString tonalidad = w.boxText(QStringLiteral("TxtTonalidad"));
    name.clear();
    if (!Fields::isBlank(nombre)) name = nombre;
    if (!Fields::isBlank(numero)) name = name + ' ' + f.EtiNumero + ' ' + numero;
    if (!Fields::isBlank(tonalidad)) name = name + ' ' + f.EtiEn + ' ' + tonalidad;
    return true;
}

void WorkShowSteps::RistraNombre() {
    w.setDisplayName(w.displayName());
}

void WorkShowSteps::suma() {
    editor_->suma();
}

void WorkShowSteps::DepurarTabla() {
    editor_->DepurarTabla();
}

// Takes the lists from the record as it was read, so calling this again discards movements edited
// since. With no record shown, all four texts are empty.
void WorkShowSteps::fillMovements() {
    editor_->showLists(
        w.shownText(QStringLiteral("BDReg1ObraMov")), w.shownText(QStringLiteral("BDReg1ObraTMo")),
        w.shownText(QStringLiteral("BDReg1ObraTTo")), w.shownText(QStringLiteral("BDReg1ObraNMo")));
}

void WorkShowSteps::emptyMovements() {
    editor_->clear();
}

void WorkShowSteps::lockMovements(bool Valor) {
    editor_->Bloquear(Valor);
}

// Rows 10 to 13 of Campos. The kept total is not cleared here: a write the database refuses leaves
// the window in modify mode for a retry, and the reload after a write sets it from the record.
void WorkShowSteps::movementsCampos(int& row) {
    const Movements::StoredLists lists = editor_->storedLists();
    const std::pair<const char*, QString> values[] = {{"Movimientos", lists.Movimientos},
                                                      {"TiempoMovimientos", lists.TiempoMovimientos},
                                                      {"TiempoTotal", lists.TiempoTotal},
                                                      {"NumeroMovimientos", lists.NumeroMovimientos}};
    // The row counter is the caller's and moves on with each pair: entered at 10, it leaves at 14.
    for (const auto& [name, value] : values) {
        w.Campos[row][0] = QString::fromLatin1(name);
        w.Campos[row][1] = value;
        ++row;
    }
}

void WorkShowSteps::beforeLoadEnds() {
    editor_->mirror();
}

void WorkShowSteps::applyKindLayout() {
    editor_->Form_Load();
}

// The grid is left out of this list; movementsGrid gives it separately.
std::vector<QWidget*> WorkShowSteps::movementsTabOrder() const {
    return {editor_->TxtMovimiento, editor_->TxtHoras,  editor_->TxtMinutos,
            editor_->TxtSegundos,   editor_->BtnAMList, editor_->LabExpandir};
}

QWidget* WorkShowSteps::movementsGrid() const {
    return editor_->MSFlexGrid1;
}

// Empties the label directly, without working the name out again from the boxes.
void WorkShowSteps::limpiarEnds() {
    w.LabNombre->setText(QString());
}
