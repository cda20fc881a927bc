#include "orchestra_show_steps.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "show_window.h"
#include "windows/common/fields.h"

namespace {
const char* const NameBoxes[] = {"TxtNombreOrquesta", "TxtNombreGrupo", "TxtNombreCoro"};
// For each name box, the two others in the order in which its change handler looks at them.
const int Others[3][2] = {{1, 2}, {0, 2}, {1, 0}};

bool blank(const TextBox* b) {
    return Fields::isBlank(b->text());
}
} // namespace

TextBox* OrchestraShowSteps::nameBox(int which) const {
    return w.box(QString::fromLatin1(NameBoxes[which]));
}

// The box whose name is written: the first that is not blank, the choir box when all are.
int OrchestraShowSteps::boxInUse() const {
    if (!blank(nameBox(0))) return 0;
    if (!blank(nameBox(1))) return 1;
    return 2;
}

void OrchestraShowSteps::Colorear(bool Gris) {
    const int order[] = {1, 2, 0};
    for (int i : order)
        nameBox(i)->setToolTip(Gris ? QString() : w.texts().EtiIdentificador);
    for (int i : order)
        Fields::setBackColor(nameBox(i), Gris ? Fields::LightGrey : Fields::White);
}

bool OrchestraShowSteps::fillFields() {
    Colorear(true);
    // The name boxes' own rules stay out of the way while they are filled.
    w.Bloqueado = true;
    const double t = val(w.shownText(QStringLiteral("BDReg1OrqOrGrpCor")));
    // A code this program never writes is shown as an orchestra, rather than leaving the boxes
    // with the previous record's name.
    const int used = t == 2 ? 1 : (t == 3 ? 2 : 0);
    TextBox* inUse = nameBox(used);
    inUse->setTextFromCode(w.shownText(QStringLiteral("BDReg1OrqNom")));
    inUse->setToolTip(inUse->text());
    for (int i = 0; i < 3; ++i)
        if (i != used) nameBox(i)->setTextFromCode(QString());
    w.setDisplayName(inUse->text());
    w.Bloqueado = false;
    TextBox* genero = w.box(QStringLiteral("TxtGenero"));
    genero->setTextFromCode(w.shownText(QStringLiteral("BDReg1OrqGen")));
    genero->setToolTip(genero->text());
    const QString fecha = w.shownText(QStringLiteral("BDReg1OrqFec"));
    w.box(QStringLiteral("TxtFecha"))->setTextFromCode(val(fecha) == 0 ? QString() : fecha);
    w.TxtNotas->setStoredText(w.shownText(QStringLiteral("BDReg1OrqNot")));
    return true;
}

bool OrchestraShowSteps::fieldChanged(int index) {
    if (w.kind().fields[index].exclusiveName == 0) return false;
    for (int i = 0; i < 3; ++i)
        if (w.kind().fields[index].box == QLatin1String(NameBoxes[i])) nameBoxChanged(i);
    return true;
}

// Only one name box can hold a name: typing into another one is undone and the focus goes back
// to the box in use.
void OrchestraShowSteps::nameBoxChanged(int which) {
    if (w.Bloqueado) return;
    TextBox* changed = nameBox(which);
    for (int other : Others[which]) {
        if (!blank(nameBox(other))) {
            changed->setTextFromCode(QString());
            nameBox(other)->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    Colorear(!blank(changed));
    changed->setToolTip(changed->text());
    w.setDisplayName(changed->text());
}

bool OrchestraShowSteps::identifierMissing(bool) const {
    return blank(nameBox(0)) && blank(nameBox(1)) && blank(nameBox(2));
}

bool OrchestraShowSteps::campoValue(const ShowField& f, QString& value) const {
    if (f.kind() == ValueKind::TypeCode) {
        value = QString::number(boxInUse() + 1);
        return true;
    }
    if (f.exclusiveName != 0) {
        value = nameBox(boxInUse())->text();
        return true;
    }
    return false;
}
