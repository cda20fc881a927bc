/*
 * Builds and runs a record entry window whose boxes, labels, columns and record source come from
 * an AddKind descriptor, with the AddSteps object filling in what a kind does its own way. Each
 * change of a box goes through Txt_Change into the KindState, and cargaRegAna puts those pending
 * values back into the boxes at the next load. Save checks the input, appends through appendRecord
 * and hands the result to showOutcome, the one place that moves the counters; Undo takes the same
 * road through removeLastRecord. The control pointers hold from build to Form_Unload, so code that
 * can run outside that span tests them first.
 */
#include "add_window.h"

#include "orchestra_steps.h"
#include "work_steps.h"

#include "core/app_context.h"
#include "core/window_registry.h"
#include "data/errors.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/kind_pictures.h"
#include "windows/common/picture_area.h"
#include "windows/common/record_rules.h"
#include "windows/common/widgets.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// A letter centred in a navy circle (the Format's "P" and "C").
class CircledLetter : public Label {
  public:
    using Label::Label;

  protected:
    void paintEvent(QPaintEvent* e) override {
        Label::paintEvent(e);
        // Qt allows one active painter on a widget at a time, so this one opens after the base
        // class has finished drawing the text, and the circle lands on top of it.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(vbColor(Fields::Navy), 1.5));
        // The rectangle is drawn in by 1 pixel on each side because a pen 1.5 wide reaches 0.75
        // beyond the outline and would otherwise be cut at the widget's edge.
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

// A line of the window's border, one pixel thick.
void borderLine(QWidget* parent, const QString& name, double l, double t, double w, double h,
                std::uint32_t colour) {
    auto* line = new QFrame(parent);
    line->setObjectName(name);
    Fields::setBackColor(line, colour);
    // Callers pass 0 for the thin side, which converts to 0 pixels and would leave nothing to see;
    // the minimum of 1 makes it a line. Line1 with its height of 0 comes out 1 pixel high.
    line->setGeometry(twipsToPixels(l), twipsToPixels(t), std::max(1, twipsToPixels(w)),
                      std::max(1, twipsToPixels(h)));
}

} // namespace

// The descriptor is kept by reference, here and in the signal handlers, so it must outlive the
// window and its list of boxes must not change meanwhile.
AddWindow::AddWindow(AppContext& c, const AddKind& kind)
    : AppWindow(c, kind.number, WindowRegistry::formName(kind.number)), kind_(kind) {
    steps_ = makeKindSteps<AddSteps, WorkAddSteps, OrchestraAddSteps>(kind.steps, *this);
}

// The controls go while the window's members still live: nothing they signal on the way may reach a
// half-destroyed window.
AddWindow::~AddWindow() {
    // Form_Unload is called here because the base destructor could no longer reach this class's
    // override. It must come before the delete: it sets picture_ to null, and with that Txt_Change
    // returns at once if a dying box still signals.
    if (QWidget* r = root()) {
        Form_Unload();
        delete r;
    }
}

DataForm& AddWindow::dataForm() const {
    return ctx.dataForm(kind_.group);
}

// Returns a reference into the DataForm's own state, so whatever is written through it is still
// there when the window loads again.
KindState& AddWindow::state() const {
    return dataForm().state(kind_.dataIndex);
}

WorkAddSteps* AddWindow::work() const {
    return dynamic_cast<WorkAddSteps*>(steps_.get());
}

OrchestraAddSteps* AddWindow::orchestra() const {
    return dynamic_cast<OrchestraAddSteps*>(steps_.get());
}

// Knows the single-line boxes only. The notes box is kept in notes_, so its name gives nullptr
// here, as does any name after Form_Unload has emptied the map.
TextBox* AddWindow::textBox(const QString& name) const {
    auto it = boxes_.find(name);
    return it == boxes_.end() ? nullptr : it->second;
}

// ---- The design ----

void AddWindow::build(QWidget* root) {
    // The order matters. Sibling widgets made later lie on top, so the background goes first, and
    // picture_ stays null until the boxes and the frame exist, which keeps Txt_Change quiet until
    // then.
    buildCommon(root);
    buildBoxes(root);
    buildFrame(root);
    picture_ = new PictureArea(root, ctx, placeholderPicture(kind_.table));
    connect(picture_->Imagen, &PictureBox::doubleClicked, this, [this] { Imagen_DblClick(); });
    connect(picture_->BtnImagenEliminar, &QPushButton::clicked, this, [this] { BtnImagenEliminar_Click(); });
    steps_->build(root);
    // Comes last because the chain takes in the boxes, both buttons, the picture controls and
    // whatever the steps have just built.
    setTabOrder();
}

void AddWindow::buildCommon(QWidget* root) {
    Fields::setBackColor(root, 0x8000000F);
    auto* shape = new QFrame(root);
    shape->setObjectName("Shape1");
    Fields::setBackColor(shape, Fields::Grey);
    placeTw(shape, 90, 90, 10155, 7935);
    borderLine(root, "Line1", 15, 0, 10305, 0, 0x80000014);
    borderLine(root, "Line2", 0, 0, 0, 8115, 0x80000014);
    borderLine(root, "Line3", 0, 8115, 10320, 0, 0x80000015);
    borderLine(root, "Line4", 15, 8100, 10305, 0, 0x80000010);

    auto* fondo = new PictureBox(root);
    fondo->setObjectName("ImagenFondo");
    fondo->Stretch = true;
    fondo->moveTw(3360, 210);
    fondo->setSizeTw(6750, 5445);
    fondo->setPicture(backgroundPicture());
    fondo->setIgnoreClicks(true);

    makeLabel(root, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), {5205, 7890, 1200, 180},
              Qt::AlignHCenter | Qt::AlignTop, 6.75, Fields::Navy);
}

