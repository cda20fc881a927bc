/*
 * Builds the window in which a selection of Recordings is put together filter by filter, and puts
 * it in force on the Grabacion data control. Each added filter goes into the text condition of its
 * field's table, while the filter list keeps the filters in the user's order with their AND and
 * OR; Accept needs both to make the query. Work in progress is copied to the shared data form
 * after each filter, so that a later load can take it up again. The load procedure has to follow
 * the platform's load, because its first step runs Form_Load a second time with the entry check.
 */
#include "select_recording_window.h"

#include "recording_rows.h"
#include "recording_selection.h"

#include "core/app_context.h"
#include "core/failure_report.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "windows/common/backdrop.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"
#include "windows/select/select_controls.h"
#include "windows/select/select_kinds.h"
#include "windows/select/select_texts.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace T = SelectTexts;
namespace C = SelectControls;

namespace {

using Fields::LightGrey;
using Fields::Navy;
using Fields::White;
const QString WholeTable = QStringLiteral("SELECT * FROM Grabacion");
const QString SortField = QStringLiteral("Field");
const QString SortDirection = QStringLiteral("Histórical");

// The captions of the Recording's fields, in the order of the field list.
QStringList fieldLabels() {
    // The order has to stay that of recordingFields(): BtnAnadir_Click and ComboCampo_Click use
    // the row chosen in the field combo as an index into that vector.
    QStringList labels;
    for (const RecordingSelection::Field& field : RecordingSelection::recordingFields())
        labels << field.label;
    return labels;
}

} // namespace

FormReg1SelGrabacion::FormReg1SelGrabacion(AppContext& c)
    : RecordingWindow(c, recordingWindowNumber(Family::Select),
                      WindowRegistry::formName(recordingWindowNumber(Family::Select))) {}

FormReg1SelGrabacion::~FormReg1SelGrabacion() {
    // Has to be called from this destructor: it runs the virtual unloadSteps(), and by the time
    // the base class is destroyed this class's override and members are gone.
    destroyControls();
}

FormBasesDatos& FormReg1SelGrabacion::f() const {
    return ctx.formBasesDatos;
}

// Returns a reference into the shared data form, so what is written through it outlasts the
// window.
KindState& FormReg1SelGrabacion::grabacion() const {
    return ctx.formBasesDatos.state(Kinds::Grabacion);
}

// ---------------------------------------------------------------------------------------------
// The design

void FormReg1SelGrabacion::build(QWidget* root) {
    buildFrame(root);
    buildDiagram(root);
    buildKindColumn(root);
    buildWorkingControls(root);
    buildFilterCounters(root, Kinds::byData(1, Kinds::Grabacion).fieldsPerRecord, {3255, 7530, 6675});
    setTabOrder();
}

void FormReg1SelGrabacion::buildFrame(QWidget* root) {
    Backdrop::build(root);

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    makeLabel(root, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), {5220, 7890, 1200, 180},
              Qt::AlignHCenter | Qt::AlignTop, 6.75, Navy);
    makeLabel(root, QStringLiteral("Label2"), QStringLiteral("New Selection"), {195, 135, 2385, 195}, centred,
              6.75, Navy);
    makeLabel(root, QStringLiteral("Label3"), QStringLiteral("Field - Criteria - Filter"),
              {195, 4620, 2385, 195}, centred, 6.75, Navy);
    makeLabel(root, QStringLiteral("Label4"), QStringLiteral("Selection"), {6180, 330, 1215, 300}, centred, 9,
              Navy, White);
    makeLabel(root, QStringLiteral("Label5"), QStringLiteral("Order"), {3960, 3285, 1215, 300}, centred, 9, 0,
              White);
    makeLabel(root, QStringLiteral("Label6"), QStringLiteral("Current Selection"), {7080, 4635, 1215, 195},
              Qt::AlignLeft | Qt::AlignVCenter, 6.75, Navy);
}

void FormReg1SelGrabacion::buildWorkingControls(QWidget* root) {
    QStringList fields = fieldLabels();
    // The prompt goes last, so its row equals the number of fields. With 33 fields they hold rows
    // 0 to 32 and the prompt row 33, which the range checks of the click handlers turn away.
    fields << T::FieldPrompt;
    // Recordings have no order: the sort lists are shown and do nothing.
    buildFilterControls(this, root, fields, Kinds::byData(1, Kinds::Grabacion).select.valueMaxLength,
                        {SortField, T::FieldPrompt}, {SortDirection});
}

