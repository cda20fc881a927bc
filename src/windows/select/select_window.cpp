/*
 * Lets the user build a selection of one kind's records filter by filter, choose a sort order and
 * run the result as the record source of that kind. Each added filter extends Condicion by one
 * term and copies the unfinished selection into the kind's KindState, from which restore() can
 * take it up again. Accept makes the query from Condicion, CampoOrden and CriterioOrden, keeps the
 * sort choice and returns the window to its resting state through ValoresInicio(). The controls
 * must be built before Form_Load() runs, because it records the item counts and prompt texts that
 * later steps compare against.
 */
#include "select_window.h"

#include "core/app_context.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "select_controls.h"
#include "select_texts.h"
#include "windows/common/backdrop.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace T = SelectTexts;
using namespace SelectControls;

namespace {

using Fields::LightGrey;
using Fields::Navy;
using Fields::White;

} // namespace

SelectWindow::SelectWindow(AppContext& c, const SelectKind& kind)
    : AppWindow(c, kind.number, WindowRegistry::formName(kind.number)), kind_(kind) {}

// The controls go while the window's members still live: nothing they signal on the way may reach a
// half-destroyed window.
SelectWindow::~SelectWindow() {
    if (QWidget* r = root()) {
        // Drops the window's pointers first, List2 among them, before the widgets they name are
        // deleted.
        Form_Unload();
        delete r;
    }
}

// Looks the form up through ctx at each call instead of keeping a reference. data() and state() go
// through it with the kind's dataIndex, so both reach the entry of the same kind.
DataForm& SelectWindow::form() const {
    return ctx.dataForm(kind_.group());
}
DataControl& SelectWindow::data() const {
    return form().Data(kind_.dataIndex());
}
KindState& SelectWindow::state() const {
    return form().state(kind_.dataIndex());
}
FormBasesDatos& SelectWindow::texts() const {
    return ctx.formBasesDatos;
}

// ---------------------------------------------------------------------------------------------
// The design

void SelectWindow::build(QWidget* root) {
    buildCommon(root);
    buildDiagram(root);
    buildKindColumn(root);
    buildWorkingControls(root);
    buildFilterCounters(root, kind_.kind->fieldsPerRecord, {3225, 7500, 6660});
    // Has to come last: it names List2, made in buildDiagram(), and controls made in
    // buildWorkingControls().
    setTabOrder();
}

void SelectWindow::buildCommon(QWidget* root) {
    Backdrop::build(root);

    makeLabel(root, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), {5205, 7890, 1200, 180},
              Qt::AlignHCenter | Qt::AlignTop, 6.75, Navy);
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    makeLabel(root, QStringLiteral("Label2"), QStringLiteral("New Selection"), {195, 75, 2385, 255}, centred,
              9, Navy, Transparent, true);
    makeLabel(root, QStringLiteral("Label3"), QStringLiteral("Field - Criteria - Filter"),
              {195, 4620, 2385, 225}, centred, 6.75, Navy);
    makeLabel(root, QStringLiteral("Label4"), QStringLiteral("Selection"), {6180, 1110, 1215, 240}, centred,
              8.25, 0, LightGrey);
    makeLabel(root, QStringLiteral("Label5"), QStringLiteral("Order"), {3375, 3405, 2385, 225}, centred, 8.25,
              0, LightGrey);
    makeLabel(root, QStringLiteral("Label6"), QStringLiteral("Current Selection"), {5730, 3705, 1815, 240},
              centred, 8.25, 0, LightGrey);
}

void SelectWindow::buildWorkingControls(QWidget* root) {
    QStringList fields;
    for (const SelectField& field : kind_.filters)
        fields << field.label;
    // The prompt goes after the real fields, so item i of the list matches kind_.filters[i] and
    // the prompt's index falls just past the end of that vector. With 4 filters the fields are
    // items 0 to 3 and the prompt is item 4, which the bounds test in ComboCampo_Click() passes
    // over.
    fields << T::FieldPrompt;
    QStringList sorts;
    for (const SelectField& field : kind_.sorts)
        sorts << field.label;
    // Placed last for the same reason: the sort list's indexes are used directly on kind_.sorts
    // and are kept in the state.
    sorts << T::FieldPrompt;
    QStringList directions;
    for (int i = 0; i < T::DirectionCount; ++i)
        directions << T::directionLabel(i);
    buildFilterControls(this, root, fields, kind_.facts().valueMaxLength, sorts, directions);
    connect(ComboCampoOrden, &QComboBox::currentIndexChanged, this, [this] { ComboCampoOrden_Click(); });
    connect(ComboCriterioOrden, &QComboBox::currentIndexChanged, this,
            [this] { ComboCriterioOrden_Click(); });
}

