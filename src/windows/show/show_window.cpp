#include "show_window.h"

#include "browse_frame.h"
#include "core/app_context.h"
#include "core/failure_report.h"
#include "core/navigator.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/value_text.h"
#include "group_box.h"
#include "orchestra_show_steps.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/pictures_last.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "windows/common/backdrop.h"
#include "windows/common/fields.h"
#include "windows/common/kind_pictures.h"
#include "windows/common/picture_area.h"
#include "windows/common/record_rules.h"
#include "windows/common/widgets.h"
#include "work_show_steps.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <cmath>
#include <limits>

namespace {

using Fields::LightGrey;
using Fields::LightYellow;
using Fields::Navy;
const QString Numerical = QStringLiteral("Numerical");

} // namespace

ShowWindow::ShowWindow(AppContext& c, const ShowKind& kind)
    : AppWindow(c, kind.number, WindowRegistry::formName(kind.number)), kind_(kind) {
    steps_ = makeKindSteps<ShowSteps, WorkShowSteps, OrchestraShowSteps>(kind.steps, *this);
    if (kind.groupBox) groupBox_ = std::make_unique<GroupBox>(c, *this, *kind.groupBox);
}

// The controls go while the window's members (the kind's steps among them) still live.
ShowWindow::~ShowWindow() {
    if (QWidget* r = root()) delete r;
}

OrchestraShowSteps* ShowWindow::orchestra() const {
    return dynamic_cast<OrchestraShowSteps*>(steps_.get());
}

DataForm& ShowWindow::form() const {
    return ctx.dataForm(kind_.group);
}
DataControl& ShowWindow::data() const {
    return form().Data(kind_.dataIndex);
}
KindState& ShowWindow::state() const {
    return form().state(kind_.dataIndex);
}
FormBasesDatos& ShowWindow::texts() const {
    return ctx.formBasesDatos;
}

QString ShowWindow::boxText(const QString& name) const {
    const TextBox* b = box(name);
    return b ? b->text() : QString();
}

// ---------------------------------------------------------------------------------------------
// The design

void ShowWindow::build(QWidget* root) {
    boxes_.assign(kind_.fields.size(), nullptr);
    // A whole palette from the face colour: the controls that set no colours of their own take theirs from
    // it.
    root->setPalette(QPalette(vbColor(0x8000000F)));
    // Shape1 is the counters frame's border.
    Backdrop::build(root, QStringLiteral("Shape2"));

    makeLabel(root, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), {5205, 7890, 1200, 180},
              Qt::AlignHCenter, 6.75, Navy);

    // The focus sink of browse mode lies under the notes box (or the group grid), built after it.
    const TwRect& back = kind_.backButton;
    if (kind_.recordsOne()) {
        BtnRegresar = makeButton(root, QStringLiteral("BtnRegresar"), QStringLiteral("Back"), back, 8.25,
                                 QStringLiteral("Back to \"Recording\""));
        // The way back closes this window: it does so once the handler has returned.
        connect(BtnRegresar, &QPushButton::clicked, this,
                [this] { ctx.navigator().run([this] { BtnRegresar_Click(); }); });
    } else {
        BtnRegresar = makeButton(root, QStringLiteral("BtnRegresar"), QStringLiteral("Command1"), back, 8.25);
    }

    buildFields(root);
    steps_->build(root);
    if (groupBox_) groupBox_->build(root);

    area_ = new PictureArea(root, ctx, placeholderPicture(Kinds::byData(kind_.group, kind_.dataIndex).table));
    Imagen = area_->Imagen;
    ImagenTonta = area_->ImagenTonta;
    LabNombre = area_->LabNombre;
    BtnImagenEliminar = area_->BtnImagenEliminar;
    // Disabled at design: a double-click does nothing until Modify.
    Imagen->setIgnoreClicks(true);
    connect(Imagen, &PictureBox::doubleClicked, this, [this] { Imagen_DblClick(); });
    connect(BtnImagenEliminar, &QPushButton::clicked, this, [this] { BtnImagenEliminar_Click(); });

    buildFrame(root);
    setTabOrder();
}