// The seven kinds of Records I under "Database"; the Recording's own is LabBaseDatos.
void FormReg1SelGrabacion::buildKindColumn(QWidget* root) {
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    makeLabel(root, QStringLiteral("Label13"), QStringLiteral("Database"), {8100, 720, 1770, 300}, centred, 9,
              Navy, Transparent, true);
    const QStringList titles = SelectKinds::groupTitles(1);
    // The same index picks the Recording's title and marks its row. value() gives an empty string
    // for an index outside the list.
    const int ownTab = Kinds::byData(1, Kinds::Grabacion).tabIndex;
    buildKindRows(root, titles, ownTab, titles.value(ownTab));
}

// The drawn functions of the other Recording windows along the bottom: nothing in it works.
void FormReg1SelGrabacion::buildDiagram(QWidget* root) {
    C::Diagram d(root, C::Diagram::StepLook::Labels);

    // Add.
    d.step(QStringLiteral("Save"), 315, 5760);
    d.step(QStringLiteral("Undo"), 315, 6150);
    d.step(QStringLiteral("New"), 315, 6540);
    // The lines take a step to be 900 wide and 255 high: Save at 315, 5760 is left at x 315 + 900
    // = 1215 and y 5760 + 127 = 5887. Moving a step means working out its lines again.
    d.line(1215, 5887, 1455, 5887);
    d.line(1455, 5887, 1455, 6667);
    d.line(1215, 6277, 1455, 6277);
    d.line(1215, 6667, 1455, 6667);
    d.line(1455, 5887, 2145, 5887);

    // Show - Edit.
    d.caption(QStringLiteral("Show"), 2145, 5460, 1905);
    d.scrollBar(2145, 5730, 1905, 360);
    d.step(QStringLiteral("Modify"), 2145, 6405);
    d.step(QStringLiteral("Remove"), 3150, 6405);
    d.step(QStringLiteral("Accept"), 2145, 6795);
    d.step(QStringLiteral("Cancel"), 3150, 6795);
    d.line(3097, 6090, 3097, 6405);
    d.line(2595, 6660, 2595, 6795);
    d.line(3600, 6660, 3600, 6795);
    d.line(4050, 5910, 5085, 5910);

    // List - Print.
    d.caption(QStringLiteral("List"), 5085, 5460, 1950);
    d.list(fieldLabels(), 5085, 5745, 1950, 1080);
    d.step(QStringLiteral("List"), 7290, 5760);
    d.step(QStringLiteral("Print"), 7290, 6150);
    d.line(7035, 5887, 7290, 5887);
    d.line(7035, 6277, 7290, 6277);

    // Legend, in a box of its own.
    auto* legend = new QFrame(root);
    legend->setObjectName(QStringLiteral("FrameLeyenda"));
    legend->setFrameShape(QFrame::Box);
    Fields::setBackColor(legend, LightGrey);
    placeTw(legend, 8610, 7005, 1395, 840);
    d.legend(8700, 7050, 255, 960);
}

void FormReg1SelGrabacion::setTabOrder() {
    setFilterTabOrder({ListFiltros, LabOpcionSQL});
}

// ---------------------------------------------------------------------------------------------
// Load and the initial state

void FormReg1SelGrabacion::clearVariables() {
    // Empties the window's own variables and leaves the copies in KindState and
    // MemoSelGraOpcionSQL alone; a selection still being built is read back from those at the next
    // load.
    Campo.clear();
    Criterio.clear();
    ValFiltro.clear();
    Union.clear();
    UnionTexto.clear();
    Descripcion.clear();
    Condiciones.fill(QString());
    Condicion.clear();
}