void AddWindow::buildBoxes(QWidget* root) {
    const FormBasesDatos& f = ctx.formBasesDatos;
    for (const AddLabel& l : kind_.labels) {
        Label* label = l.circled ? new CircledLetter(l.text, root) : new Label(l.text, root);
        label->setWholeText(true);
        label->setFont(programFont(l.points));
        label->setAlignment(l.align | (l.circled ? Qt::AlignVCenter : Qt::AlignTop));
        Fields::setForeColor(label, Fields::Navy);
        placeTw(label, l.place.left, l.place.top, l.place.width, l.place.height);
    }
    for (const AddBox& b : kind_.boxes) {
        QWidget* widget = nullptr;
        if (b.isNotes()) {
            notes_ = Fields::makeNotesBox(root, b.name);
            // The handler captures b by reference, which is the element inside kind_.boxes and not
            // the loop variable, so it stays valid after the loop ends.
            connect(notes_, &NotesBox::changed, this, [this, &b] { Txt_Change(b); });
            widget = notes_;
        } else {
            auto* box = new TextBox(root);
            box->setObjectName(b.name);
            box->setFont(programFont(b.points));
            box->setMaxLengthLimit(b.maxLength());
            Fields::setForeColor(box, 0x000000);
            // The type code is tested before the other roles: a box that has one leaves its focus
            // and change handling to the steps object, whatever else its definition says.
            if (b.typeCode != 0) {
                Fields::setBackColor(box, Fields::White);
                box->setToolTip(f.EtiIdentificador);
                box->selectAllOnFocus = false;
                Fields::onGotFocus(box, [this, &b] { steps_->boxGotFocus(b); });
            } else if (b.isIdentifier()) {
                Fields::setBackColor(box, Fields::White);
                box->setToolTip(f.EtiIdentificador);
            } else if (b.isNumeric()) {
                Fields::setBackColor(box, Fields::LightGrey);
                box->setToolTip(QStringLiteral("Numerical"));
            } else {
                Fields::setBackColor(box, Fields::LightGrey);
            }
            // textChanged also fires for text set from code, unlike textEdited, and the load
            // procedure relies on that to refresh colours and the display name.
            connect(box, &QLineEdit::textChanged, this, [this, &b] { Txt_Change(b); });
            boxes_[b.name] = box;
            widget = box;
        }
        placeTw(widget, b.place.left, b.place.top, b.place.width, b.place.height);
    }
}

