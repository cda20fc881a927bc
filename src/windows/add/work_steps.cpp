/*
 * Adds a movements editor to the window and ties it to the record's life: rows are copied to the
 * pending input as they change, restored after the boxes, and turned into column values at save.
 * The display name is built here from name, number and key. The editor exists only after build, so
 * calls that may come earlier test editor_.
 */
#include "work_steps.h"

#include "add_window.h"

#include "core/app_context.h"
#include "platform/controls.h"
#include "windows/common/fields.h"
#include "windows/common/picture_area.h"

#include <QPushButton>
#include <QTableWidget>

void WorkAddSteps::build(QWidget* root) {
    AppContext& ctx = w.context();
    KindState& s = w.state();
    editor_ =
        new MovementsEditor(root, ctx, ctx.module1.TablaMovimientosAnadir, movements, s.MemoAnaObraAmpRed);
    // The kept copy follows every change of the rows, so a switch of window at any moment brings them back.
    editor_->rowsChanged = [this] {
        KindState& st = w.state();
        st.Memo("MemoObraNumeroMovimientos") = QString::number(editor_->rowCount());
        st.Memo("MemoObraTiempoTotal") = editor_->TxtTotal->text();
    };
}

void WorkAddSteps::Form_Load() {
    if (editor_) editor_->Form_Load();
}

void WorkAddSteps::tabChainAfter(const AddBox& box, std::vector<QWidget*>& chain) {
    // The editor's controls enter the chain once, right after the subtitle box; for other boxes
    // the chain is left alone.
    if (box.name != QLatin1String("TxtSubtitulo") || !editor_) return;
    for (QWidget* c : std::initializer_list<QWidget*>{
             editor_->TxtMovimiento, editor_->TxtHoras, editor_->TxtMinutos, editor_->TxtSegundos,
             editor_->BtnAMList, editor_->LabExpandir, editor_->MSFlexGrid1})
        chain.push_back(c);
}

void WorkAddSteps::afterBoxesRestored() {
    const KindState& s = w.state();
    // SegundosTotales still holds the total of the same rows: the window object kept it.
    editor_->restore(s.Memo("MemoObraNumeroMovimientos"), s.Memo("MemoObraTiempoTotal"));
}

bool WorkAddSteps::displayName() {
    RistraNombre();
    return true;
}

void WorkAddSteps::RistraNombre() {
    // Without the picture area the window is not loaded, and the text boxes read below would be
    // null too.
    if (!w.picture()) return;
    const FormBasesDatos& f = w.context().formBasesDatos;
    const QString nombre = w.textBox("TxtNombre")->text();
    const QString numero = w.textBox("TxtNumero")->text();
    const QString tonalidad = w.textBox("TxtTonalidad")->text();
    QString text;
    // Blank parts drop out together with their captions. "Sonata", "2" and "C" give Sonata,
    // EtiNumero, 2, EtiEn and C, parted by single spaces.
    if (!Fields::isBlank(nombre)) text = nombre;
    if (!Fields::isBlank(numero)) text += ' ' + f.EtiNumero + ' ' + numero;
    if (!Fields::isBlank(tonalidad)) text += ' ' + f.EtiEn + ' ' + tonalidad;
    w.picture()->setDisplayName(text);
}

void WorkAddSteps::suma() {
    if (editor_) editor_->suma();
}

void WorkAddSteps::DepurarTabla() {
    if (editor_) editor_->DepurarTabla();
}

void WorkAddSteps::LabExpandir_Click() {
    if (editor_) editor_->LabExpandir_Click();
}

QString WorkAddSteps::campoValue(const QString& column) {
    // The lists are built afresh on each call, so every column reflects the rows as they stand.
    const Movements::StoredLists lists = editor_->storedLists();
    if (column == QLatin1String("Movimientos")) return lists.Movimientos;
    if (column == QLatin1String("TiempoMovimientos")) return lists.TiempoMovimientos;
    if (column == QLatin1String("TiempoTotal")) return lists.TiempoTotal;
    if (column == QLatin1String("NumeroMovimientos")) return lists.NumeroMovimientos;
    return QString();
}

// Emptying the window also leaves the editor in add mode with no row chosen and no running total.
void WorkAddSteps::limpiar() {
    editor_->clear();
    editor_->returnToAddMode();
    // afterBoxesRestored counts on this total matching the rows, so it must return to zero when
    // they go.
    movements.SegundosTotales = 0;
}