// Form_Load's own steps, on every call: the design's item counts and prompts, and the initial state.
void FormReg1SelGrabacion::everyFormLoad() {
    // The counts have to be taken while the lists still hold their prompts. The prompt is the last
    // item, so count - 1 selects it and its text can be remembered; for the sort list
    // ValoresInicio needs that text to put the prompt back.
    NumElemCampo = ComboCampo->count();
    NumElemCriterio = ComboCriterio->count();
    NumElemCampoOrden = ComboCampoOrden->count();
    // BtnAnadir_Click compares the box with this text to tell that no value has been typed.
    TextoValFiltro = TxtValFiltro->text();
    ComboCampo->setCurrentIndex(NumElemCampo - 1);
    TextoCampo = ComboCampo->currentText();
    ComboCriterio->setCurrentIndex(NumElemCriterio - 1);
    TextoCriterio = ComboCriterio->currentText();
    ComboCampoOrden->setCurrentIndex(NumElemCampoOrden - 1);
    TextoCampoOrden = ComboCampoOrden->currentText();
    ValoresInicio();
}

// Reached from Form_Unload and from destroyControls, there before the root widget is deleted.
void FormReg1SelGrabacion::unloadSteps() {
    clearVariables();
    forgetFilterControls();
}

void FormReg1SelGrabacion::ValoresInicio() {
    showIdleFilters();

    ComboCampoOrden->setEnabled(false);
    // Puts back the prompt that chooseSortForBuilding takes out. With a full count of 2, a list of
    // 1 gets it again and a list of 2 is left as it is, so repeated calls add no second prompt.
    if (ComboCampoOrden->count() < NumElemCampoOrden) C::appendItem(ComboCampoOrden, TextoCampoOrden);
    ComboCampoOrden->setCurrentIndex(NumElemCampoOrden - 1);
    ComboCriterioOrden->setEnabled(false);
    ComboCriterioOrden->setCurrentIndex(0);
}

// The sort lists while filters are being added or All is chosen: "Field" and "Histórical".
void FormReg1SelGrabacion::chooseSortForBuilding() {
    // Runs for every filter added, so the prompt is removed at the full count alone; a second call
    // finds one item fewer and removes nothing.
    if (ComboCampoOrden->count() == NumElemCampoOrden) C::removeItem(ComboCampoOrden, NumElemCampoOrden - 1);
    ComboCampoOrden->setCurrentIndex(0);
    ComboCriterioOrden->setCurrentIndex(0);
}

void FormReg1SelGrabacion::CargaReg1SelGrabacion() {
    if (!isLoaded()) return;
    // Stands before beginLoad() so that failures of the entry check and of the load fall under one
    // report.
    const FailureReport load;
    // False means that the check's Cancel has asked for another window, so nothing more is filled
    // in here.
    if (!beginLoad()) return;
    KindState& s = grabacion();
    LabNumRegTotal->setText(QString::number(s.Cont));
    if (showKeptSelection(s)) return;
    // The selection being built is taken up again, filters added.
    Descripcion = s.MemoSelValorFiltro;
    // Without these the next filter would be joined to an empty condition, and an Accept that
    // works from the groups' conditions would miss the earlier filters.
    Condiciones = f().MemoSelGraOpcionSQL;
    showFiltersAdded();
    chooseSortForBuilding();
    showBuildingCounters(s);
}

// ---------------------------------------------------------------------------------------------
// Building the filters

void FormReg1SelGrabacion::BtnNueva_Click() {
    ValoresInicio();
    // ValoresInicio resets controls but not the conditions; left in place, they would be joined to
    // the filters of the new selection.
    Condiciones.fill(QString());
    startNewSelection();
}

void FormReg1SelGrabacion::BtnTodo_Click() {
    ValoresInicio();
    KindState& s = grabacion();
    chooseAll(s);
    s.MemoSelLista = QString(T::LineEnd);
    chooseSortForBuilding();
    showSortOnly();
}