void AddWindow::buildFrame(QWidget* root) {
    auto* frame = new QFrame(root);
    frame->setObjectName("Frame1");
    Fields::setBackColor(frame, Fields::Grey);
    placeTw(frame, 360, 3960, 2790, 3270);
    borderLine(frame, "Line5", 1305, 435, 0, 1470, Fields::Navy); // behind the captions

    auto caption = [frame](const QString& text, double l, double t, double w, double h, double points) {
        return makeLabel(frame, QString(), text, {l, t, w, h}, Qt::AlignCenter, points, Fields::Navy,
                         Fields::LightGrey);
    };
    caption(QStringLiteral("RECORDS"), 705, 0, 1215, 195, 6.75);
    QLabel* add = caption(QStringLiteral("Add"), 705, 285, 1215, 300, 9.75);
    Fields::setForeColor(add, 0x000000);
    QLabel* news = caption(QStringLiteral("New"), 0, 840, 1215, 270, 8.25);
    Fields::setForeColor(news, 0x000000);
    QLabel* total = caption(QStringLiteral("Total"), 705, 2880, 1215, 270, 8.25);
    Fields::setForeColor(total, 0x000000);

    auto count = [frame](const QString& name, const QString& text, const QString& tip, double l, double t) {
        return makeCounter(frame, name, text, l, t, tip, Qt::AlignCenter);
    };
    auto letter = [frame](const QString& text, double l, double t) {
        makeLabel(frame, QString(), text, {l, t, 195, 240}, Qt::AlignLeft | Qt::AlignVCenter, 8.25);
    };
    // The number of fields does not change while the window is open, so the two counters that show
    // it are filled once here and no pointer to them is kept.
    const QString fields = QString::number(state().kind->fieldsPerRecord);
    LabNumRegNuevos = count("LabNumRegNuevos", "0", QStringLiteral("No. of New Records"), 1500, 705);
    letter("R", 2100, 705);
    count("LabNumCamposNuevos", fields, QStringLiteral("No. of Fields per New Record"), 1500, 990);
    letter("F", 2100, 990);
    LabNumRegTotal = count("LabNumRegTotal", "0", QStringLiteral("Total No. of Records"), 2070, 2745);
    letter("R", 2670, 2745);
    count("LabNumCamposTotal", fields, QStringLiteral("No. of Fields per Record"), 2070, 3030);
    letter("F", 2670, 3030);

    BtnGuardar = new QPushButton(QStringLiteral("Save"), frame);
    BtnGuardar->setObjectName("BtnGuardar");
    BtnGuardar->setToolTip(QStringLiteral("Save the Record"));
    placeTw(BtnGuardar, 705, 1740, 1215, 330);
    BtnDeshacer = new QPushButton(QStringLiteral("Undo"), frame);
    BtnDeshacer->setObjectName("BtnDeshacer");
    BtnDeshacer->setToolTip(QStringLiteral("Remove the Last Record"));
    // There is nothing to undo until a save has gone through; showOutcome enables the button then.
    BtnDeshacer->setEnabled(false);
    placeTw(BtnDeshacer, 705, 2145, 1215, 330);
    connect(BtnGuardar, &QPushButton::clicked, this, [this] { BtnGuardar_Click(); });
    connect(BtnDeshacer, &QPushButton::clicked, this, [this] { BtnDeshacer_Click(); });
}

void AddWindow::setTabOrder() {
    std::vector<QWidget*> chain;
    for (const AddBox& b : kind_.boxes) {
        // The cast gives both branches of the conditional one type, since NotesBox and TextBox
        // pointers do not convert to each other. The order of kind_.boxes is the tab order, and
        // the steps may slip their own controls in after a given box.
        chain.push_back(b.isNotes() ? static_cast<QWidget*>(notes_) : textBox(b.name));
        steps_->tabChainAfter(b, chain);
    }
    chain.push_back(BtnGuardar);
    chain.push_back(BtnDeshacer);
    chain.push_back(picture_->Imagen);
    chain.push_back(picture_->BtnImagenEliminar);
    setTabChain(chain);
}