// Modify, Remove, the boxes in field order, Back, Accept, Cancel, the group box, the picture and its
// button; the scroll bar leads in the Composer, Conductor and Performer windows and closes the others;
// then the Work's movements grid, and Reduce - Extend last.
void ShowWindow::setTabOrder() {
    std::vector<QWidget*> chain;
    const bool scrollBarFirst = kind_.scrollBarFirst;
    if (scrollBarFirst) chain.push_back(HScroll);
    chain.push_back(BtnModificar);
    chain.push_back(BtnEliminar);
    for (size_t i = 0; i < kind_.fields.size(); ++i) {
        if (boxes_[i]) chain.push_back(boxes_[i]);
        if (kind_.fields[i].isNotes()) chain.push_back(TxtNotas);
        if (kind_.fields[i].isMovements())
            for (QWidget* w : steps_->movementsTabOrder())
                chain.push_back(w);
    }
    for (QWidget* w : {static_cast<QWidget*>(BtnRegresar), static_cast<QWidget*>(BtnGuardar),
                       static_cast<QWidget*>(BtnDeshacer)})
        chain.push_back(w);
    if (groupBox_)
        for (QWidget* w : {static_cast<QWidget*>(groupBox_->BtnAñadirGrupo),
                           static_cast<QWidget*>(groupBox_->BtnEliminarGrupo),
                           static_cast<QWidget*>(groupBox_->MSFlexGrid1)})
            chain.push_back(w);
    chain.push_back(Imagen);
    chain.push_back(BtnImagenEliminar);
    if (!scrollBarFirst) chain.push_back(HScroll);
    if (QWidget* grid = steps_->movementsGrid()) chain.push_back(grid);
    chain.push_back(BtnReducirAmpliar);
    setTabChain(chain);
}

void ShowWindow::buildFields(QWidget* root) {
    for (const ShowExtraLabel& e : kind_.extraLabels) {
        if (e.circled) {
            auto* circle = new QFrame(root);
            circle->setObjectName(e.name + QStringLiteral("Circulo"));
            placeTw(circle, e.circleLeft, e.circleTop, 315, 315);
            circle->setStyleSheet(
                QStringLiteral("border: 1px solid #000080; border-radius: %1px; background: none;")
                    .arg(twipsToPixels(315) / 2));
        }
        makeLabel(root, e.name, e.caption, e.rect, e.align, e.fontSize, Navy);
    }
    for (size_t i = 0; i < kind_.fields.size(); ++i) {
        const ShowField& f = kind_.fields[i];
        if (!f.labelName.isEmpty())
            makeLabel(root, f.labelName, f.labelCaption, f.labelRect, f.labelAlign, f.labelFontSize, Navy);
        if (f.isNotes()) {
            TxtNotas = Fields::makeNotesBox(root, f.box);
            TxtNotas->setReadOnly(true);
            placeTw(TxtNotas, f.rect.left, f.rect.top, f.rect.width, f.rect.height);
            if (f.focusRule) TxtNotas->installEventFilter(this);
            continue;
        }
        if (f.box.isEmpty()) continue;
        auto* b = new TextBox(root);
        b->setObjectName(f.box);
        b->setMaxLengthLimit(f.maxLength());
        b->setFont(programFont(f.fontSize));
        Fields::setBackColor(b, LightGrey);
        Fields::setForeColor(b, 0);
        b->setReadOnly(true);
        b->selectAllOnFocus = f.focusRule;
        if (f.isNumeric()) b->setToolTip(Numerical);
        placeTw(b, f.rect.left, f.rect.top, f.rect.width, f.rect.height);
        if (f.focusRule) b->installEventFilter(this);
        const int index = static_cast<int>(i);
        connect(b, &QLineEdit::textChanged, this, [this, index] { fieldChanged(index); });
        boxes_[i] = b;
    }
}

