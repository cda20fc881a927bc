// GuardarRegistro1/2 and EliminarRegistro1/2: the windows' calls of the record writer and remover, by
// data form. Each gives its outcome back to the caller, which reports a failure through reportDatabaseError
// in one function of its window; ErrorBaseDatos stays set from the failure to that report. A removal with
// no record chosen says so here.
#include "core/app_context.h"
#include "core/failure_report.h"
#include "core/module1.h"
#include "data/errors.h"
#include "data/record_writer.h"
#include "platform/platform.h"

#include <optional>

// The public procedures differ only in the group they pass on, so each operation raises
// ErrorBaseDatos in one place for both groups.
WriteOutcome Module1::GuardarRegistro1(int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    return guardarRegistro(1, Indice, NumCampos, Modo, Campos);
}

WriteOutcome Module1::GuardarRegistro2(int Indice, int NumCampos, int Modo, const TablaCampos& Campos) {
    return guardarRegistro(2, Indice, NumCampos, Modo, Campos);
}

WriteOutcome Module1::EliminarRegistro1(int Indice) {
    return eliminarRegistro(1, Indice);
}

WriteOutcome Module1::EliminarRegistro2(int Indice) {
    return eliminarRegistro(2, Indice);
}

void Module1::reportDatabaseError(int number, Sentences::Typed typed) {
    FailureReport::tell(ctx_.platform, ctx_.formBasesDatos.errorMessage(number, typed));
}

void Module1::reportDatabaseError(const WriteOutcome& failed, Sentences::Typed typed) {
    reportDatabaseError(failed.error, typed);
    // The flag falls even when the message is dropped because the action running has told a
    // failure already: the outcome counts as reported either way.
    ErrorBaseDatos = false;
}

bool Module1::readOrReport(const std::function<void()>& step) {
    return readOrReport(step, {});
}

bool Module1::readOrReport(const std::function<void()>& step, const std::function<void()>& shown) {
    // The test is whether a failure number is present, not its value, so even a failure numbered 0
    // would give false.
    return !runRead(step, shown, {});
}

std::optional<int> Module1::readFailure(const std::function<void()>& step,
                                        const std::function<QString(int)>& ownMessage) {
    return runRead(step, {}, ownMessage);
}

// Only a DbError becomes a number to report. An exception of another type leaves at once, with
// neither shown run nor a message told.
std::optional<int> Module1::runRead(const std::function<void()>& step, const std::function<void()>& shown,
                                    const std::function<QString(int)>& ownMessage) {
    std::optional<int> failure;
    try {
        step();
    } catch (const DbError& e) {
        failure = e.number();
    }
    // This comes before the message, so the window is already in its final state while the user
    // reads it.
    if (shown) shown();
    if (!failure) return failure;
    const QString own = ownMessage ? ownMessage(*failure) : QString();
    // A missing ownMessage and one that gives no text both leave own empty, so this one test sends
    // both to the database's sentence.
    if (own.isEmpty())
        reportDatabaseError(*failure);
    else
        FailureReport::tell(ctx_.platform, own);
    return failure;
}

WriteOutcome Module1::guardarRegistro(int group, int Indice, int NumCampos, int Modo,
                                      const TablaCampos& Campos) {
    const WriteOutcome outcome = RecordWriter::write(ctx_.dataForm(group), Indice, NumCampos, Modo, Campos);
    // The flag is only raised here, never lowered: a write that succeeds must not wipe out an
    // earlier failure still waiting for its report.
    if (outcome.failed) ErrorBaseDatos = true;
    return outcome;
}

WriteOutcome Module1::eliminarRegistro(int group, int Indice) {
    const WriteOutcome outcome = RecordWriter::remove(ctx_.dataForm(group), Indice);
    // Having no record chosen is tested apart from failure: it gets its message here and does not
    // by itself raise ErrorBaseDatos.
    if (outcome.noRecord) ctx_.platform.MsgBox(ctx_.formBasesDatos.MensaNoElegidoReg, MsgStyle::Critical);
    if (outcome.failed) ErrorBaseDatos = true;
    return outcome;
}