// The group's seven kinds under "Database", one row every 390 twips; the window's own is LabBaseDatos.
void SelectWindow::buildKindColumn(QWidget* root) {
    makeLabel(root, QStringLiteral("Label13"), QStringLiteral("Database"), {8100, 870, 1770, 270},
              Qt::AlignHCenter | Qt::AlignVCenter, 9, 0, LightGrey, true);
    buildKindRows(root, SelectKinds::groupTitles(kind_.group()), kind_.kind->tabIndex, kind_.facts().title);
}

// The drawn workflow along the bottom: nothing in it works.
void SelectWindow::buildDiagram(QWidget* root) {
    // The drawing numbers its controls from 14 in the order of the calls below, so moving or
    // inserting a call renames those drawn after it.
    Diagram d(root, Diagram::StepLook::Buttons);

    // Show - Edit.
    d.caption(QStringLiteral("Show"), 300, 5790, 2310);
    d.scrollBar(300, 6135, 2310, 255);
    d.step(QStringLiteral("Modify"), 300, 6720);
    d.step(QStringLiteral("Remove"), 1515, 6720);
    d.step(QStringLiteral("Accept"), 300, 7110);
    d.step(QStringLiteral("Cancel"), 1515, 7110);

    // List - Print.
    d.caption(QStringLiteral("List"), 2925, 5790, 2385);
    List2 = d.list(kind_.diagramFields, 2925, 6135, 2385, 1275);
    d.step(QStringLiteral("List"), 5445, 6480);
    d.step(QStringLiteral("Print"), 5445, 6870);

    // Add.
    d.caption(QStringLiteral("Add"), 6780, 5790, 1215);
    d.step(QStringLiteral("Save"), 6840, 6135);
    d.step(QStringLiteral("New"), 6840, 6525);
    d.step(QStringLiteral("Undo"), 6840, 6915);

    d.legend(8340, 6135, 330, 1095);
}

void SelectWindow::setTabOrder() {
    if (kind_.facts().listFirstInTabOrder)
        setFilterTabOrder({ListFiltros, List2, LabOpcionSQL});
    else
        setFilterTabOrder({LabOpcionSQL, List2, ListFiltros});
}

// ---------------------------------------------------------------------------------------------
// Load, unload and the resting state

void SelectWindow::clearVariables() {
    // forgetChoices() leaves Union and UnionTexto as they are, so loading has to clear them as
    // well.
    forgetChoices();
    Union.clear();
    UnionTexto.clear();
}

// After Accept, taken or refused: the choices and the selection being built are done with.
void SelectWindow::forgetChoices() {
    Campo.clear();
    Criterio.clear();
    ValFiltro.clear();
    CampoOrden.clear();
    CriterioOrden.clear();
    Condicion.clear();
    Descripcion.clear();
}

void SelectWindow::Form_Load() {
    clearVariables();
    // Records II windows show the total here; Records I windows in their load procedure.
    if (!kind_.recordsOne()) LabNumRegTotal->setText(QString::number(state().Cont));
    // The counts are taken while each list still ends in its prompt. The prompt of the sort list
    // is removed and put back later, and comparing count() with ItemsCampoOrden tells whether it
    // is there.
    ItemsCampo = ComboCampo->count();
    ItemsCriterio = ComboCriterio->count();
    ItemsCampoOrden = ComboCampoOrden->count();
    // Keeps the text the value box starts with; BtnAnadir_Click() treats a box that still shows it
    // as holding no value.
    TextoValor = TxtValFiltro->text();
    ComboCampo->setCurrentIndex(ComboCampo->count() - 1);
    TextoCampo = ComboCampo->currentText();
    ComboCriterio->setCurrentIndex(ComboCriterio->count() - 1);
    TextoCriterio = ComboCriterio->currentText();
    ComboCampoOrden->setCurrentIndex(ComboCampoOrden->count() - 1);
    TextoCampoOrden = ComboCampoOrden->currentText();
    // Runs after the sort list's count and prompt text are recorded, since it uses both to put the
    // prompt back.
    ValoresInicio();
}

void SelectWindow::Form_Unload() {
    forgetFilterControls();
    List2 = nullptr;
}