void ShowWindow::buildFrame(QWidget* root) {
    static_cast<BrowseFrame&>(*this) = buildBrowseFrame(root, kind_.recordsOne(), kind_.fieldsPerRecord);
    connectBrowseFrame(*this, this);
}

// ---------------------------------------------------------------------------------------------
// Load and unload

void ShowWindow::Form_Load() {
    shown_.reset(); // the boxes are new and empty
    KindState& s = state();
    LabNumRegEliminados->setText(QString::number(s.ContEli));
    LabNumRegSeleccion->setText(QString::number(s.ContSel));
    LabNumFiltros->setText(QString::number(s.ContFil));
    // The label still reads "Reduce": the click applies the reduced layout and keeps the flag.
    if (s.MemoRedAmp) BtnReducirAmpliar_Click();
    steps_->applyKindLayout();
    // Under the notes box (or the group grid), the button is the focus sink of browse mode, which no key
    // reaches; in its own place it is the way back to the Recording window.
    const bool backShown =
        kind_.recordsOne() && (ctx.module1.EditandoEnlaces || ctx.module1.VieneDeAnadirGrabacion);
    if (backShown) placeTw(BtnRegresar, 3390, 7230, kind_.backButton.width, kind_.backButton.height);
    BtnRegresar->setFocusPolicy(backShown ? Qt::StrongFocus : Qt::NoFocus);
}

void ShowWindow::Form_Unload() {
    // A trip from the Add Recording window ends as soon as the window is left.
    if (kind_.recordsOne()) ctx.module1.VieneDeAnadirGrabacion = false;
}

void ShowWindow::setIdVariable(const RecordLink& value) {
    LinkSet& s = ctx.module1.EnlacesMostrar;
    switch (kind_.idVariable) {
    case ShowIdVariable::Compositor:
        s.IdCompositor = value; // IdCompositorMostrar
        break;
    case ShowIdVariable::Obra:
        s.IdObra = value; // IdObraMostrar
        break;
    case ShowIdVariable::Soporte:
        s.IdSoporte = value; // IdSoporteMostrar
        break;
    case ShowIdVariable::None:
        break;
    }
}

RecordLink ShowWindow::idVariable() const {
    const LinkSet& s = ctx.module1.EnlacesMostrar;
    switch (kind_.idVariable) {
    case ShowIdVariable::Compositor:
        return s.IdCompositor;
    case ShowIdVariable::Obra:
        return s.IdObra;
    case ShowIdVariable::Soporte:
        return s.IdSoporte;
    case ShowIdVariable::None:
        break;
    }
    return RecordLink::none();
}

// The record's picture is read last, once the window shows the rest of the state the load leaves it in.
void ShowWindow::CargaReg() {
    PicturesLast::step([this] { loadRecord(); });
}

void ShowWindow::loadRecord() {
    if (!isLoaded()) return;
    const FailureReport load;
    Bloqueado = false;
    const RecordLink idShown = idVariable();
    setIdVariable(RecordLink::asStored());
    if (data().RecordCount() == 0) {
        Limpiar();
        shown_.reset();
    } else {
        // A failure is told once the scroll bar and the order box are back on the record the window shows.
        bool read = false;
        ctx.module1.readOrReport(
            [&] {
                shown_ = readRecord();
                read = true;
            },
            [&] { read ? showRecord() : showLastRead(idShown); });
    }
    steps_->beforeLoadEnds();
    Bloqueado = true;
    if (groupBox_) groupBox_->loadFill();
    ValoresInicio();
}

