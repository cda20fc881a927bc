#include "show_recording_window.h"

#include "recording_design.h"
#include "recording_rows.h"
#include "recording_selection.h"

#include "core/app_context.h"
#include "core/failure_report.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/errors.h"
#include "data/value_text.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/pictures_last.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <algorithm>
#include <cmath>
#include <limits>

FormReg1MosGrabacion::FormReg1MosGrabacion(AppContext& c)
    : LinkedRecordingWindow(c, recordingWindowNumber(Family::ShowEdit)) {}

FormReg1MosGrabacion::~FormReg1MosGrabacion() {
    destroyControls();
}

bool FormReg1MosGrabacion::acceptEnabled() const {
    return BtnGuardar && ownEnabled(BtnGuardar);
}

// ---- The design ----

void FormReg1MosGrabacion::build(QWidget* root) {
    dialogoImagen_.clear();
    bloqueado_ = false;
    // The panels are new and empty; back from a trip, the Recording read before it can still be put back.
    shownPosition_ = 0;
    shownId_.reset();
    if (!ctx.module1.EditandoEnlaces) lastRead_.reset();
    RecordingDesign::buildDecoration(root);
    // Never clicked here: it takes the focus the notes box gives away while browsing, under the notes box,
    // where no key reaches it.
    BtnRegresar = makeButton(root, QStringLiteral("BtnRegresar"), QStringLiteral("Back"),
                             {4440, 5880, 1215, 330}, 8.25);
    BtnRegresar->setFocusPolicy(Qt::NoFocus);
    buildPanels(root);

    TxtNotas = RecordingDesign::buildNotes(root);
    TxtNotas->setReadOnly(true);
    TxtNotas->installEventFilter(this);
    connect(TxtNotas, &NotesBox::changed, this, [this] { TxtNotas_Change(); });

    static_cast<BrowseFrame&>(*this) =
        buildBrowseFrame(root, true, QString::number(Kinds::byData(1, Kinds::Grabacion).fieldsPerRecord));
    connectBrowseFrame(*this, this);
    setTabOrder();
}

// As in the kinds' Show - Edit windows: the scroll bar, Modify and Remove, then what the window shows (the
// panels as the design joins them, and the notes, which the keys pass while browsing), Accept, Cancel and
// Reduce - Extend.
void FormReg1MosGrabacion::setTabOrder() {
    std::vector<QWidget*> chain{HScroll, BtnModificar, BtnEliminar};
    for (QWidget* w : panelTabStops())
        chain.push_back(w);
    for (QWidget* w : {static_cast<QWidget*>(TxtNotas), static_cast<QWidget*>(BtnGuardar),
                       static_cast<QWidget*>(BtnDeshacer), static_cast<QWidget*>(BtnReducirAmpliar)})
        chain.push_back(w);
    setTabChain(chain);
}

void FormReg1MosGrabacion::unloadSteps() {
    static_cast<BrowseFrame&>(*this) = BrowseFrame();
    BtnRegresar = nullptr;
    TxtNotas = nullptr;
}

// The check's phase of Form_Load: the reduced layout and the counters, before the check.
void FormReg1MosGrabacion::beforeCheck() {
    const KindState& s = ctx.formBasesDatos.state(Kinds::Grabacion);
    // The label still reads "Reduce": the click applies the reduced layout and keeps the flag.
    if (s.MemoRedAmp) BtnReducirAmpliar_Click();
    LabNumRegEliminados->setText(QString::number(s.ContEli));
    LabNumRegSeleccion->setText(QString::number(s.ContSel));
    LabNumFiltros->setText(QString::number(s.ContFil));
}

// Browsing, the notes box gives the focus away to BtnRegresar.
bool FormReg1MosGrabacion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == TxtNotas && bloqueado_ && passFocusOn(event, BtnRegresar)) return true;
    return RecordingWindow::eventFilter(watched, event);
}

// ---- Load ----

// The panels' pictures are read last, once the window shows the rest of the state the load leaves it in.
void FormReg1MosGrabacion::CargaReg1MosGrabacion() {
    PicturesLast::step([this] { loadRecording(); });
}

