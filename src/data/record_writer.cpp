// The record writer and remover: the only way rows are written and deleted. Failures come back as the
// outcome's number, never thrown to the caller.
#include "record_writer.h"

#include "data_forms.h"
#include "errors.h"

namespace RecordWriter {

WriteOutcome write(DataForm& form, int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    WriteOutcome outcome;
    if (NumCampos > 100 || NumCampos < 0) return outcome;
    DataControl* R = nullptr;
    try {
        R = &form.Data(Indice);
        if (R->RecordCount() == 0) {
            R->AddNew();
        } else if (Modo != 0) {
            R->MoveLast();
            R->AddNew();
        } else {
            R->Edit();
        }
        for (int i = 0; i < NumCampos; ++i)
            R->setField(Campos[i][0], Campos[i][1]);
        R->Update();
        outcome.stored = true;
        R->Refresh();
    } catch (const DbError& e) {
        if (R) R->CancelUpdate();
        outcome.failed = true;
        outcome.error = e.number();
    }
    return outcome;
}

WriteOutcome remove(DataForm& form, int Indice) {
    WriteOutcome outcome;
    try {
        DataControl& R = form.Data(Indice);
        if (!R.Eof()) {
            R.Delete();
            R.MoveNext();
        } else {
            outcome.noRecord = true;
        }
    } catch (const DbError& e) {
        outcome.failed = true;
        outcome.error = e.number();
    }
    return outcome;
}

} // namespace RecordWriter
