/*
 * Checks the boxes of a record before a save, turns them into the values to store, and passes the
 * write or removal to Module1. The list filled by numbersReady links it to emptyAgain, which can
 * undo the zeros. Writers and removers return nothing here, so takeWriterError has to follow each
 * call to learn its outcome from Module1's error flag.
 */
#include "record_rules.h"

#include "core/app_context.h"
#include "fields.h"
#include "platform/controls.h"
#include "platform/platform.h"

namespace RecordRules {

bool anyBlank(const std::vector<TextBox*>& boxes) {
    for (const TextBox* box : boxes)
        if (Fields::isBlank(box->text())) return true;
    return false;
}

bool refuseMissingIdentifier(AppContext& ctx, bool missing, const std::vector<TextBox*>& identifiers,
                             bool clear) {
    if (!missing) return false;
    std::vector<TextBox*> blank;
    // Blank boxes are picked out before the message shows, so only these are emptied afterwards.
    for (TextBox* box : identifiers)
        if (Fields::isBlank(box->text())) blank.push_back(box);
    ctx.platform.MsgBox(ctx.formBasesDatos.MensaIntroducirIDentificador, MsgStyle::Exclamation);
    if (clear)
        for (TextBox* box : blank)
            box->setTextFromCode(QString());
    return true;
}

// Texts "", "12", "x" give "0" in the first box, pass the second, then fail on the third, which
// empties the first again. The list is appended to, so entries already in it are emptied too.
bool numbersReady(const std::vector<TextBox*>& boxes, std::vector<TextBox*>& zeroed) {
    for (TextBox* box : boxes) {
        if (box->text().isEmpty()) {
            box->setTextFromCode(QStringLiteral("0"));
            zeroed.push_back(box);
        } else if (!Fields::isNumericText(box->text())) {
            emptyAgain(zeroed);
            return false;
        }
    }
    return true;
}

// Setting the text runs the boxes' change handlers, which empty their pending input again.
void emptyAgain(const std::vector<TextBox*>& zeroed) {
    // The list itself keeps its entries.
    for (TextBox* box : zeroed)
        box->setTextFromCode(QString());
}

// Number needs a box and Notes needs notes; only the default case accepts a null box.
QString value(ValueKind kind, const TextBox* box, const NotesBox* notes, const QString& pictureFile) {
    switch (kind) {
    case ValueKind::Number: {
        const QString text = box->text();
        return text.isEmpty() ? QStringLiteral("0") : Fields::numberText(text);
    }
    case ValueKind::Notes:
        return notes->storedText();
    case ValueKind::Picture:
        // A stored path whose file does not load is written back unless the user removed or replaced it.
        return pictureFile;
    default:
        return box ? box->text() : QString();
    }
}

bool takeWriterError(AppContext& ctx) {
    Module1& m = ctx.module1;
    if (!m.ErrorBaseDatos) return false;
    m.reportDatabaseError(m.NumeroErrorBaseDatos);
    // Left set, the flag would make the next successful call look failed.
    m.ErrorBaseDatos = false;
    return true;
}

void write(AppContext& ctx, int group, int dataIndex, int NumCampos, int Modo, const TablaCampos& Campos) {
    // Every group other than 1 goes to the second writer.
    if (group == 1)
        ctx.module1.GuardarRegistro1(dataIndex, NumCampos, Modo, Campos);
    else
        ctx.module1.GuardarRegistro2(dataIndex, NumCampos, Modo, Campos);
}

void remove(AppContext& ctx, int group, int dataIndex) {
    if (group == 1)
        ctx.module1.EliminarRegistro1(dataIndex);
    else
        ctx.module1.EliminarRegistro2(dataIndex);
}

} // namespace RecordRules