void AddWindow::Form_Load() {
    steps_->Form_Load();
}

void AddWindow::Form_Unload() {
    // The steps unload first, while the window's pointers can still be used. The pointers are then
    // dropped without deleting the controls, which belong to the root widget; the pending input in
    // KindState is not touched.
    steps_->unload();
    boxes_.clear();
    notes_ = nullptr;
    picture_ = nullptr;
    BtnGuardar = BtnDeshacer = nullptr;
    LabNumRegNuevos = LabNumRegTotal = nullptr;
}

// ---- Load procedure ----

// The strip calls the load procedure of the window it shows: this window's own.
void AddWindow::CargaReg() {
    cargaRegAna(kind_.number);
}

void AddWindow::showCounters() {
    const KindState& s = state();
    LabNumRegTotal->setText(QString::number(s.Cont));
    LabNumRegNuevos->setText(QString::number(s.ContNew));
}

// Each load procedure serves its own window only.
void AddWindow::cargaRegAna(int number) {
    // A call meant for another kind does nothing: the window numbered 2 ignores
    // CargaReg1AnaCompositor, which passes 1. The isLoaded test protects the lines below, which
    // use controls that are null while unloaded.
    if (number != kind_.number || !isLoaded()) return;
    KindState& s = state();
    // Undo is withdrawn on each load, so it is offered only for a save made since the window was
    // last shown.
    BtnDeshacer->setEnabled(false);
    showCounters();
    // Setting a box runs its change handler: identifier colours, display name and the same pending
    // value written back.
    steps_->beforeBoxesRestored();
    for (const AddBox& b : kind_.boxes) {
        // A box without a pending slot of its own has nothing to read here; the steps' calls
        // before and after this loop are the place to restore such input.
        if (b.memo().isEmpty()) continue;
        if (b.isNotes())
            notes_->setStoredText(s.Memo(b.memo()));
        else
            textBox(b.name)->setTextFromCode(s.Memo(b.memo()));
    }
    steps_->afterBoxesRestored();
    picture_->showStored(s.Memo(kind_.pictureMemo));
    showDisplayName();
}

// ---- Boxes ----

void AddWindow::showDisplayName() {
    // picture_ is tested first because the steps' displayName may write to the picture area
    // without a test of its own. A result of true means the step has dealt with the name.
    if (!picture_ || steps_->displayName()) return;
    QStringList parts;
    for (const QString& name : kind_.nameBoxes)
        parts << textBox(name)->text();
    // The parts follow the order of kind_.nameBoxes, and an empty box still counts as a part:
    // "Clara" and "Weiss" give "Clara Weiss", while "Clara" and an empty box give "Clara" with a
    // space after it.
    picture_->setDisplayName(parts.join(' '));
}

// The change handlers of the boxes (TxtNombre_Change, TxtApellidos_Change, TxtFecha1_Change, TxtNotas_Change
// and the like), by the role each box has in its kind.
void AddWindow::Txt_Change(const AddBox& b) {
    if (!picture_) return; // still being built
    KindState& s = state();
    // Nothing is stored for these boxes here; the step decides what becomes pending, since a
    // change in one of them can empty it in favour of another.
    if (b.typeCode != 0) {
        steps_->boxChange(b);
        return;
    }
    if (b.isNotes()) {
        s.Memo(b.memo()) = notes_->storedText();
        return;
    }
    if (b.isNumeric()) {
        TextBox* box = textBox(b.name);
        // The filter runs before the text is read, so the pending value is what the filter left in
        // the box and not what was typed.
        Fields::dropNonNumeric(box);
        s.Memo(b.memo()) = box->text();
        return;
    }
    if (b.isIdentifier()) Fields::colourIdentifier(textBox(b.name));
    s.Memo(b.memo()) = textBox(b.name)->text();
    if (kind_.nameBoxes.contains(b.name)) showDisplayName();
}

