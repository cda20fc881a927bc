#pragma once

#include "data/record_writer.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class AppContext;
class PictureBox;

// One slot of a Recording link list: element (0, i) the display text, (1, i) the key as text.
struct LinkSlot {
    QString text;
    QString id;
};

// A Recording link set (EnlacesAnadir or EnlacesMostrar): IdCompositor<Set>, IdObra<Set>,
// IdSoporte<Set>, GrupoDirector<Set>, GrupoOrquesta<Set>, GrupoInterprete<Set>.
struct LinkSet {
    std::int32_t IdCompositor = -1;
    std::int32_t IdObra = -1;
    std::int32_t IdSoporte = -1;
    std::array<LinkSlot, 11> GrupoDirector;
    std::array<LinkSlot, 11> GrupoOrquesta;
    std::array<LinkSlot, 101> GrupoInterprete;
};

double linkIdValue(const QString& idText);

// Entries of a list: from slot 0 up to the first slot whose id text has a value of 0 or less.
template <size_t N> int linkListLength(const std::array<LinkSlot, N>& list) {
    int n = 0;
    while (n < static_cast<int>(N) && linkIdValue(list[n].id) > 0)
        ++n;
    return n;
}

// Rows 0 to 150 of four strings: a Work's movement grid.
using TablaMovimientos = std::array<std::array<QString, 4>, 151>;

// The program-wide state and the shared procedures of the code module.
class Module1 {
  public:
    explicit Module1(AppContext& ctx) : ctx_(ctx) {}

    bool SolapasRetenidas = false;
    bool ErrorBaseDatos = false;
    bool EditandoEnlaces = false;
    bool VieneDeAnadirGrabacion = false;
    // The number of the error that made the last failing writer or remover call fail.
    int NumeroErrorBaseDatos = 0;
    // Whether the last writer call stored its row: a failure after the row was stored (the final
    // refresh) still sets ErrorBaseDatos, and the caller must count the row.
    bool lastWriteStored = false;

    LinkSet EnlacesAnadir;
    LinkSet EnlacesMostrar;

    TablaMovimientos TablaMovimientosAnadir;
    TablaMovimientos TablaMovimientosMostrar;

    // CamposElegidos<Kind>: the chosen-field flags of each kind's List - Print window.
    std::vector<bool>& CamposElegidos(const QString& table);

    // Start-up reset of both link sets: id texts "-1" (" -1" in the orchestra lists), ids -1.
    void resetLinkSets();

    // The record writer and remover. Failures set ErrorBaseDatos and NumeroErrorBaseDatos; a removal
    // with no record chosen says so.
    void GuardarRegistro1(int Indice, int NumCampos, int Modo, const TablaCampos& Campos);
    void GuardarRegistro2(int Indice, int NumCampos, int Modo, const TablaCampos& Campos);
    void EliminarRegistro1(int Indice);
    void EliminarRegistro2(int Indice);

    // The picture loader (platform/picture_loader.h): loads the file named by FileName into Imagen,
    // hidden, sized to fit AltoMax x AnchoMax twips with its proportions kept. When it cannot, FileName
    // becomes "".
    void CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail = 1,
                     const std::function<void()>& whileReading = {});

    // The tab lock: disables (true) or enables (false) the strip's tabs, all but Help.
    void BloquearSolapas(bool Bloqueo);

  private:
    void guardarRegistro(int group, int Indice, int NumCampos, int Modo, const TablaCampos& Campos);
    void eliminarRegistro(int group, int Indice);

    AppContext& ctx_;
    std::map<QString, std::vector<bool>> camposElegidos_;
};