void FormReg1MosGrabacion::loadRecording() {
    if (!isLoaded()) return;
    // The entry check and the Recording's reads are one load: a failure is told once.
    const FailureReport load;
    if (ComprobacionPendiente) {
        bloqueado_ = true;
        if (!beginLoad()) return;
        bloqueado_ = false;
    }
    DataControl& d = ctx.formBasesDatos.Data(Kinds::Grabacion);
    if (d.RecordCount() == 0) {
        emptyPanels();
        shownPosition_ = 0;
        lastRead_.reset();
        bloqueado_ = false;
        TxtOrden->setTextFromCode(QString());
        bloqueado_ = true;
        return;
    }
    bloqueado_ = false;
    // A failure is told once the window shows what it keeps.
    ctx.module1.readOrReport(
        [this] {
            if (ctx.module1.EditandoEnlaces)
                showEditedRecording();
            else
                showRecordingAtPosition();
        },
        [this] {
            showCount();
            // The order box names the Recording shown, and none when the panels show none.
            TxtOrden->setTextFromCode(
                shownPosition_ > 0 ? QString::number(ctx.formBasesDatos.state(Kinds::Grabacion).Posicion)
                                   : QString());
            bloqueado_ = false;
            if (!ctx.module1.EditandoEnlaces) {
                bloqueado_ = true;
                ValoresInicio();
            }
        });
}

void FormReg1MosGrabacion::emptyPanels() {
    dialogoImagen_.clear();
    composer_.emptyTexts();
    work_.emptyTexts();
    format_.emptyTexts();
    orchestras_.emptyGrid();
    conductors_.emptyGrid();
    performers_.emptyGrid();
}

// The Recording at Posicion, read and shown. When it cannot be read, the window shows the Recording it last
// read, or none, and the failure is thrown on (DbError).
void FormReg1MosGrabacion::showRecordingAtPosition() {
    // The panels and the link set show the Recording last read, as it was read.
    const bool panelsShowLastRead = shownPosition_ > 0;
    shownPosition_ = 0;
    RecordingRow row;
    try {
        row = readRecordingRow();
    } catch (const DbError&) {
        putBackLastRead(panelsShowLastRead);
        throw;
    }
    try {
        showRecording(row);
    } catch (const DbError&) {
        // The kinds' and relation tables' data controls back on their whole tables, as a whole read leaves
        // them; the failure told is the read's, which comes first.
        try {
            RecordingSelection::restoreLinkedKinds(ctx.formBasesDatos);
        } catch (const DbError&) {
        }
        putBackLastRead(false);
        throw;
    }
}

// Puts Data(6) at the position Posicion asks for and reads the Recording's row whole: nothing the window
// shows changes but the scroll bar. Throws DbError.
FormReg1MosGrabacion::RecordingRow FormReg1MosGrabacion::readRecordingRow() {
    FormBasesDatos& f = ctx.formBasesDatos;
    DataControl& d = f.Data(Kinds::Grabacion);
    d.MoveLast();
    const std::int64_t count = d.RecordCount();
    HScroll->setMaximum(static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max())));
    // Every order number of the selection can be typed.
    TxtOrden->setMaxLengthLimit(std::max<int>(5, static_cast<int>(QString::number(count).size())));
    std::int64_t& p = f.state(Kinds::Grabacion).Posicion;
    if (p > HScroll->maximum() || p < 0)
        HScroll->setValue(HScroll->maximum());
    else
        HScroll->setValue(static_cast<int>(p));
    // A kept position outside the selection becomes the one shown.
    p = HScroll->value();
    d.setAbsolutePosition(HScroll->value() - 1);
    RecordingRow row;
    row.id = linkIdValue(f.boundText(QStringLiteral("BDReg1GraId")));
    row.notes = f.boundText(QStringLiteral("BDReg1GraNot"));
    return row;
}

// The Recording read, shown in the panels and the notes: the panels take its links into EnlacesMostrar.
// Throws DbError, the panels then half filled.
void FormReg1MosGrabacion::showRecording(const RecordingRow& row) {
    FormBasesDatos& f = ctx.formBasesDatos;
    LinkSet& links = ctx.module1.EnlacesMostrar;
    emptyPanels();
    markLinksUnread();
    readSingleLink(composer_);
    links.beyondSlots = {};
    for (size_t i = 0; i < relationTables().size(); ++i)
        fillFromRelationRows(*groupPanels()[i], relationTables()[i], row.id);
    readSingleLink(format_);
    readSingleLink(work_);
    TxtNotas->setStoredText(row.notes);
    f.state(Kinds::Grabacion).MemoMosGraNotas = TxtNotas->storedText();
    for (const RelationTable& r : relationTables())
        pointAtWholeTable(f, r.dataIndex);
    shownPosition_ = f.state(Kinds::Grabacion).Posicion;
    shownId_ = row.id;
    ReadRecording& read = lastRead_.emplace();
    read.position = shownPosition_;
    read.id = row.id;
    read.notes = TxtNotas->storedText();
    read.links = links;
    read.composer = composer_.shown();
    read.work = work_.shown();
    read.format = format_.shown();
    for (size_t i = 0; i < read.groups.size(); ++i)
        read.groups[i] = groupPanels()[i]->shown();
}