// Puts the selection at the position Posicion asks for and reads its record whole: nothing the window shows
// changes but the scroll bar. Throws DbError.
ShowWindow::ReadRecord ShowWindow::readRecord() {
    DataControl& D = data();
    D.MoveLast();
    const std::int64_t count = D.RecordCount();
    HScroll->setMaximum(static_cast<int>(std::min<std::int64_t>(count, std::numeric_limits<int>::max())));
    // Every order number of the selection can be typed.
    TxtOrden->setMaxLengthLimit(std::max<int>(5, static_cast<int>(QString::number(count).size())));
    const std::int64_t p = state().Posicion;
    if (p > HScroll->maximum() || p < 0)
        HScroll->setValue(HScroll->maximum());
    else
        HScroll->setValue(static_cast<int>(p));
    D.setAbsolutePosition(HScroll->value() - 1);
    ReadRecord read;
    read.position = HScroll->value();
    const KindDef& k = Kinds::byData(kind_.group, kind_.dataIndex);
    for (const ColumnDef& c : k.columns)
        if (!c.boundBox.isEmpty()) read.texts.emplace(c.boundBox, D.fieldText(c.name));
    read.id = linkIdValue(read.texts[k.columns.front().boundBox]);
    return read;
}

QString ShowWindow::shownText(const QString& boundBox) const {
    if (!shown_) return QString();
    const auto found = shown_->texts.find(boundBox);
    return found == shown_->texts.end() ? QString() : found->second;
}

// Fills the window from the record last read, as it was read.
void ShowWindow::showRecord() {
    setIdVariable(RecordLink::to(shown_->id));
    if (!steps_->fillFields()) fillFields();
    for (const ShowField& f : kind_.fields) {
        if (!f.isPicture()) continue;
        // The picture placement rule; the remove-picture button stays as Bloquear left it.
        const bool removeShown = BtnImagenEliminar->isVisibleTo(root());
        area_->showStored(shownText(f.boundBox()));
        BtnImagenEliminar->setVisible(removeShown);
    }
    if (steps_->rebuildsNameOnLoad()) setDisplayName(displayName());
    area_->placeUnder();
    TxtOrden->setTextFromCode(QString::number(HScroll->value()));
    LabNombre->setToolTip(LabNombre->text());
}

// After a record that could not be read: the window shows again the record it last read, as it was read
// (whatever was typed since), with the selection's position, the scroll bar and the order box back on it.
// When it read none, or the selection no longer reaches it, the window shows none: the boxes and the picture
// empty, the order box naming no record, while the scroll bar still moves through the selection; the key the
// Recording windows take stays as it was before (idShown).
void ShowWindow::showLastRead(const RecordLink& idShown) {
    if (shown_ && shown_->asStored && backOnShownRecord(*this, state(), data(), shown_->position)) {
        showRecord();
        return;
    }
    shown_.reset();
    emptyBoxes();
    area_->remove();
    TxtOrden->setTextFromCode(QString());
    setIdVariable(idShown);
}

// Whether the window shows the record at the selection's position; when a read failed, it is read again
// (and a failure reported again): nothing is modified, removed or linked that the window did not read.
bool ShowWindow::recordShown() {
    if (shown_ || data().RecordCount() == 0) return true;
    CargaReg();
    return shown_.has_value();
}

void ShowWindow::fillFields() {
    for (size_t i = 0; i < kind_.fields.size(); ++i) {
        const ShowField& f = kind_.fields[i];
        TextBox* b = boxes_[i];
        switch (f.kind()) {
        case ValueKind::Text:
            b->setTextFromCode(shownText(f.boundBox()));
            if (f.isIdentifier())
                colourIdentifier(b);
            else
                b->setToolTip(b->text());
            break;
        case ValueKind::Number: {
            const QString t = shownText(f.boundBox());
            b->setTextFromCode(val(t) == 0 ? QString() : t);
            break;
        }
        case ValueKind::Notes:
            TxtNotas->setStoredText(shownText(f.boundBox()));
            break;
        case ValueKind::HashList:
            steps_->fillMovements();
            break;
        default:
            break;
        }
    }
}

void ShowWindow::Limpiar() {
    Bloqueado = false;
    HScroll->setMaximum(1);
    HScroll->setValue(1);
    Bloqueado = true;
    // With no record the order box's own rule empties it again.
    TxtOrden->setTextFromCode(QStringLiteral("0"));
    emptyBoxes();
}