void FormReg1SelGrabacion::BtnAnadir_Click() {
    const QString typed = TxtValFiltro->text();
    if (typed == TextoValFiltro || Criterio.isEmpty() || Campo.isEmpty() || Fields::isBlank(typed)) return;
    const int item = ComboCampo->currentIndex();
    const auto& fields = RecordingSelection::recordingFields();
    // Guards the lookup below; the prompt's row is the first one past the fields.
    if (item < 0 || item >= static_cast<int>(fields.size())) return;
    const RecordingSelection::Field& field = fields[static_cast<size_t>(item)];
    KindState& s = grabacion();
    describeFilter(ListFiltros->count() == 0, typed);

    // The group's condition: the filter joined to the earlier filters of its own group.
    QString& condition = Condiciones[static_cast<size_t>(field.group)];
    // Writes through the reference into Condiciones. Two Composer filters joined with OR both end
    // up in Condiciones[0], and a Work filter in Condiciones[1]. The AND or OR between two groups
    // is not recorded here, which is why Accept also reads the filter list.
    condition =
        T::joinCondition(condition, Union, RecordingSelection::filterTerm(field, Criterio, ValFiltro));

    s.MemoSelLista = keptListText();

    showPrompts();
    chooseSortForBuilding();
    filterAdded(ctx.platform, f().MensaMax20Filtros);

    // MemoSelNT is 0 while a selection is being built and 2 once it is accepted. The conditions
    // and the description stored next are what CargaReg1SelGrabacion takes up again.
    s.MemoSelNT = 0;
    f().MemoSelGraOpcionSQL = Condiciones;
    s.MemoSelValorFiltro = Descripcion;
}

void FormReg1SelGrabacion::ComboCampo_Click() {
    const int i = ComboCampo->currentIndex();
    const auto& fields = RecordingSelection::recordingFields();
    // On the prompt's row Campo keeps its value. A column name does not tell its table, so
    // BtnAnadir_Click finds the field by row.
    if (i >= 0 && i < static_cast<int>(fields.size())) Campo = fields[static_cast<size_t>(i)].column;
}

// ---------------------------------------------------------------------------------------------
// Accepting

void FormReg1SelGrabacion::BtnAceptar_Click() {
    FormBasesDatos& form = f();
    KindState& s = grabacion();
    DataControl& D = form.Data(Kinds::Grabacion);
    const auto reads = [&] {
        D.setRecordSource(WholeTable);
        D.Refresh();
        if (Condicion == T::AllRecords) {
            s.MemoSelLista = QString(T::LineEnd);
        } else {
            // The filter list is the chain as the user wrote it, joiners included.
            QStringList lines;
            // The first filter takes three lines (field label, criterion, quoted value) and each
            // later one four, starting with AND or OR, so two filters make seven. If the lines do
            // not fit this pattern, chainOf returns an empty chain and the groups' conditions are
            // joined with AND instead.
            for (int i = 0; i < ListFiltros->count(); ++i)
                lines << ListFiltros->item(i)->text();
            // Runs the linked kinds' queries on their own data controls. If the Composer filters
            // find 3 and 8 and an AND Work filter finds 5, w is "((IdCompositor=3 OR
            // IdCompositor=8) AND (IdObra=5))". Being plain text, it is not affected by the
            // restore that follows.
            const QString w =
                RecordingSelection::recordingCondition(form, Condiciones, RecordingSelection::chainOf(lines));
            // The linked kinds go back to their whole tables before the selection is put in force, so that
            // a failure leaves in force either the whole table or the selection accepted before.
            RecordingSelection::restoreLinkedKinds(form);
            D.setRecordSource(RecordingSelection::recordingQuery(w));
            D.Refresh();
        }
        // Comes after the last Refresh of either branch, so it works on the set that stays in
        // force.
        countSelected(D);
    };
    // When the reads are refused, the steps below are skipped and nothing is recorded as accepted.
    if (!acceptReads(ctx, D, WholeTable, s, reads)) return;
    keepAccepted(s);
    clearVariables();
    s.MemoSelNT = 2;
    // clearVariables has emptied just the window's copy; this one belongs to the data form and has
    // to be emptied separately.
    f().MemoSelGraOpcionSQL.fill(QString());
    // Read before ValoresInicio puts the controls back to their initial state.
    s.MemoSelValorFiltro = LabOpcionSQL->text();
    ValoresInicio();
}

// The Accept was refused: the linked kinds go back to their whole tables as well (a failure there is
// reported to the Accept's report, which told the Accept's).
void FormReg1SelGrabacion::forgetRefusedSelection() {
    clearVariables();
    // The failure may have come while the group queries were running, which leaves linked kinds on
    // partial sets.
    ctx.module1.readOrReport([this] { RecordingSelection::restoreLinkedKinds(f()); });
}

// The state passed in is not used: the Recording's kept conditions lie in the data form, outside
// its KindState, so the whole form is handed on.
void FormReg1SelGrabacion::resetKeptSelection(KindState&) {
    resetRecordingSelection(f());
}
