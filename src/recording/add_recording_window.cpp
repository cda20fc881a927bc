#include "add_recording_window.h"

#include "recording_design.h"
#include "recording_rows.h"

#include "core/app_context.h"
#include "core/failure_report.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/errors.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/pictures_last.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/kind_pictures.h"
#include "windows/common/widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace {

using Fields::Grey;
using Fields::LightGrey;
using Fields::Navy;

} // namespace

FormReg1AnaGrabacion::FormReg1AnaGrabacion(AppContext& c)
    : LinkedRecordingWindow(c, recordingWindowNumber(Family::Add)) {}

FormReg1AnaGrabacion::~FormReg1AnaGrabacion() {
    destroyControls();
}

// ---- The design ----

void FormReg1AnaGrabacion::build(QWidget* root) {
    dialogoImagen_.clear();
    linksShown_ = true;
    RecordingDesign::buildDecoration(root);
    buildPanels(root);

    TxtNotas = RecordingDesign::buildNotes(root);
    connect(TxtNotas, &NotesBox::changed, this, [this] { TxtNotas_Change(); });

    buildFrame(root);
    // The panels as the design joins them, the notes, then Save and Undo.
    std::vector<QWidget*> chain = panelTabStops();
    for (QWidget* w : {static_cast<QWidget*>(TxtNotas), static_cast<QWidget*>(BtnGuardar),
                       static_cast<QWidget*>(BtnDeshacer)})
        chain.push_back(w);
    setTabChain(chain);
}

void FormReg1AnaGrabacion::buildFrame(QWidget* root) {
    auto* frame = new QFrame(root);
    frame->setObjectName(QStringLiteral("Frame1"));
    Fields::setBackColor(frame, Grey);
    placeTw(frame, 360, 3960, 2790, 3270);
    navyLine(frame, 1305, 435, 1305, 1905)->setObjectName(QStringLiteral("Line22"));

    const QString fields = QString::number(Kinds::byData(1, Kinds::Grabacion).fieldsPerRecord);
    makeLabel(frame, QStringLiteral("Label2"), QStringLiteral("RECORDS"), {705, 0, 1215, 195},
              Qt::AlignHCenter, 6.75, Navy, LightGrey);
    makeLabel(frame, QStringLiteral("Label3"), QStringLiteral("Add"), {705, 285, 1215, 300}, Qt::AlignHCenter,
              9.75, 0, LightGrey);
    makeLabel(frame, QStringLiteral("Label4"), QStringLiteral("New"), {0, 840, 1215, 270}, Qt::AlignHCenter,
              8.25, 0, LightGrey);
    LabNumRegNuevos = makeCounter(frame, QStringLiteral("LabNumRegNuevos"), QStringLiteral("0"), 1500, 705,
                                  QStringLiteral("No. of New Records"));
    makeLabel(frame, QStringLiteral("Label6"), QStringLiteral("R"), {2100, 705, 105, 240}, Qt::AlignLeft,
              8.25);
    makeCounter(frame, QStringLiteral("Label5"), fields, 1500, 990,
                QStringLiteral("No. of Fields per New Record"));
    makeLabel(frame, QStringLiteral("Label7"), QStringLiteral("F"), {2100, 990, 105, 240}, Qt::AlignLeft,
              8.25);

    BtnGuardar = makeButton(frame, QStringLiteral("BtnGuardar"), QStringLiteral("Save"),
                            {705, 1740, 1215, 330}, 8.25, QStringLiteral("Save the Record"));
    BtnDeshacer = makeButton(frame, QStringLiteral("BtnDeshacer"), QStringLiteral("Undo"),
                             {705, 2145, 1215, 330}, 8.25, QStringLiteral("Remove the Last Record"));
    BtnDeshacer->setEnabled(false);
    connect(BtnGuardar, &QPushButton::clicked, this, [this] { BtnGuardar_Click(); });
    connect(BtnDeshacer, &QPushButton::clicked, this, [this] { BtnDeshacer_Click(); });

    LabNumRegTotal = makeCounter(frame, QStringLiteral("LabNumRegTotal"), QStringLiteral("0"), 2070, 2745,
                                 QStringLiteral("Total No. of Records"));
    makeLabel(frame, QStringLiteral("Label10"), QStringLiteral("R"), {2670, 2745, 105, 240}, Qt::AlignLeft,
              8.25);
    makeLabel(frame, QStringLiteral("Label8"), QStringLiteral("Total"), {705, 2880, 1215, 270},
              Qt::AlignHCenter, 8.25, 0, LightGrey);
    makeCounter(frame, QStringLiteral("Label9"), fields, 2070, 3030,
                QStringLiteral("No. of Fields per Record"));
    makeLabel(frame, QStringLiteral("Label11"), QStringLiteral("F"), {2670, 3030, 105, 240}, Qt::AlignLeft,
              8.25);
}

void FormReg1AnaGrabacion::unloadSteps() {
    BtnGuardar = BtnDeshacer = nullptr;
    LabNumRegNuevos = LabNumRegTotal = nullptr;
    TxtNotas = nullptr;
}

// ---- Load ----

void FormReg1AnaGrabacion::showCounters() {
    const KindState& s = ctx.formBasesDatos.state(Kinds::Grabacion);
    LabNumRegTotal->setText(QString::number(s.Cont));
    LabNumRegNuevos->setText(QString::number(s.ContNew));
}