void SelectWindow::ValoresInicio() {
    const KindState& s = state();
    showIdleFilters();

    ComboCampoOrden->setEnabled(false);
    // A kept sort field is shown without the prompt; otherwise the prompt returns and is chosen.
    // With 5 sort fields ItemsCampoOrden is 6: the prompt is item 5, and a count of 5 means it has
    // been removed.
    if (s.MemoSelCampoOrden >= 0) {
        if (ComboCampoOrden->count() == ItemsCampoOrden) removeItem(ComboCampoOrden, ItemsCampoOrden - 1);
        ComboCampoOrden->setCurrentIndex(s.MemoSelCampoOrden);
    } else {
        if (ComboCampoOrden->count() < ItemsCampoOrden) appendItem(ComboCampoOrden, TextoCampoOrden);
        ComboCampoOrden->setCurrentIndex(ItemsCampoOrden - 1);
    }
    ComboCriterioOrden->setEnabled(false);
    // Index 2 is "Historical", whose direction text "Nada" makes queryText() leave out ORDER BY.
    ComboCriterioOrden->setCurrentIndex(s.MemoSelCriterioOrden >= 0 ? s.MemoSelCriterioOrden : 2);
}

// The sort combos while filters are being added or All is chosen: the stored sort choice, or the
// first sort field and "Historical".
void SelectWindow::chooseSortForBuilding() {
    const KindState& s = state();
    // The count test lets this run once per added filter: after the first time the prompt is gone
    // and its index no longer exists.
    if (ComboCampoOrden->count() == ItemsCampoOrden) removeItem(ComboCampoOrden, ItemsCampoOrden - 1);
    if (s.MemoSelCampoOrden >= 0) {
        ComboCampoOrden->setCurrentIndex(s.MemoSelCampoOrden);
        // Relies on both sort indexes being kept together, as BtnAceptar_Click() does, so testing
        // the field alone is enough.
        ComboCriterioOrden->setCurrentIndex(s.MemoSelCriterioOrden);
    } else {
        ComboCampoOrden->setCurrentIndex(0);
        ComboCriterioOrden->setCurrentIndex(2);
    }
}

void SelectWindow::CargaReg() {
    if (!isLoaded()) return;
    // Records II windows counted at load already; a window loaded earlier without being shown (to
    // print a list) may have counted before records were added since.
    LabNumRegTotal->setText(QString::number(state().Cont));
    restore();
}

void SelectWindow::restore() {
    KindState& s = state();
    // When this returns true, nothing more is restored. Otherwise the texts kept by
    // BtnAnadir_Click() become the selection being built, and the next filter is joined to them.
    if (showKeptSelection(s)) return;
    Condicion = s.MemoSelOpcionSQL;
    Descripcion = s.MemoSelValorFiltro;
    showFiltersAdded();
    chooseSortForBuilding();
    // Called directly because a combo set to the index it already has raises no signal, and
    // CampoOrden and CriterioOrden may have been cleared since.
    ComboCampoOrden_Click();
    ComboCriterioOrden_Click();
    showBuildingCounters(s);
}

// ---------------------------------------------------------------------------------------------
// Building the filters

void SelectWindow::BtnNueva_Click() {
    ValoresInicio();
    startNewSelection();
}

void SelectWindow::BtnAnadir_Click() {
    const QString typed = TxtValFiltro->text();
    // Nothing is added until a field, an operator and a value are present; a typed text identical
    // to the prompt counts as no value.
    if (typed == TextoValor || Criterio.isEmpty() || Campo.isEmpty() || Fields::isBlank(typed)) return;
    KindState& s = state();
    const int fieldIndex = ComboCampo->currentIndex();
    // Must be read before Condicion grows below, since the rewriting of numbers depends on it too.
    const bool first = Condicion.isEmpty();
    describeFilter(first, typed);

    T::Filter filter;
    filter.column = Campo;
    filter.op = Criterio;
    filter.value = ValFiltro;
    const auto& fields = kind_.filters;
    // An index outside the fields leaves numeric false and typeCode 0, so term() would quote the
    // value as text.
    if (fieldIndex >= 0 && fieldIndex < static_cast<int>(fields.size())) {
        filter.numeric = fields[fieldIndex].numeric;
        // TipoOrquesta holds the code of the last field chosen that had one. A field with code 0
        // does not take it over, so its term gets no OrqGrpCor test.
        if (fields[fieldIndex].typeCode > 0) filter.typeCode = TipoOrquesta;
    }
    // Where the kind asks for rewriting, it starts with the second filter: "2.50" stays 2.50 in
    // the first term compared with =, < or > and becomes 2.5 in a later one.
    filter.rewriteNumber = kind_.facts().rewriteNumbers && !first;
    // The first term stands alone, such as Fecha1 > 1700. If Union is " AND ", a second one,
    // Fecha1 < 1800, gives (Fecha1 > 1700 AND Fecha1 < 1800).
    Condicion = T::joinCondition(Condicion, Union, T::term(filter));

    s.MemoSelLista = keptListText();

    showPrompts();
    chooseSortForBuilding();
    ValFiltro = TxtValFiltro->text();
    filterAdded(ctx.platform, texts().MensaMax20Filtros);
    ComboCampoOrden_Click();
    ComboCriterioOrden_Click();
    s.MemoSelNT = 0;
    // Kept after each filter, so restore() can go on with an unfinished selection.
    s.MemoSelOpcionSQL = Condicion;
    s.MemoSelValorFiltro = Descripcion;
}

