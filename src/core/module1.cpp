#include "module1.h"

#include "core/app_context.h"
#include "core/form_solapas.h"
#include "data/kinds.h"
#include "platform/picture_loader.h"
#include "platform/units.h"

#include <stdexcept>

double linkIdValue(const QString& idText) {
    return val(idText);
}

std::vector<bool>& Module1::CamposElegidos(const QString& table) {
    const KindDef* kind = Kinds::byTable(table);
    if (!kind || kind->chosenFields == 0)
        throw std::out_of_range(("no list window for " + table).toStdString());
    auto& flags = camposElegidos_[kind->table];
    if (flags.empty()) flags.assign(kind->chosenFields, false);
    return flags;
}

void Module1::resetLinkSets() {
    for (int i = 0; i <= 10; ++i) {
        EnlacesAnadir.GrupoOrquesta[i].id = QStringLiteral(" -1");
        EnlacesAnadir.GrupoDirector[i].id = QStringLiteral("-1");
        EnlacesMostrar.GrupoOrquesta[i].id = QStringLiteral(" -1");
        EnlacesMostrar.GrupoDirector[i].id = QStringLiteral("-1");
    }
    for (int j = 0; j <= 100; ++j) {
        EnlacesAnadir.GrupoInterprete[j].id = QStringLiteral("-1");
        EnlacesMostrar.GrupoInterprete[j].id = QStringLiteral("-1");
    }
    EnlacesAnadir.IdCompositor = EnlacesAnadir.IdObra = EnlacesAnadir.IdSoporte = -1;
    EnlacesMostrar.IdCompositor = EnlacesMostrar.IdObra = EnlacesMostrar.IdSoporte = -1;
}

void Module1::BloquearSolapas(bool Bloqueo) {
    if (SolapasRetenidas) return;
    FormSolapas& strip = ctx_.formSolapas();
    if (!strip.isLoaded()) return;
    for (TabStrip* s : strip.lockableStrips())
        s->setStripEnabled(!Bloqueo);
}

void Module1::CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail,
                          const std::function<void()>& whileReading) {
    ::CargaImagen(Imagen, FileName, AltoMax, AnchoMax, detail, whileReading);
}