// ---- Save ----

bool AddWindow::identifierMissing() {
    std::vector<TextBox*> identifiers;
    for (const AddBox& b : kind_.boxes)
        if (b.isIdentifier()) identifiers.push_back(textBox(b.name));
    // The blank test on the identifier boxes is only a proposal: the step can confirm it or, as
    // the Orchestra's does, decide by its own boxes. A result of true stops the save.
    return RecordRules::refuseMissingIdentifier(ctx,
                                                steps_->identifierMissing(RecordRules::anyBlank(identifiers)),
                                                identifiers, kind_.clearBlankIdentifier);
}

// The boxes set to "0" are listed in zeroed, so that a save that does not go through can give them back
// as the user left them.
bool AddWindow::yearsReady(std::vector<TextBox*>& zeroed) {
    std::vector<TextBox*> numbers;
    for (const AddBox& b : kind_.boxes)
        if (b.isNumeric()) numbers.push_back(textBox(b.name));
    return RecordRules::numbersReady(numbers, zeroed);
}

void AddWindow::fillCampos() {
    // Each row of Campos pairs a column name in [0] with its value in [1], in the order of
    // kind_.campos.
    for (int i = 0; i < kind_.campos.size(); ++i)
        Campos[i][0] = kind_.campos[i];
    for (int i = 0; i < kind_.campos.size(); ++i) {
        const QString& column = kind_.campos[i];
        // A value is looked for in three places in turn: the box bound to the column, the
        // picture's file name for "Imagen", and last the steps, which return an empty string for a
        // column they do not know.
        if (const AddBox* b = kind_.boxForColumn(column))
            Campos[i][1] = RecordRules::value(b->def->kind, b->isNotes() ? nullptr : textBox(b->name), notes_,
                                              picture_->FileName);
        else if (column == QLatin1String("Imagen"))
            Campos[i][1] = picture_->FileName;
        else
            Campos[i][1] = steps_->campoValue(column);
    }
}

void AddWindow::BtnGuardar_Click() {
    // The identifier is checked first because yearsReady may write "0" into empty boxes; a record
    // refused for its identifier leaves the numbers as the user typed them.
    if (identifierMissing()) return;
    std::vector<TextBox*> zeroed;
    if (!yearsReady(zeroed)) return;
    showOutcome(Step::Save, appendRecord(), zeroed);
}

// The kind's data control on the whole table, then the record appended through the writer.
WriteOutcome AddWindow::appendRecord() {
    DataControl& data = dataForm().Data(kind_.dataIndex);
    try {
        data.setRecordSource(kind_.recordSource);
        data.Refresh();
        // An empty table has no last record to move to, so the move is skipped for the first
        // record of a kind.
        if (data.RecordCount() != 0) data.MoveLast();
    } catch (const DbError& e) {
        return WriteOutcome::failure(e.number());
    }
    // From here the kind's data control reads the whole table.
    state().resetSelectionState();
    // The table is filled only once the control has opened its set, so an error above returns with
    // Campos and the selection state as they were.
    fillCampos();
    return RecordRules::write(ctx, kind_.group, kind_.dataIndex, kind_.fieldCount, -1, Campos);
}

// ---- Undo ----

void AddWindow::BtnDeshacer_Click() {
    showOutcome(Step::Undo, removeLastRecord());
}

WriteOutcome AddWindow::removeLastRecord() {
    try {
        // Undo removes whatever row is last in the control's set, so it fits only straight after a
        // save that left the new record there. That is why showOutcome offers it once per save.
        dataForm().Data(kind_.dataIndex).MoveLast();
    } catch (const DbError& e) {
        return WriteOutcome::failure(e.number());
    }
    return RecordRules::remove(ctx, kind_.group, kind_.dataIndex);
}

// ---- What Save and Undo did ----