void ShowWindow::emptyBoxes() {
    for (size_t i = 0; i < kind_.fields.size(); ++i) {
        if (boxes_[i]) boxes_[i]->setTextFromCode(QString());
        // Already empty at the window's opening, an identifier box still asks for its identifier.
        if (kind_.fields[i].isIdentifier()) colourIdentifier(boxes_[i]);
        if (kind_.fields[i].isNotes()) TxtNotas->setStoredText(QString());
        if (kind_.fields[i].isMovements()) steps_->emptyMovements();
    }
    // The display name of the empty boxes, as their change handlers give it, also where the boxes were
    // empty already (a window opened on an empty selection): " " for a name of two boxes.
    if (!kind_.nameParts.isEmpty()) setDisplayName(displayName());
    steps_->limpiarEnds();
    BtnImagenEliminar_Click();
}

void ShowWindow::ValoresInicio() {
    BtnDeshacer->setEnabled(false);
    BtnGuardar->setEnabled(false);
    BtnModificar->setEnabled(true);
    BtnEliminar->setEnabled(true);
    if (groupBox_) groupBox_->valoresInicio();
}

void ShowWindow::Bloquear(bool Valor) {
    const ModeFocus focus(*this, Valor);
    Bloqueado = Valor;
    for (size_t i = 0; i < kind_.fields.size(); ++i) {
        if (boxes_[i]) boxes_[i]->setReadOnly(Valor);
        if (kind_.fields[i].isNotes()) TxtNotas->setReadOnly(Valor);
        if (kind_.fields[i].isMovements()) steps_->lockMovements(Valor);
    }
    Imagen->setIgnoreClicks(Valor);
    BtnImagenEliminar->setVisible(!Valor);
    HScroll->setEnabled(Valor);
    TxtOrden->setEnabled(Valor);
    BtnDeshacer->setEnabled(!Valor);
    BtnGuardar->setEnabled(!Valor);
}

// ---------------------------------------------------------------------------------------------
// Browsing

void ShowWindow::HScroll_Change() {
    if (!Bloqueado || data().RecordCount() == 0) return;
    followScrollBar(
        *this,
        [this](int value) {
            TxtOrden->setTextFromCode(QString::number(value));
            data().setAbsolutePosition(value - 1);
            state().Posicion = value;
            CargaReg();
        },
        [this] { return shown_ ? shown_->position : std::int64_t(0); });
}

void ShowWindow::TxtOrden_Change() {
    if (!Bloqueado) return;
    const QString text = TxtOrden->text();
    const double n = val(text);
    if (n >= 1 && n <= static_cast<double>(data().RecordCount()) && ValueText::isNumeric(text))
        HScroll->setValue(static_cast<int>(std::nearbyint(n))); // halves to the even neighbour
    else
        TxtOrden->setTextFromCode(QString());
}

void ShowWindow::BtnReducirAmpliar_Click() {
    state().MemoRedAmp = toggleBrowseFrame(*this, texts());
}

void ShowWindow::BtnRegresar_Click() {
    ctx.navigator().backToRecording();
}

// ---------------------------------------------------------------------------------------------
// The boxes

void ShowWindow::colourIdentifier(TextBox* b) {
    Fields::colourIdentifier(b);
    b->setToolTip(Fields::isBlank(b->text()) ? texts().EtiIdentificador : b->text());
}

void ShowWindow::setDisplayName(const QString& caption) {
    area_->setDisplayName(caption);
}

QString ShowWindow::DialogoImagen() const {
    return area_ ? area_->FileName : QString();
}

QString ShowWindow::displayName() const {
    if (QString name; steps_->displayName(name)) return name;
    QStringList parts;
    for (const QString& name : kind_.nameParts)
        parts << boxText(name);
    return parts.join(QLatin1Char(' '));
}

void ShowWindow::fieldChanged(int index) {
    if (steps_->fieldChanged(index)) return;
    const ShowField& f = kind_.fields[index];
    TextBox* b = boxes_[index];
    switch (f.kind()) {
    case ValueKind::Text:
        if (f.isIdentifier()) colourIdentifier(b);
        if (f.namePart) setDisplayName(displayName());
        if (!f.isIdentifier()) b->setToolTip(b->text());
        break;
    case ValueKind::Number:
        Fields::dropNonNumeric(b);
        break;
    default:
        break;
    }
}

