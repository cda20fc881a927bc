/*
 * Puts a movements editor into the Work's window and passes the base window's calls on to it. The
 * stored movement lists go from the data form's bound boxes into the editor in fillMovements, and
 * come back from it as rows of Campos in movementsCampos. The methods use editor_ without testing
 * it, so buildKindArea, which creates it, has to run before them. The display name is computed
 * apart from the editor, from three boxes of the window.
 */
#include "obra_window.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "windows/common/fields.h"

#include <QLabel>
#include <QTableWidget>

void ObraShowWindow::buildKindArea(QWidget* root) {
    editor_ = new MovementsEditor(root, ctx, ctx.module1.TablaMovimientosMostrar, movementsState_,
                                  state().MemoMosObraAmpRed);
    if (auto* heading = root->findChild<QLabel*>(QStringLiteral("Label28")))
        heading->setText(QStringLiteral("Duration ( h-m-s )"));
    // Browsing, the area hands the focus on like the other boxes.
    for (QWidget* w :
         std::initializer_list<QWidget*>{editor_->TxtMovimiento, editor_->TxtHoras, editor_->TxtMinutos,
                                         editor_->TxtSegundos, editor_->MSFlexGrid1})
        w->installEventFilter(this);
    // Locked at design, as the window's other boxes.
    editor_->Bloquear(true);
}

// The number and the key each bring their own leading blank and label text, so a blank part leaves
// no trace: "Symphony", "5" and a blank key give "Symphony No. 5" where EtiNumero is "No.". Three
// blank boxes give an empty name.
QString ObraShowWindow::displayName() const {
    const FormBasesDatos& f = ctx.formBasesDatos;
    const QString nombre = boxText(QStringLiteral("TxtNombre"));
    const QString numero = boxText(QStringLiteral("TxtNumero"));
    const QString tonalidad = boxText(QStringLiteral("TxtTonalidad"));
    QString name;
    if (!Fields::isBlank(nombre)) name = nombre;
    if (!Fields::isBlank(numero)) name = name + ' ' + f.EtiNumero + ' ' + numero;
    if (!Fields::isBlank(tonalidad)) name = name + ' ' + f.EtiEn + ' ' + tonalidad;
    return name;
}

void ObraShowWindow::RistraNombre() {
    setDisplayName(displayName());
}

void ObraShowWindow::suma() {
    editor_->suma();
}

void ObraShowWindow::DepurarTabla() {
    editor_->DepurarTabla();
}

void ObraShowWindow::fillMovements() {
    DataForm& f = form();
    editor_->showLists(
        f.boundText(QStringLiteral("BDReg1ObraMov")), f.boundText(QStringLiteral("BDReg1ObraTMo")),
        f.boundText(QStringLiteral("BDReg1ObraTTo")), f.boundText(QStringLiteral("BDReg1ObraNMo")));
}

void ObraShowWindow::emptyMovements() {
    editor_->clear();
}

void ObraShowWindow::lockMovements(bool Valor) {
    editor_->Bloquear(Valor);
}

// Rows 10 to 13 of Campos. The kept total is not cleared here: a write the database refuses leaves
// the window in modify mode for a retry, and the reload after a write sets it from the record.
void ObraShowWindow::movementsCampos(int& row) {
    // The four values are taken in one call, so they describe the same state of the editor.
    const Movements::StoredLists lists = editor_->storedLists();
    const std::pair<const char*, QString> values[] = {{"Movimientos", lists.Movimientos},
                                                      {"TiempoMovimientos", lists.TiempoMovimientos},
                                                      {"TiempoTotal", lists.TiempoTotal},
                                                      {"NumeroMovimientos", lists.NumeroMovimientos}};
    // row is the caller's counter and comes back four higher, matching the 4 that
    // ShowKind::fieldCount counts for the movements field. Adding a value here means changing that
    // count too.
    for (const auto& [name, value] : values) {
        Campos[row][0] = QString::fromLatin1(name);
        Campos[row][1] = value;
        ++row;
    }
}

void ObraShowWindow::beforeLoadEnds() {
    editor_->mirror();
}

void ObraShowWindow::applyKindLayout() {
    editor_->Form_Load();
}

// The grid is not in this list, although its focus events are filtered like those of the boxes.
std::vector<QWidget*> ObraShowWindow::movementsTabOrder() const {
    return {editor_->TxtMovimiento, editor_->TxtHoras, editor_->TxtMinutos, editor_->TxtSegundos,
            editor_->BtnAMList};
}

void ObraShowWindow::limpiarEnds() {
    LabNombre->setText(QString());
}