// Not yet read: the panels take the links from the Recording and its relation rows.
void FormReg1MosGrabacion::markLinksUnread() {
    LinkSet& links = ctx.module1.EnlacesMostrar;
    for (size_t i = 0; i < links.GrupoDirector.size(); ++i)
        links.GrupoOrquesta[i].link = links.GrupoDirector[i].link = links.GrupoInterprete[i].link =
            RecordLink::asStored();
    links.IdCompositor = links.IdObra = links.IdSoporte = RecordLink::asStored();
}

// After the Recording at Posicion could not be read: the scroll bar, the selection's position and Posicion
// back on the Recording last read, and the panels showing it (put back from what its read showed, unless
// they still show it); none when the window read none, or the selection no longer reaches it.
void FormReg1MosGrabacion::putBackLastRead(bool panelsShowIt) {
    FormBasesDatos& f = ctx.formBasesDatos;
    if (!lastRead_ ||
        !backOnShownRecord(*this, f.state(Kinds::Grabacion), f.Data(Kinds::Grabacion), lastRead_->position)) {
        showNone();
        return;
    }
    if (!panelsShowIt) showLastRead();
    shownPosition_ = lastRead_->position;
    shownId_ = lastRead_->id;
}

// The panels, the link set and the notes as the last read left them, in the order the load fills them.
void FormReg1MosGrabacion::showLastRead() {
    const ReadRecording& r = *lastRead_;
    ctx.module1.EnlacesMostrar = r.links;
    dialogoImagen_.clear();
    composer_.showAgain(r.composer);
    for (size_t i = 0; i < r.groups.size(); ++i)
        groupPanels()[i]->showAgain(r.groups[i]);
    format_.showAgain(r.format);
    work_.showAgain(r.work);
    TxtNotas->setStoredText(r.notes);
    ctx.formBasesDatos.state(Kinds::Grabacion).MemoMosGraNotas = TxtNotas->storedText();
}

// No Recording shown: empty panels with their placeholders, no notes, the links not read. Modify and
// Remove read the Recording again before they act.
void FormReg1MosGrabacion::showNone() {
    shownPosition_ = 0;
    shownId_.reset();
    lastRead_.reset();
    blankPanels();
    markLinksUnread();
    format_.colourIdentifier();
    TxtNotas->setStoredText(QString());
}

// Back from a kind's Show - Edit window while the links are edited. When a panel cannot be read, the links
// and notes being edited stay for another try while the panels show none of them, and the failure is thrown
// on (DbError): Accept reads them again before it writes.
void FormReg1MosGrabacion::showEditedRecording() {
    emptyPanels();
    try {
        showEditedLinks();
        shownPosition_ = ctx.formBasesDatos.state(Kinds::Grabacion).Posicion;
    } catch (const DbError&) {
        shownPosition_ = 0;
        blankPanels();
        throw;
    }
}

void FormReg1MosGrabacion::blankPanels() {
    emptyPanels();
    for (LinkPanel* panel : panels())
        panel->picture.showPlaceholder();
}

// The Composer, Work or Format of the Recording read: the record its id field names, or no link when the
// field holds 0 or less or no value. A link
// whose record is gone leaves its marker; its panel shows no other Recording's picture.
void FormReg1MosGrabacion::readSingleLink(SingleLinkPanel& panel) {
    if (storedSingleLink(ctx.formBasesDatos.boundText(panel.def().recordingBox)).linked()) {
        panel.LabClick();
        if (!panel.linkId().linked()) panel.picture.showPlaceholder();
        return;
    }
    panel.linkId() = RecordLink::none();
    panel.picture.showPlaceholder();
    if (panel.def().identifier) panel.colourIdentifier();
}

