#pragma once

class AppContext;

// The public load procedures of the Show - Edit windows, by the names other windows call them
// (the start-up window, the Recording windows): each fills its window, shown beforehand by
// MostrarFormulario, from its kind's selection at the kept position.
void CargaReg1MosCompositor(AppContext& ctx);  // window 15
void CargaReg1MosObra(AppContext& ctx);        // 16
void CargaReg1MosOrquesta(AppContext& ctx);    // 17
void CargaReg1MosDirector(AppContext& ctx);    // 18
void CargaReg1MosInterprete(AppContext& ctx);  // 19
void CargaReg1MosSoporte(AppContext& ctx);     // 20
void CargaReg2MosInstrumento(AppContext& ctx); // 43
void CargaReg2MosAgrupacion(AppContext& ctx);  // 44
void CargaReg2MosEvento(AppContext& ctx);      // 45
void CargaReg2MosEscenario(AppContext& ctx);   // 46
void CargaReg2MosPublicacion(AppContext& ctx); // 47
void CargaReg2MosEmisora(AppContext& ctx);     // 48
void CargaReg2MosInternet(AppContext& ctx);    // 49