// Browsing, no field box keeps the focus: it goes on to BtnRegresar.
bool ShowWindow::eventFilter(QObject* watched, QEvent* event) {
    if (Bloqueado && passFocusOn(event, BtnRegresar)) return true;
    return AppWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Modifying and removing

// A record read again here shows its picture once the window is in modify mode.
void ShowWindow::BtnModificar_Click() {
    PicturesLast::step([this] { enterModify(); });
}

void ShowWindow::enterModify() {
    if (!ownEnabled(BtnEliminar) || data().RecordCount() == 0 || !recordShown()) return;
    Bloqueado = false;
    ctx.module1.BloquearSolapas(true);
    BtnEliminar->setEnabled(false);
    Bloquear(false);
    area_->placeUnder();
    BtnImagenEliminar->setVisible(!area_->FileName.isEmpty());
    // What Accept would write if the user changed nothing: only what differs from it is written.
    int n = 0;
    fillCampos(n);
    shownCampos_.clear();
    for (int i = 0; i < n; ++i)
        shownCampos_.emplace_back(Campos[i][0], Campos[i][1]);
}

// A record read again here shows whole, its picture too, before the question of the Records I windows;
// without a question, its picture comes once the window is in remove mode.
void ShowWindow::BtnEliminar_Click() {
    if (!ownEnabled(BtnModificar) || data().RecordCount() == 0) return;
    if (!kind_.recordsOne()) {
        PicturesLast::step([this] {
            if (recordShown()) enterRemove();
        });
        return;
    }
    if (!recordShown() || ctx.platform.MsgBox(texts().MensaEliRegPosibleGrabacion,
                                              MsgStyle::YesNo | MsgStyle::Information) != MsgAnswer::Yes)
        return;
    enterRemove();
}

void ShowWindow::enterRemove() {
    ctx.module1.BloquearSolapas(true);
    showRemoveState(*this);
}

// The record shown after Accept shows its picture once the counters, the buttons, the tabs and the focus
// stand as the window browses it.
void ShowWindow::BtnGuardar_Click() {
    PicturesLast::step([this] { accept(); });
}

void ShowWindow::accept() {
    if (ownEnabled(BtnModificar)) {
        std::vector<TextBox*> zeroed;
        if (!modifyReady(zeroed)) return;
        showOutcome(Step::Modify, writeModified(), zeroed);
    } else if (ownEnabled(BtnEliminar)) {
        showOutcome(Step::Remove, removeShown());
    } else {
        acceptDone();
    }
}

// The group list built here is done with, the tabs are free again and the window browses.
void ShowWindow::acceptDone() {
    if (groupBox_) groupBox_->clearAtAccept();
    ctx.module1.BloquearSolapas(false);
    Bloquear(true);
}

std::vector<TextBox*> ShowWindow::identifierBoxes() const {
    std::vector<TextBox*> out;
    for (size_t i = 0; i < kind_.fields.size(); ++i)
        if (kind_.fields[i].isIdentifier()) out.push_back(boxes_[i]);
    return out;
}

QString ShowWindow::campoValue(const ShowField& f) const {
    if (QString value; steps_->campoValue(f, value)) return value;
    return RecordRules::value(f.kind(), box(f.box), TxtNotas, area_->FileName);
}

void ShowWindow::fillCampos(int& n) {
    n = 0;
    for (const ShowField& f : kind_.fields) {
        if (f.isMovements()) {
            steps_->movementsCampos(n);
            continue;
        }
        if (!f.writes()) continue;
        Campos[n][0] = f.column;
        Campos[n][1] = campoValue(f);
        ++n;
    }
}

// Leaves in rows 0 to the result - 1 of Campos only the fields whose value differs from the record as
// it was shown when Modify was clicked. A field the user did not change is not written at all, so it
// keeps its stored value byte for byte, also what a text box cannot hold (an invalid UTF-8 sequence).
int ShowWindow::keepChangedCampos(int n) {
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        const bool unchanged = i < static_cast<int>(shownCampos_.size()) &&
                               shownCampos_[i].first == Campos[i][0] &&
                               shownCampos_[i].second == Campos[i][1];
        if (unchanged) continue;
        if (kept != i) {
            Campos[kept][0] = Campos[i][0];
            Campos[kept][1] = Campos[i][1];
        }
        ++kept;
    }
    return kept;
}