// A link whose record cannot be read leaves its panel as it was, and keeps the link: the failure is told
// once (the entry check and the links' reads are one load), and Save reads the links again before it saves
// them. The panels' pictures are read last, once the window shows the rest of what the load shows.
void FormReg1AnaGrabacion::CargaReg1AnaGrabacion() {
    PicturesLast::step([this] { loadLinks(); });
}

void FormReg1AnaGrabacion::loadLinks() {
    if (!isLoaded()) return;
    const FailureReport load;
    if (!beginLoad()) return;
    showCounters();
    linksShown_ = ctx.module1.readOrReport(
        [this] {
            // The Composer, Work and Format data controls on the pending links, which the imports then read.
            const bool composer = composer_.pointAtLink();
            const bool work = work_.pointAtLink();
            const bool format = format_.pointAtLink();
            if (!format) format_.colourIdentifier();
            if (composer) LabCompositor_Click();
            for (GroupPanel* group : groupPanels())
                if (group->linked()) group->LabClick();
            if (format) LabSoporte_Click();
            if (work) LabObra_Click();
        },
        [this] { TxtNotas->setStoredText(ctx.formBasesDatos.state(Kinds::Grabacion).MemoAnaGraNotas); });
}

void FormReg1AnaGrabacion::TxtNotas_Change() {
    ctx.formBasesDatos.state(Kinds::Grabacion).MemoAnaGraNotas = TxtNotas->storedText();
}

// ---- Save ----

void FormReg1AnaGrabacion::BtnGuardar_Click() {
    // Nothing is saved that the window could not show: the links are read again, a failure reported again.
    if (!linksShown_) {
        CargaReg1AnaGrabacion();
        if (!linksShown_) return;
    }
    if (!ctx.module1.EnlacesAnadir.IdSoporte.linked()) {
        ctx.platform.MsgBox(ctx.formBasesDatos.MensaIntroducirIDentificador, MsgStyle::Exclamation);
        return;
    }
    showOutcome(Step::Save, appendRecording());
}

// The Recording row and all its relation rows, or nothing.
WriteOutcome FormReg1AnaGrabacion::appendRecording() {
    LinkSet& links = ctx.module1.EnlacesAnadir;
    return writeAllOrNothing(ctx, [&] {
        const WriteOutcome row = writeRecordingRow(ctx, Campos, links, TxtNotas->storedText());
        return row.failed ? row : writeRelationRows(ctx, Campos, readBackId(ctx.formBasesDatos), links);
    });
}

// ---- Undo ----

void FormReg1AnaGrabacion::BtnDeshacer_Click() {
    showOutcome(Step::Undo, removeLastRecording());
}

// The Recording saved last and its relation rows, or nothing.
WriteOutcome FormReg1AnaGrabacion::removeLastRecording() {
    FormBasesDatos& f = ctx.formBasesDatos;
    DataControl& d = f.Data(Kinds::Grabacion);
    std::int64_t k = 0;
    try {
        d.setRecordSource(QStringLiteral("SELECT * FROM Grabacion"));
        d.Refresh();
        d.MoveLast();
        k = linkIdValue(f.boundText(QStringLiteral("BDReg1GraId")));
    } catch (const DbError& e) {
        return WriteOutcome::failure(e.number());
    }
    return writeAllOrNothing(ctx, [&] {
        const WriteOutcome relations = deleteRelationRows(ctx, k);
        return relations.failed ? relations : ctx.module1.EliminarRegistro1(Kinds::Grabacion);
    });
}

// ---- What Save and Undo did ----

// A Save or an Undo that failed stored nothing: the data controls read their tables again and the failure
// is told. A failed Save keeps the links and the notes for another try; a failed Undo changes no counter.
void FormReg1AnaGrabacion::showOutcome(Step step, const WriteOutcome& outcome) {
    FormBasesDatos& f = ctx.formBasesDatos;
    KindState& s = f.state(Kinds::Grabacion);
    if (step == Step::Save) {
        if (outcome.failed) {
            rereadAfterRollback();
            // The Recording selection follows the set in force.
            if (f.Data(Kinds::Grabacion).RecordSource() == QLatin1String("SELECT * FROM Grabacion "))
                resetRecordingSelection(f);
            ctx.module1.reportDatabaseError(outcome);
            return;
        }
        s.ContNew += 1;
        s.Cont += 1;
        showCounters();
        resetRecordingSelection(f);
        ctx.platform.MsgBox(f.MensaGrabadoBien, MsgStyle::Information);
        BtnDeshacer->setEnabled(true);
        Limpiar();
        return;
    }
    const bool removed = !outcome.failed && !outcome.noRecord;
    if (!removed) rereadAfterRollback();
    Limpiar();
    if (!removed) {
        if (outcome.failed) ctx.module1.reportDatabaseError(outcome, Sentences::Typed::No);
        CargaReg1AnaGrabacion();
        return;
    }
    BtnDeshacer->setEnabled(false);
    s.ContNew -= 1;
    s.Cont -= 1;
    showCounters();
    s.ContSel = s.Cont;
}

// ---- Empty ----

void FormReg1AnaGrabacion::Limpiar() {
    BtnEliImaCompositor_Click();
    BtnEliImaObra_Click();
    BtnEliImaOrquesta_Click();
    BtnEliImaDirector_Click();
    BtnEliImaInterprete_Click();
    BtnEliImaSoporte_Click();
    TxtNotas->setStoredText(QString());
    ctx.formBasesDatos.state(Kinds::Grabacion).MemoAnaGraNotas.clear();
    if (performers_.LabInterpreteNumeroInterprete)
        performers_.LabInterpreteNumeroInterprete->setText(QString());
}