void FormReg1MosGrabacion::fillFromRelationRows(GroupPanel& panel, const RelationTable& r, std::int64_t g) {
    DataControl& rel = ctx.formBasesDatos.Data(r.dataIndex);
    rel.setRecordSource(r.rowsOfRecording(g));
    rel.Refresh();
    if (rel.RecordCount() > 0) {
        rel.MoveLast();
        r.list(ctx.module1.EnlacesMostrar)[0].link = RecordLink::asStored();
        panel.LabClick();
        if (panel.grid->rowCount() == 0) panel.picture.showPlaceholder();
    } else {
        r.list(ctx.module1.EnlacesMostrar)[0].link = RecordLink::none();
        panel.picture.showPlaceholder();
    }
}

// The links and notes as they were left. A group that does not fit its list, left as it was read, shows
// all its stored members again. Throws DbError.
void FormReg1MosGrabacion::showEditedLinks() {
    enterModify();
    FormBasesDatos& f = ctx.formBasesDatos;
    const auto g = linkIdValue(f.boundText(QStringLiteral("BDReg1GraId")));
    shownId_ = g;
    const std::array<GroupPanel*, 3> groups = groupPanels();
    for (LinkPanel* panel : panels()) {
        const auto group = std::find(groups.begin(), groups.end(), panel);
        if (group != groups.end() && (*group)->keepsStoredMembers()) {
            const RelationTable& r = relationTables()[static_cast<size_t>(group - groups.begin())];
            fillFromRelationRows(**group, r, g);
            pointAtWholeTable(f, r.dataIndex);
        } else if (panel->linked()) {
            panel->LabClick();
        } else {
            panel->picture.showPlaceholder();
        }
    }
    if (!format_.linked()) format_.colourIdentifier();
    TxtNotas->setStoredText(ctx.formBasesDatos.state(Kinds::Grabacion).MemoMosGraNotas);
}

void FormReg1MosGrabacion::showCount() {
    QLabel* count = performers_.LabInterpreteNumeroInterprete;
    const int rows = performers_.grid->rowCount();
    count->setText(rows > 0 ? QString::number(rows) : QString());
}

void FormReg1MosGrabacion::ValoresInicio() {
    BtnDeshacer->setEnabled(false);
    BtnGuardar->setEnabled(false);
    BtnModificar->setEnabled(true);
    BtnEliminar->setEnabled(true);
}

void FormReg1MosGrabacion::Bloquear(bool Valor) {
    const ModeFocus focus(*this, Valor);
    bloqueado_ = Valor;
    TxtNotas->setReadOnly(Valor);
    for (LinkPanel* panel : panels())
        panel->picture.Imagen->setIgnoreClicks(Valor);
    HScroll->setEnabled(Valor);
    TxtOrden->setEnabled(Valor);
    BtnDeshacer->setEnabled(!Valor);
    BtnGuardar->setEnabled(!Valor);
}

// ---- Browsing ----

void FormReg1MosGrabacion::HScroll_Change() {
    DataControl& d = ctx.formBasesDatos.Data(Kinds::Grabacion);
    if (!bloqueado_ || d.RecordCount() == 0) return;
    followScrollBar(
        *this,
        [this](int value) {
            TxtOrden->setTextFromCode(QString::number(value));
            // The load moves the selection there, and tells a failure.
            ctx.formBasesDatos.state(Kinds::Grabacion).Posicion = value;
            CargaReg1MosGrabacion();
        },
        [this] { return shownPosition_; });
}

void FormReg1MosGrabacion::TxtOrden_Change() {
    if (!bloqueado_) return;
    const QString text = TxtOrden->text();
    const double n = val(text);
    const auto count = static_cast<double>(ctx.formBasesDatos.Data(Kinds::Grabacion).RecordCount());
    if (n >= 1 && n <= count && ValueText::isNumeric(text))
        HScroll->setValue(static_cast<int>(std::nearbyint(n))); // halves to the even neighbour
    else
        TxtOrden->setTextFromCode(QString());
}

void FormReg1MosGrabacion::BtnReducirAmpliar_Click() {
    ctx.formBasesDatos.state(Kinds::Grabacion).MemoRedAmp = toggleBrowseFrame(*this, ctx.formBasesDatos);
}

void FormReg1MosGrabacion::TxtNotas_Change() {
    if (!bloqueado_) ctx.formBasesDatos.state(Kinds::Grabacion).MemoMosGraNotas = TxtNotas->storedText();
}

// ---- Modify, Remove, Accept, Cancel ----

// Whether the panels show the Recording at the selection's position; when its read failed, it is read
// again (and a failure reported again): nothing is modified or removed that the window did not read.
bool FormReg1MosGrabacion::recordShown() {
    if (shownPosition_ > 0) return true;
    CargaReg1MosGrabacion();
    return shownPosition_ > 0;
}