void SelectWindow::BtnTodo_Click() {
    ValoresInicio();
    chooseAll(state());
    TxtValFiltro->setToolTip(QString());
    chooseSortForBuilding();
    showSortOnly();
    // Accept returns at once while either sort variable is empty, so both are filled here even if
    // the combos did not change index.
    ComboCampoOrden_Click();
    ComboCriterioOrden_Click();
}

void SelectWindow::ComboCampo_Click() {
    const int i = ComboCampo->currentIndex();
    const auto& fields = kind_.filters;
    // On the prompt, or with no item chosen, Campo keeps its earlier value.
    if (i < 0 || i >= static_cast<int>(fields.size())) return;
    Campo = fields[i].column;
    if (fields[i].typeCode > 0) TipoOrquesta = fields[i].typeCode;
}

void SelectWindow::ComboCampoOrden_Click() {
    const int i = ComboCampoOrden->currentIndex();
    const auto& sorts = kind_.sorts;
    if (i >= 0 && i < static_cast<int>(sorts.size())) CampoOrden = sorts[i].column;
}

void SelectWindow::ComboCriterioOrden_Click() {
    const QString direction = T::directionText(ComboCriterioOrden->currentIndex());
    // With no item chosen the text is empty and the last direction stands. "Nada" is not empty, so
    // "Historical" counts as a choice and passes the test in BtnAceptar_Click().
    if (!direction.isEmpty()) CriterioOrden = direction;
}

// ---------------------------------------------------------------------------------------------
// Accepting

void SelectWindow::BtnAceptar_Click() {
    if (CampoOrden.isEmpty() || CriterioOrden.isEmpty()) return;
    KindState& s = state();
    DataControl& D = data();
    // The query replaces the kind's record source only when it runs; a refused one puts the kind back on
    // its whole table, with the trailing blank.
    const auto reads = [&] {
        // With Condicion "Fecha1 > 1700", CampoOrden "Apellidos" and CriterioOrden " ASC", the
        // query ends in WHERE Fecha1 > 1700 ORDER BY Apellidos ASC.
        const QString query = T::queryText(kind_.table(), Condicion, CampoOrden, CriterioOrden);
        // A selection of every record has no filter lines, so the kept list becomes the empty one.
        if (Condicion == T::AllRecords) s.MemoSelLista = QString(T::LineEnd);
        // The order matters: Refresh() runs the source just set, and the count is of the records
        // it brings.
        D.setRecordSource(query);
        D.Refresh();
        countSelected(D);
    };
    // The steps below run only after a successful read, so a refused query does not store its sort
    // choice.
    if (!acceptReads(ctx, D, T::wholeTableAfterError(kind_.table()), s, reads)) return;
    keepAccepted(s);
    // Stored before ValoresInicio() below, which reads both indexes back to show them;
    // chooseSortForBuilding() starts the next selection from them as well.
    s.MemoSelCampoOrden = ComboCampoOrden->currentIndex();
    s.MemoSelCriterioOrden = ComboCriterioOrden->currentIndex();
    forgetChoices();
    s.MemoSelNT = 2;
    // No unfinished condition is left to go on with. MemoSelValorFiltro, which holds Descripcion
    // while filters are being added, takes the label's text instead.
    s.MemoSelOpcionSQL.clear();
    s.MemoSelValorFiltro = LabOpcionSQL->text();
    ValoresInicio();
}

void SelectWindow::forgetRefusedSelection() {
    // Condicion is emptied too, so the next filter added counts as the first of a new selection.
    forgetChoices();
}

void SelectWindow::resetKeptSelection(KindState& s) {
    s.resetSelectionState();
}
