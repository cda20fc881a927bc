/*
 * Turns a Recording's link fields into links and back, and looks after state the windows share:
 * chosen list fields, the two link sets and the tab lock. The lock is kept in the strips' own
 * enabled state: BloquearSolapas sets it, tabsLocked reads it back, and holdsUnsavedWork builds on
 * that. Before the strip is loaded there is nothing to lock, so the tabs count as unlocked.
 */
#include "module1.h"

#include "core/app_context.h"
#include "core/form_solapas.h"
#include "data/kinds.h"
#include "data/value_text.h"
#include "pictures/picture_loader.h"
#include "platform/units.h"

#include <cmath>
#include <limits>
#include <stdexcept>

std::int64_t linkIdValue(const QString& idText) {
    if (const std::optional<std::int64_t> whole = wholeVal(idText)) return *whole;
    return clampedInteger(val(idText));
}

std::vector<bool>& Module1::CamposElegidos(const QString& table) {
    const KindDef* kind = Kinds::byTable(table);
    if (!kind || kind->chosenFields == 0)
        throw std::out_of_range(("no list window for " + table).toStdString());
    auto& flags = camposElegidos_[kind->table];
    // The first call for a kind sets its flags to false; later calls find the vector filled and
    // keep the choices made.
    if (flags.empty()) flags.assign(kind->chosenFields, false);
    return flags;
}

RecordLink storedLink(const QString& idText) {
    if (!ValueText::isNumeric(idText)) return RecordLink::none();
    const std::optional<std::int64_t> key = wholeVal(idText);
    return key ? RecordLink::to(*key) : RecordLink::none();
}

RecordLink storedSingleLink(const QString& idText) {
    const RecordLink link = storedLink(idText);
    // A text of "-3" is a whole number, so storedLink links it to key -3; singleLinkable then
    // turns that into no link, while "5" stays linked.
    return link.linked() && singleLinkable(link.key) ? link : RecordLink::none();
}

QString singleLinkField(const RecordLink& link) {
    switch (link.state) {
    case RecordLink::State::None:
        return QStringLiteral("-1");
    case RecordLink::State::AsStored:
        return QStringLiteral("-2");
    case RecordLink::State::Linked:
        break;
    }
    return QString::number(link.key);
}

void Module1::resetLinkSets() {
    for (LinkSet* s : {&EnlacesAnadir, &EnlacesMostrar}) {
        for (auto* list : {&s->GrupoDirector, &s->GrupoOrquesta})
            for (LinkSlot& slot : *list)
                slot.link = RecordLink::none();
        // These 101 slots make another array type than the 11 of the other groups, hence a loop of
        // their own.
        for (LinkSlot& slot : s->GrupoInterprete)
            slot.link = RecordLink::none();
        s->IdCompositor = s->IdObra = s->IdSoporte = RecordLink::none();
        s->beyondSlots = {};
    }
}

void Module1::BloquearSolapas(bool Bloqueo) {
    // While the tabs are held, locking and unlocking are both ignored: a caller clears
    // SolapasRetenidas before it changes the lock.
    if (SolapasRetenidas) return;
    FormSolapas& strip = ctx_.formSolapas();
    if (!strip.isLoaded()) return;
    for (TabStrip* s : strip.lockableStrips())
        s->setStripEnabled(!Bloqueo);
}

bool Module1::tabsLocked() const {
    FormSolapas& strip = ctx_.formSolapas();
    // BloquearSolapas gives the lockable strips one common state, so the first answers for them.
    return strip.isLoaded() && !strip.lockableStrips().front()->Enabled();
}

bool Module1::holdsUnsavedWork() const {
    if (tabsLocked()) return true;
    for (const KindDef& k : Kinds::all())
        if (!k.isRelation() && ctx_.dataForm(k.group).state(k.dataIndex).holdsPendingInput()) return true;
    // Only the Add links are examined; an edit in progress is caught by the tab lock above.
    const LinkSet& s = EnlacesAnadir;
    return s.IdCompositor.linked() || s.IdObra.linked() || s.IdSoporte.linked() ||
           linkListLength(s.GrupoDirector) > 0 || linkListLength(s.GrupoOrquesta) > 0 ||
           linkListLength(s.GrupoInterprete) > 0;
}

void Module1::CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail,
                          const std::function<void()>& whileReading) {
    ::CargaImagen(Imagen, FileName, AltoMax, AnchoMax, detail, whileReading);
}
