/*
 * Starts the CargaReg procedure of a Show - Edit window, which the registry finds by number. The
 * named functions differ only in that number, which must agree with the one createShowWindow knows
 * the kind by.
 */
#include "load_procedures.h"

#include "core/app_context.h"
#include "core/window_registry.h"

namespace {
void load(AppContext& ctx, int number) {
    ctx.registry().window(number).CargaReg();
}
} // namespace

void CargaReg1MosCompositor(AppContext& ctx) {
    load(ctx, 15);
}
void CargaReg1MosObra(AppContext& ctx) {
    load(ctx, 16);
}
void CargaReg1MosOrquesta(AppContext& ctx) {
    load(ctx, 17);
}
void CargaReg1MosDirector(AppContext& ctx) {
    load(ctx, 18);
}
void CargaReg1MosInterprete(AppContext& ctx) {
    load(ctx, 19);
}
void CargaReg1MosSoporte(AppContext& ctx) {
    load(ctx, 20);
}
// The second group starts at 43, so a number cannot be derived by counting on from 20.
void CargaReg2MosInstrumento(AppContext& ctx) {
    load(ctx, 43);
}
void CargaReg2MosAgrupacion(AppContext& ctx) {
    load(ctx, 44);
}
void CargaReg2MosEvento(AppContext& ctx) {
    load(ctx, 45);
}
void CargaReg2MosEscenario(AppContext& ctx) {
    load(ctx, 46);
}
void CargaReg2MosPublicacion(AppContext& ctx) {
    load(ctx, 47);
}
void CargaReg2MosEmisora(AppContext& ctx) {
    load(ctx, 48);
}
void CargaReg2MosInternet(AppContext& ctx) {
    load(ctx, 49);
}
