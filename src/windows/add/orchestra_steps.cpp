/*
 * Keeps three name boxes exclusive, so that at most one holds text and its position gives the
 * record's type code. Both a change and a focus pass through giveWay first, which turns the user
 * back to the box already filled. An accepted change stores the name and the code together, and
 * beforeBoxesRestored needs both to find the box again.
 */
#include "orchestra_steps.h"

#include "add_window.h"

#include "core/app_context.h"
#include "platform/controls.h"
#include "windows/common/fields.h"
#include "windows/common/picture_area.h"

#include <QLabel>

namespace {
const char* const NameBoxes[] = {"TxtNombreOrquesta", "TxtNombreGrupo", "TxtNombreCoro"};

bool holdsName(const TextBox* box) {
    return box && !Fields::isBlank(box->text());
}
} // namespace

// Any code outside 1 to 3 gives nullptr, including the 0 that stands when no box has been chosen.
TextBox* OrchestraAddSteps::nameBox(int typeCode) const {
    return typeCode >= 1 && typeCode <= 3 ? w.textBox(QLatin1String(NameBoxes[typeCode - 1])) : nullptr;
}

std::pair<TextBox*, TextBox*> OrchestraAddSteps::others(int typeCode) const {
    switch (typeCode) {
    case 1:
        return {nameBox(2), nameBox(3)};
    case 2:
        return {nameBox(1), nameBox(3)};
    default:
        return {nameBox(2), nameBox(1)};
    }
}

void OrchestraAddSteps::Colorear(bool Gris) {
    const QString tip = Gris ? QString() : w.context().formBasesDatos.EtiIdentificador;
    for (int code : {2, 3, 1})
        nameBox(code)->setToolTip(tip);
    for (int code : {2, 3, 1})
        Fields::setBackColor(nameBox(code), Gris ? Fields::LightGrey : Fields::White);
}

bool OrchestraAddSteps::giveWay(TextBox* box, int typeCode) {
    const auto [first, second] = others(typeCode);
    for (TextBox* other : {first, second}) {
        if (holdsName(other)) {
            // Emptying the box runs boxChange again, which comes back here; the text is by then
            // empty, and QLineEdit signals no change for equal text, so it ends there.
            box->setTextFromCode(QString());
            other->setFocus();
            return true;
        }
    }
    return false;
}

void OrchestraAddSteps::boxChange(const AddBox& b) {
    TextBox* box = w.textBox(b.name);
    if (!box || giveWay(box, b.typeCode)) return;
    Colorear(holdsName(box));
    // Colorear(true) has just blanked all three tooltips, so this box gets its own back
    // afterwards.
    box->setToolTip(QStringLiteral("Identificador"));
    w.picture()->setDisplayName(box->text());
    KindState& s = w.state();
    s.Memo("MemoOrqOrqGrpCor") = box->text();
    s.MemoOrqSelect = b.typeCode;
}

void OrchestraAddSteps::boxGotFocus(const AddBox& b) {
    TextBox* box = w.textBox(b.name);
    if (!box || !w.picture() || giveWay(box, b.typeCode)) return;
    w.picture()->setDisplayName(box->text());
}

void OrchestraAddSteps::beforeBoxesRestored() {
    const KindState& s = w.state();
    if (TextBox* box = nameBox(s.MemoOrqSelect)) {
        box->setTextFromCode(s.Memo("MemoOrqOrqGrpCor"));
        w.picture()->setDisplayName(box->text());
    }
}

// The load procedure builds no display name of its own: the name box restored has set it.
bool OrchestraAddSteps::displayName() {
    QLabel* label = w.picture()->LabNombre;
    label->setToolTip(label->text());
    return true;
}

// With "Trio" in TxtNombreGrupo, OrqGrpCor gives "2" and Nombre gives "Trio".
QString OrchestraAddSteps::campoValue(const QString& column) {
    for (int code = 1; code <= 3; ++code) {
        TextBox* box = nameBox(code);
        if (!holdsName(box)) continue;
        if (column == QLatin1String("OrqGrpCor")) return QString::number(code);
        if (column == QLatin1String("Nombre")) return box->text();
    }
    return QString();
}

// The proposed answer is ignored: two of the three boxes are blank in every valid record.
bool OrchestraAddSteps::identifierMissing(bool) {
    return !holdsName(nameBox(1)) && !holdsName(nameBox(2)) && !holdsName(nameBox(3));
}