// A save that fails keeps everything the user typed so that it can be tried again: the boxes (an empty
// year, zeroed for the write, is given back empty), the picture, the movements and the pending input
// stay, and so do the counters and Undo. The kind's selection state follows the record source that is in
// force afterwards. An Undo that fails changes no counter.
void AddWindow::showOutcome(Step step, const WriteOutcome& outcome, const std::vector<TextBox*>& zeroed) {
    KindState& s = state();
    if (step == Step::Undo) {
        if (outcome.failed || outcome.noRecord) {
            if (outcome.failed) ctx.module1.reportDatabaseError(outcome, Sentences::Typed::No);
            // Loading again redraws the unchanged counters and disables Undo. When there was
            // simply no record to remove, this happens without a message.
            CargaReg();
            return;
        }
        BtnDeshacer->setEnabled(false);
        s.ContNew -= 1;
        LabNumRegNuevos->setText(QString::number(s.ContNew));
        s.Cont -= 1;
        LabNumRegTotal->setText(QString::number(s.Cont));
        // Set after the decrement so that it matches the new total: with Cont at 12 and ContNew at
        // 1, Undo leaves 11 and 0, and ContSel becomes 11.
        s.ContSel = s.Cont;
        return;
    }
    // A failure has two forms. Without stored, no row was written and the input is kept for
    // another try; with stored, the row exists and the branch below counts it.
    if (outcome.failed && !outcome.stored) {
        // A failed refresh leaves the set it had in force, and with it the kind's selection.
        if (dataForm().Data(kind_.dataIndex).RecordSource() == kind_.recordSource) s.resetSelectionState();
        RecordRules::emptyAgain(zeroed);
        ctx.module1.reportDatabaseError(outcome);
        return;
    }
    if (outcome.failed) {
        ctx.module1.reportDatabaseError(outcome);
        // The row is in the table although the control could not read its set again: it is counted, and
        // Undo, which would take the control's last row, is not offered.
        s.Cont += 1;
        s.ContNew += 1;
        s.resetSelectionState();
        showCounters();
        BtnDeshacer->setEnabled(false);
        // The boxes are emptied although an error was shown, because the record is already in the
        // table and a second Save would add it twice.
        Limpiar();
        return;
    }
    s.ContNew += 1;
    LabNumRegNuevos->setText(QString::number(s.ContNew));
    s.Cont += 1;
    LabNumRegTotal->setText(QString::number(s.Cont));
    s.resetSelectionState();
    ctx.platform.MsgBox(ctx.formBasesDatos.MensaGrabadoBien, MsgStyle::Information);
    BtnDeshacer->setEnabled(true);
    picture_->BtnImagenEliminar->hide();
    Limpiar();
}

// ---- Picture ----

void AddWindow::Imagen_DblClick() {
    // When choose returns false the pending picture name stays as it was.
    if (picture_->choose()) state().Memo(kind_.pictureMemo) = picture_->FileName;
}

void AddWindow::BtnImagenEliminar_Click() {
    picture_->remove();
    // The file name is read after the removal, so the pending value follows the picture area;
    // Limpiar uses this same path.
    state().Memo(kind_.pictureMemo) = picture_->FileName;
}

// ---- Empty ----

void AddWindow::Limpiar() {
    for (const AddBox& b : kind_.boxes) {
        if (b.isNotes())
            notes_->setStoredText(QString());
        else
            textBox(b.name)->setTextFromCode(QString());
    }
    // Done after the boxes, because emptying them runs their change handlers, and those write the
    // display name again.
    picture_->LabNombre->setText(QString());
    steps_->limpiar();
    BtnImagenEliminar_Click();
    KindState& s = state();
    // The pending values are cleared last, since the handlers set off by the steps above may have
    // written to them.
    for (const QString& memo : s.kind->pending())
        s.Memo(memo).clear();
    // Emptying the Orchestra's boxes runs boxChange, which stores a type code even for an empty
    // box, so the code is reset after them. With 0 the next load finds no name box to restore.
    s.MemoOrqSelect = 0;
}
