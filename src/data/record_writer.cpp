// The record writer (GuardarRegistro1/2) and remover (EliminarRegistro1/2): the only way rows
// are written and deleted. Failures are reported through ErrorBaseDatos and the kept number,
// never thrown to the window.
#include "core/app_context.h"
#include "core/module1.h"
#include "data/errors.h"
#include "platform/platform.h"

#include <sqlite3.h>

void Module1::GuardarRegistro1(int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    guardarRegistro(1, Indice, NumCampos, Modo, Campos);
}

void Module1::GuardarRegistro2(int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    guardarRegistro(2, Indice, NumCampos, Modo, Campos);
}

void Module1::EliminarRegistro1(int Indice) { eliminarRegistro(1, Indice); }

void Module1::EliminarRegistro2(int Indice) { eliminarRegistro(2, Indice); }

void Module1::guardarRegistro(int group, int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    lastWriteStored = false;
    if (NumCampos > 100 || NumCampos < 0) return;
    DataControl* R = nullptr;
    try {
        R = &ctx_.dataForm(group).Data(Indice);
        if (R->RecordCount() == 0) {
            R->AddNew();
        } else if (Modo != 0) {
            R->MoveLast();
            R->AddNew();
        } else {
            R->Edit();
        }
        for (int i = 0; i < NumCampos; ++i) R->setField(Campos[i][0], Campos[i][1]);
        R->Update();
        lastWriteStored = true;
        R->Refresh();
    } catch (const DbError& e) {
        if (R) R->CancelUpdate();
        ErrorBaseDatos = true;
        NumeroErrorBaseDatos = e.number();
    }
}

void Module1::eliminarRegistro(int group, int Indice) {
    try {
        DataControl& R = ctx_.dataForm(group).Data(Indice);
        if (!R.Eof()) {
            R.Delete();
            R.MoveNext();
        } else {
            ctx_.platform.MsgBox(ctx_.formBasesDatos.MensaNoElegidoReg, MsgStyle::Critical);
        }
    } catch (const DbError& e) {
        ErrorBaseDatos = true;
        NumeroErrorBaseDatos = e.number();
    }
}
