// GuardarRegistro1/2 and EliminarRegistro1/2: the windows' calls of the record writer and remover. A
// failure sets ErrorBaseDatos and keeps its number; a removal with no record chosen says so. The callers
// report a failure through reportDatabaseError.
#include "core/app_context.h"
#include "core/module1.h"
#include "data/record_writer.h"
#include "platform/platform.h"

void Module1::GuardarRegistro1(int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    guardarRegistro(1, Indice, NumCampos, Modo, Campos);
}

void Module1::GuardarRegistro2(int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    guardarRegistro(2, Indice, NumCampos, Modo, Campos);
}

void Module1::EliminarRegistro1(int Indice) {
    eliminarRegistro(1, Indice);
}

void Module1::EliminarRegistro2(int Indice) {
    eliminarRegistro(2, Indice);
}

void Module1::reportDatabaseError(int number) {
    ctx_.platform.MsgBox(ctx_.formBasesDatos.errorMessage(number), MsgStyle::Critical);
}

void Module1::guardarRegistro(int group, int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    const WriteOutcome outcome = RecordWriter::write(ctx_.dataForm(group), Indice, NumCampos, Modo, Campos);
    lastWriteStored = outcome.stored;
    if (outcome.failed) {
        ErrorBaseDatos = true;
        NumeroErrorBaseDatos = outcome.error;
    }
}

void Module1::eliminarRegistro(int group, int Indice) {
    const RemoveOutcome outcome = RecordWriter::remove(ctx_.dataForm(group), Indice);
    if (outcome.noRecord) ctx_.platform.MsgBox(ctx_.formBasesDatos.MensaNoElegidoReg, MsgStyle::Critical);
    if (outcome.failed) {
        ErrorBaseDatos = true;
        NumeroErrorBaseDatos = outcome.error;
    }
}