// The input checks of Accept after Modify. Returns false when the input is refused: the window stays in
// modify mode. An empty year is written as "0"; the boxes set so are listed in zeroed, so that a failed
// write can give them back empty, as the user left them.
bool ShowWindow::modifyReady(std::vector<TextBox*>& zeroed) {
    const std::vector<TextBox*> identifiers = identifierBoxes();
    if (RecordRules::refuseMissingIdentifier(ctx,
                                             steps_->identifierMissing(RecordRules::anyBlank(identifiers)),
                                             identifiers, kind_.clearIdentifierOnRefuse))
        return false;
    std::vector<TextBox*> numbers;
    for (size_t i = 0; i < kind_.fields.size(); ++i)
        if (kind_.fields[i].isNumeric()) numbers.push_back(boxes_[i]);
    return RecordRules::numbersReady(numbers, zeroed);
}

WriteOutcome ShowWindow::writeModified() {
    int n = 0;
    fillCampos(n);
    n = keepChangedCampos(n);
    return RecordRules::write(ctx, kind_.group, kind_.dataIndex, n, 0, Campos);
}

WriteOutcome ShowWindow::removeShown() {
    // The record removed is the one shown, whatever position was kept before the selection shrank.
    if (data().RecordCount() > 0) state().Posicion = HScroll->value();
    return RecordRules::remove(ctx, kind_.group, kind_.dataIndex);
}

// What Accept did. A modification the database refused keeps what the user typed for a retry, in modify
// mode; a removal that removed nothing puts the window back to browsing the stored record.
void ShowWindow::showOutcome(Step step, const WriteOutcome& outcome, const std::vector<TextBox*>& zeroed) {
    Module1& m = ctx.module1;
    KindState& s = state();
    DataControl& D = data();
    if (step == Step::Modify) {
        // The record as last read is stored no more: a read that fails from now on shows none.
        if (outcome.stored && shown_) shown_->asStored = false;
        if (outcome.failed) {
            RecordRules::emptyAgain(zeroed);
            m.reportDatabaseError(outcome);
            return;
        }
        // The write read the selection again: the record may have left a filtered selection.
        const std::int64_t count = D.RecordCount();
        s.ContSel = count;
        CargaReg();
        s.Posicion = count == 0 ? 1 : HScroll->value();
        LabNumRegSeleccion->setText(QString::number(s.ContSel));
        acceptDone();
        return;
    }
    if (outcome.failed || outcome.noRecord) {
        if (outcome.failed) m.reportDatabaseError(outcome, Sentences::Typed::No);
        CargaReg();
        m.BloquearSolapas(false);
        Bloquear(true);
        return;
    }
    countRemoval(s, D);
    shown_.reset();
    CargaReg();
    showRemovalCounted(*this, s);
    acceptDone();
}

// The record read again shows its picture once the window browses it.
void ShowWindow::BtnDeshacer_Click() {
    PicturesLast::step([this] {
        Bloqueado = true;
        CargaReg();
        ctx.module1.BloquearSolapas(false);
        Bloquear(true);
    });
}

// ---------------------------------------------------------------------------------------------
// The picture

void ShowWindow::Imagen_DblClick() {
    if (Imagen->ignoresClicks()) return;
    area_->choose();
}

void ShowWindow::BtnImagenEliminar_Click() {
    if (!ownEnabled(BtnGuardar)) return;
    area_->remove();
}
