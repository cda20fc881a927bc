#include "module1.h"

#include "core/app_context.h"
#include "core/form_solapas.h"
#include "data/kinds.h"
#include "platform/picture_loader.h"
#include "platform/units.h"

#include <cmath>
#include <limits>
#include <stdexcept>

std::int64_t linkIdValue(const QString& idText) {
    if (const std::optional<std::int64_t> whole = wholeVal(idText)) return *whole;
    const double v = std::trunc(val(idText));
    if (v >= 9.2e18) return std::numeric_limits<std::int64_t>::max();
    if (v <= -9.2e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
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
    EnlacesAnadir.beyondSlots = EnlacesMostrar.beyondSlots = {};
}

void Module1::BloquearSolapas(bool Bloqueo) {
    if (SolapasRetenidas) return;
    FormSolapas& strip = ctx_.formSolapas();
    if (!strip.isLoaded()) return;
    for (TabStrip* s : strip.lockableStrips())
        s->setStripEnabled(!Bloqueo);
}

bool Module1::tabsLocked() const {
    FormSolapas& strip = ctx_.formSolapas();
    return strip.isLoaded() && !strip.lockableStrips().front()->Enabled();
}

bool Module1::holdsUnsavedWork() const {
    if (tabsLocked()) return true;
    for (const KindDef& k : Kinds::all())
        if (!k.isRelation() && ctx_.dataForm(k.group).state(k.dataIndex).holdsPendingInput()) return true;
    const LinkSet& s = EnlacesAnadir;
    return s.IdCompositor > 0 || s.IdObra > 0 || s.IdSoporte > 0 || linkListLength(s.GrupoDirector) > 0 ||
           linkListLength(s.GrupoOrquesta) > 0 || linkListLength(s.GrupoInterprete) > 0;
}

void Module1::CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail,
                          const std::function<void()>& whileReading) {
    ::CargaImagen(Imagen, FileName, AltoMax, AnchoMax, detail, whileReading);
}