// A Recording read again here shows its pictures once the window is in the modify state.
void FormReg1MosGrabacion::BtnModificar_Click() {
    PicturesLast::step([this] { modifyClicked(); });
}

void FormReg1MosGrabacion::modifyClicked() {
    if (ctx.formBasesDatos.Data(Kinds::Grabacion).RecordCount() == 0 || !recordShown()) return;
    enterModify();
}

void FormReg1MosGrabacion::enterModify() {
    bloqueado_ = false;
    ctx.module1.BloquearSolapas(true);
    BtnEliminar->setEnabled(false);
    Bloquear(false);
    for (LinkPanel* panel : panels())
        if (panel->linked()) panel->remove->show();
}

// A Recording read again here shows its pictures once the window is in the remove state.
void FormReg1MosGrabacion::BtnEliminar_Click() {
    PicturesLast::step([this] { removeClicked(); });
}

void FormReg1MosGrabacion::removeClicked() {
    if (ctx.formBasesDatos.Data(Kinds::Grabacion).RecordCount() == 0 || !recordShown()) return;
    ctx.module1.BloquearSolapas(true);
    showRemoveState(*this);
}

// The Recording shown after Accept shows its pictures once the counters, the buttons, the tabs and the focus
// stand as the window browses it.
void FormReg1MosGrabacion::BtnGuardar_Click() {
    PicturesLast::step([this] { accept(); });
}

void FormReg1MosGrabacion::accept() {
    if (!ownEnabled(BtnModificar) && !ownEnabled(BtnEliminar)) {
        closingSteps();
        return;
    }
    // Only a Recording the window read is written, and Data(6) stands on it while it is.
    if (!recordShown() || !ownEnabled(BtnGuardar) ||
        !ctx.module1.readOrReport([this] { standOnShownRecording(); }))
        return;
    // Data(6) stands on the Recording shown: the window read its id.
    const std::int64_t g = *shownId_;
    if (ownEnabled(BtnModificar)) {
        KeptGroups keptAsStored{};
        if (!modifyReady(keptAsStored)) return;
        showOutcome(Step::Modify, writeModified(g, keptAsStored), g);
    } else {
        showOutcome(Step::Remove, removeShown(g), g);
    }
}

void FormReg1MosGrabacion::BtnDeshacer_Click() {
    hideRemoveButtons();
    bloqueado_ = true;
    ctx.module1.SolapasRetenidas = false;
    ctx.module1.BloquearSolapas(false);
    Bloquear(true);
    resetEnlacesMostrar();
    ctx.module1.EditandoEnlaces = false;
    CargaReg1MosGrabacion();
}

void FormReg1MosGrabacion::hideRemoveButtons() {
    for (LinkPanel* panel : panels())
        panel->remove->hide();
}

void FormReg1MosGrabacion::closingSteps() {
    hideRemoveButtons();
    ctx.module1.SolapasRetenidas = false;
    bloqueado_ = true;
    ctx.module1.BloquearSolapas(false);
    Bloquear(true);
}

// Every list slot and id "none"; the display texts stay. The next load marks the set as not read; until it
// has read it, the panels show no Recording whose links the set holds.
void FormReg1MosGrabacion::resetEnlacesMostrar() {
    shownPosition_ = 0;
    LinkSet& links = ctx.module1.EnlacesMostrar;
    for (const RelationTable& r : relationTables())
        for (LinkSlot& slot : r.list(links))
            slot.link = RecordLink::none();
    links.IdCompositor = links.IdObra = links.IdSoporte = RecordLink::none();
    links.beyondSlots = {};
}

// Data(6) on the Recording shown (a write that was taken back read the selection again): at Posicion, or
// found in the selection. Throws DbError; 3021 when the selection no longer holds it.
void FormReg1MosGrabacion::standOnShownRecording() {
    FormBasesDatos& f = ctx.formBasesDatos;
    DataControl& d = f.Data(Kinds::Grabacion);
    auto shown = [&] {
        return d.hasCurrent() && linkIdValue(f.boundText(QStringLiteral("BDReg1GraId"))) == shownId_;
    };
    if (shown()) return;
    const std::int64_t p = f.state(Kinds::Grabacion).Posicion;
    if (p >= 1 && p <= d.RecordCount()) d.setAbsolutePosition(p - 1);
    if (shown()) return;
    for (std::int64_t i = 0; i < d.RecordCount(); ++i) {
        d.setAbsolutePosition(i);
        if (shown()) return;
    }
    throw DbError(ErrNo::NoCurrentRecord, QStringLiteral("The Recording shown is not in the selection."));
}

void FormReg1MosGrabacion::backOnShownRecording() {
    try {
        standOnShownRecording();
    } catch (const DbError&) {
        // Left where the refresh put it; the user has been told of the failure, and Accept looks again.
    }
}

// The input checks of the modify state's Accept: a Format is linked, and no group that does not fit its
// list was changed (it stays as stored while unchanged: keptAsStored; a changed one would lose members).
// Returns false when the window stays in the modify state.
bool FormReg1MosGrabacion::modifyReady(KeptGroups& keptAsStored) {
    FormBasesDatos& f = ctx.formBasesDatos;
    if (!ctx.module1.EnlacesMostrar.IdSoporte.linked()) {
        ctx.platform.MsgBox(f.MensaIntroducirIDentificador, MsgStyle::Exclamation);
        return false;
    }
    for (size_t i = 0; i < keptAsStored.size(); ++i) {
        const GroupPanel& group = *groupPanels()[i];
        if (group.changedBeyondSlots()) {
            ctx.platform.MsgBox(group.beyondSlotsMessage(), MsgStyle::Exclamation);
            return false;
        }
        keptAsStored[i] = group.keepsStoredMembers();
    }
    return true;
}

// The Grabacion row g rewritten and its relation rows written again from EnlacesMostrar, all or nothing.
WriteOutcome FormReg1MosGrabacion::writeModified(std::int64_t g, const KeptGroups& keptAsStored) {
    LinkSet& links = ctx.module1.EnlacesMostrar;
    return writeAllOrNothing(ctx, [&] {
        const WriteOutcome removed = deleteRelationRows(ctx, g, keptAsStored);
        if (removed.failed) return removed;
        recordingCampos(Campos, links, TxtNotas->storedText());
        const WriteOutcome row = ctx.module1.GuardarRegistro1(Kinds::Grabacion, 4, 0, Campos);
        return row.failed ? row : writeRelationRows(ctx, Campos, g, links, keptAsStored);
    });
}

// The relation rows and the Grabacion row g deleted, all or nothing.
WriteOutcome FormReg1MosGrabacion::removeShown(std::int64_t g) {
    return writeAllOrNothing(ctx, [&] {
        const WriteOutcome relations = deleteRelationRows(ctx, g);
        return relations.failed ? relations : ctx.module1.EliminarRegistro1(Kinds::Grabacion);
    });
}

// What Accept did to the Recording g. Nothing is stored by a write that failed: the data controls read
// their tables again and the failure is told. A refused modification keeps the window in the modify state
// on the Recording, with what the user changed; a removal that removed nothing puts the window back to
// browsing the stored Recording.
void FormReg1MosGrabacion::showOutcome(Step step, const WriteOutcome& outcome, std::int64_t g) {
    Module1& m = ctx.module1;
    FormBasesDatos& f = ctx.formBasesDatos;
    DataControl& d = f.Data(Kinds::Grabacion);
    KindState& s = f.state(Kinds::Grabacion);
    if (step == Step::Modify) {
        if (outcome.failed) {
            rereadAfterRollback();
            backOnShownRecording();
            m.reportDatabaseError(outcome);
            return;
        }
        // The Recording read before is stored no more as it was read.
        lastRead_.reset();
        resetEnlacesMostrar();
        m.EditandoEnlaces = false;
        // The rewritten Recording may have left a filtered selection: the counter follows the set in force.
        s.ContSel = d.RecordCount();
        LabNumRegSeleccion->setText(QString::number(s.ContSel));
        CargaReg1MosGrabacion();
        closingSteps();
        return;
    }
    if (outcome.failed || outcome.noRecord) {
        rereadAfterRollback();
        if (outcome.failed) m.reportDatabaseError(outcome, Sentences::Typed::No);
        CargaReg1MosGrabacion();
        // Filled while Accept was still enabled, the panels showed their Remove buttons: browsing hides them.
        hideRemoveButtons();
        m.BloquearSolapas(false);
        Bloquear(true);
        return;
    }
    // One Recording less in the table, whatever the selection held.
    countRemoval(s, d);
    lastRead_.reset();
    resetEnlacesMostrar();
    m.EditandoEnlaces = false;
    CargaReg1MosGrabacion();
    showRemovalCounted(*this, s);
    closingSteps();
}
