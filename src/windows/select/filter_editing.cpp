/*
 * Builds and drives the controls with which a selection of records is put together filter by
 * filter. The controls are made first and connected last; from then on each handler fills the
 * selection's variables or moves the controls to their next state. New empties the variables, each
 * filter added is put into words and counted, and AND or OR opens the controls for another. The
 * running count lives in the text of LabNumFiltros and is parsed back from it, so that label is
 * state as well as display. Accept runs the window's reads through acceptReads(), which either
 * leaves the new set in force or goes back to the whole table.
 */
#include "filter_editing.h"

#include "core/app_context.h"
#include "data/data_control.h"
#include "data/data_forms.h"
#include "data/errors.h"
#include "data/value_text.h"
#include "platform/controls.h"
#include "platform/focus.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "select_controls.h"
#include "select_texts.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cmath>
#include <vector>

namespace T = SelectTexts;
using namespace SelectControls;

namespace {

using Fields::LightGrey;
using Fields::White;
constexpr std::uint32_t DarkGrey = 0x808080;

} // namespace

// ---------------------------------------------------------------------------------------------
// The design

void FilterEditing::buildFilterControls(QObject* owner, QWidget* root, const QStringList& fields,
                                        int valueMaxLength, const QStringList& sorts,
                                        const QStringList& directions) {
    BtnNueva = makeButton(root, QStringLiteral("BtnNueva"), QStringLiteral("New"),
                          QStringLiteral("New Selection"), 3960, 330, 1215, 330);
    BtnTodo = makeButton(root, QStringLiteral("BtnTodo"), QStringLiteral("All"),
                         QStringLiteral("All Records"), 6180, 1380, 1215, 330);

    ComboCampo =
        makeCombo(root, QStringLiteral("ComboCampo"), fields, QStringLiteral("Choose Field"), 3375, 750);
    // The prompt goes in after the criteria, so positions 0 to CriterionCount - 1 are those of
    // criterionLabel(), the same index ComboCriterio_Click() hands to criterionOperator().
    QStringList criteria;
    for (int i = 0; i < T::CriterionCount; ++i)
        criteria << T::criterionLabel(i);
    criteria << T::CriterionPrompt;
    ComboCriterio = makeCombo(root, QStringLiteral("ComboCriterio"), criteria,
                              QStringLiteral("Choose Criteria"), 3375, 1170);

    TxtValFiltro = new TextBox(root);
    TxtValFiltro->setObjectName(QStringLiteral("TxtValFiltro"));
    entryLook(TxtValFiltro);
    TxtValFiltro->setMaxLengthLimit(valueMaxLength);
    TxtValFiltro->setTextFromCode(T::ValuePrompt);
    TxtValFiltro->setToolTip(QStringLiteral("Insert Value"));
    // Selecting the text on focus would serve nothing: TxtValFiltro_GotFocus() empties the box.
    TxtValFiltro->selectAllOnFocus = false;
    TxtValFiltro->forbiddenChars = QString(T::LineEnd);
    placeTw(TxtValFiltro, 3375, 1590, 2385, 375);

    BtnY = makeButton(root, QStringLiteral("BtnY"), QStringLiteral("AND"), QStringLiteral("Intersection"),
                      3090, 2085, 510, 330);
    BtnO = makeButton(root, QStringLiteral("BtnO"), QStringLiteral("OR"), QStringLiteral("Union"), 3090, 2445,
                      510, 330);
    BtnAnadir = makeButton(root, QStringLiteral("BtnAnadir"), QStringLiteral("Add..."),
                           QStringLiteral("Add Filter"), 3960, 2250, 1215, 330);

    ComboCampoOrden =
        makeCombo(root, QStringLiteral("ComboCampoOrden"), sorts, QStringLiteral("Choose Field"), 3375, 3660);
    ComboCriterioOrden = makeCombo(root, QStringLiteral("ComboCriterioOrden"), directions,
                                   QStringLiteral("Choose Criteria"), 3375, 4080);
    BtnAceptar = makeButton(root, QStringLiteral("BtnAceptar"), QStringLiteral("Accept"),
                            QStringLiteral("Accept Selection"), 3960, 4590, 1215, 330);

    ListFiltros = new QListWidget(root);
    ListFiltros->setObjectName(QStringLiteral("ListFiltros"));
    entryLook(ListFiltros);
    ListFiltros->setToolTip(QStringLiteral("Filters"));
    ListFiltros->setSelectionMode(QAbstractItemView::SingleSelection);
    placeTw(ListFiltros, 195, 345, 2385, 3885);

    LabOpcionSQL = new TextBox(root);
    LabOpcionSQL->setObjectName(QStringLiteral("LabOpcionSQL"));
    entryLook(LabOpcionSQL);
    LabOpcionSQL->setReadOnly(true);
    LabOpcionSQL->setToolTip(QStringLiteral("Filters"));
    placeTw(LabOpcionSQL, 195, 4215, 2385, 375);

    // New and All are left out since one of them has to begin a selection. The filter list and the
    // readable line are left out too, as they only show.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboCampo, ComboCriterio, TxtValFiltro, BtnY, BtnO, BtnAnadir,
                                         ComboCampoOrden, ComboCriterioOrden, BtnAceptar})
        w->setEnabled(false);

    // Connected after the lists are filled and the prompt is set, so building runs none of these
    // handlers. `owner` is the context object: Qt drops the connections when it is destroyed, and
    // until then the lambdas use `this`, which has to live as long.
    QObject::connect(BtnNueva, &QPushButton::clicked, owner, [this] { BtnNueva_Click(); });
    QObject::connect(BtnTodo, &QPushButton::clicked, owner, [this] { BtnTodo_Click(); });
    QObject::connect(BtnY, &QPushButton::clicked, owner, [this] { BtnY_Click(); });
    QObject::connect(BtnO, &QPushButton::clicked, owner, [this] { BtnO_Click(); });
    QObject::connect(BtnAnadir, &QPushButton::clicked, owner, [this] { BtnAnadir_Click(); });
    QObject::connect(BtnAceptar, &QPushButton::clicked, owner, [this] { BtnAceptar_Click(); });
    QObject::connect(ComboCampo, &QComboBox::currentIndexChanged, owner, [this] { ComboCampo_Click(); });
    QObject::connect(ComboCriterio, &QComboBox::currentIndexChanged, owner,
                     [this] { ComboCriterio_Click(); });
    QObject::connect(TxtValFiltro, &QLineEdit::textChanged, owner, [this] { TxtValFiltro_Change(); });
    Fields::onGotFocus(TxtValFiltro, [this] { TxtValFiltro_GotFocus(); });
}

void FilterEditing::buildFilterCounters(QWidget* root, int fieldsPerRecord, LetterLefts letters) {
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    auto counter = [root, centred](const QString& name, const QString& text, const QString& tip, double l,
                                   double t) { return makeCounter(root, name, text, l, t, tip, centred); };
    // Only the letter's position varies; it is not kept, as nothing changes it later.
    auto letter = [root](const QString& name, const QString& text, double l, double t) {
        makeLabel(root, name, text, {l, t, 240, 240}, Qt::AlignLeft | Qt::AlignVCenter, 8.25, 0);
    };
    const QString fields = QString::number(fieldsPerRecord);

    LabNumFiltros = counter(QStringLiteral("LabNumFiltros"), QStringLiteral("0"),
                            QStringLiteral("No. of Selected Filters"), 2655, 3120);
    letter(QStringLiteral("Label7"), QStringLiteral("Fl"), letters.filters, 3120);

    LabNumRegTotal = counter(QStringLiteral("LabNumRegTotal"), QStringLiteral("0"),
                             QStringLiteral("Total No. of Records"), 6930, 1770);
    letter(QStringLiteral("Label8"), QStringLiteral("R"), letters.total, 1770);
    // The field counts are fixed when built, so these two labels are not kept in members, unlike
    // the four counters that later steps rewrite.
    counter(QStringLiteral("LabNumCampos"), fields, QStringLiteral("No. of Fields per Record"), 6930, 2055);
    letter(QStringLiteral("Label9"), QStringLiteral("F"), letters.total, 2055);

    LabNumReg = counter(QStringLiteral("LabNumReg"), QStringLiteral("0"),
                        QStringLiteral("No. of Selected Records"), 6090, 3990);
    letter(QStringLiteral("Label10"), QStringLiteral("R"), letters.selection, 3990);
    counter(QStringLiteral("LabNumCamposSeleccion"), fields,
            QStringLiteral("No. of Fields per Selected Record"), 6090, 4275);
    letter(QStringLiteral("Label11"), QStringLiteral("F"), letters.selection, 4275);
    LabNumRegFiltros = counter(QStringLiteral("LabNumRegFiltros"), QStringLiteral("0"),
                               QStringLiteral("No. of Selected Filters"), 6090, 4560);
    letter(QStringLiteral("Label12"), QStringLiteral("Fl"), letters.selection, 4560);
}

void FilterEditing::buildKindRows(QWidget* root, const QStringList& titles, int ownTab,
                                  const QString& ownTitle) {
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    for (int tab = 0; tab < titles.size(); ++tab) {
        // Row 0 stands at 1200, row 2 at 1200 + 780 = 1980. LabBaseDatos is set only when ownTab
        // is an index of titles.
        const double top = 1200 + 390 * tab;
        if (tab == ownTab)
            LabBaseDatos = makeLabel(root, QStringLiteral("LabBaseDatos"), ownTitle, {8100, top, 1770, 300},
                                     centred, 9, 0, White);
        else
            makeLabel(root, QStringLiteral("LabKind%1").arg(tab), titles[tab], {8100, top, 1770, 300},
                      centred, 9, DarkGrey, LightGrey);
    }
}

void FilterEditing::setFilterTabOrder(std::initializer_list<QWidget*> rest) {
    // Add... comes before AND and OR here, although it is made after them: a value is typed and
    // added before a joiner can be chosen.
    std::vector<QWidget*> chain{BtnNueva,  BtnTodo, ComboCampo, ComboCriterio,   TxtValFiltro,
                                BtnAnadir, BtnY,    BtnO,       ComboCampoOrden, ComboCriterioOrden,
                                BtnAceptar};
    chain.insert(chain.end(), rest);
    setTabChain(chain);
}

void FilterEditing::forgetFilterControls() {
    // Nothing is deleted here, only the pointers are cleared. The other steps use them without a
    // test for null, so none may run between this and the next build.
    BtnNueva = BtnTodo = BtnY = BtnO = BtnAnadir = BtnAceptar = nullptr;
    ComboCampo = ComboCriterio = ComboCampoOrden = ComboCriterioOrden = nullptr;
    TxtValFiltro = LabOpcionSQL = nullptr;
    ListFiltros = nullptr;
    LabNumFiltros = LabNumRegTotal = LabNumReg = LabNumRegFiltros = LabBaseDatos = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The states

void FilterEditing::showIdleFilters() {
    // Puts the prompts back even though the lists are disabled: choosing an item from code works
    // all the same, and runs the lists' handlers. The sort lists are not touched.
    BtnNueva->setEnabled(true);
    BtnTodo->setEnabled(true);
    BtnAnadir->setEnabled(false);
    BtnY->setEnabled(false);
    BtnO->setEnabled(false);
    BtnAceptar->setEnabled(false);

    ComboCampo->setEnabled(false);
    ComboCriterio->setEnabled(false);
    showPrompts();

    TxtValFiltro->setEnabled(false);
    TxtValFiltro->setTextFromCode(textoValor());
}

void FilterEditing::showPrompts() {
    // itemsCampo() and itemsCriterio() count the prompt too. With 5, a list of 4 items gets the
    // prompt at index 4 and index 4 is chosen; a list already at 5 is not given a second one. The
    // prompts' texts must have been taken at load before this runs.
    if (ComboCampo->count() < itemsCampo()) appendItem(ComboCampo, TextoCampo);
    if (ComboCriterio->count() < itemsCriterio()) appendItem(ComboCriterio, TextoCriterio);
    ComboCampo->setCurrentIndex(itemsCampo() - 1);
    ComboCriterio->setCurrentIndex(itemsCriterio() - 1);
}

void FilterEditing::chooseFirstItems() {
    // The reverse of showPrompts(): a list at its full count loses its last item, the prompt. If
    // the prompt was the chosen item, removeItem() leaves none chosen, so choosing item 0 is a
    // change and runs the handler. A list already on item 0 raises nothing, as Qt signals only a
    // change of index.
    if (ComboCampo->count() == itemsCampo()) removeItem(ComboCampo, itemsCampo() - 1);
    if (ComboCriterio->count() == itemsCriterio()) removeItem(ComboCriterio, itemsCriterio() - 1);
    ComboCampo->setCurrentIndex(0);
    ComboCriterio->setCurrentIndex(0);
}

void FilterEditing::startNewSelection() {
    // Campo and Criterio are not cleared with the rest; choosing the first items below runs the
    // lists' handlers, and Criterio is filled again there. An empty Union means that no joiner
    // precedes the first filter. AND, OR, the sort lists and Accept keep the state they had.
    Condicion.clear();
    Union.clear();
    UnionTexto.clear();
    ValFiltro.clear();
    Descripcion.clear();
    LabNumFiltros->setText(QStringLiteral("0"));
    LabOpcionSQL->setTextFromCode(QString());
    TxtValFiltro->setTextFromCode(textoValor());
    ListFiltros->clear();
    chooseFirstItems();
    ComboCampo->setEnabled(true);
    ComboCriterio->setEnabled(true);
    TxtValFiltro->setEnabled(true);
    BtnAnadir->setEnabled(true);
}

void FilterEditing::startNextFilter(const QString& joiner, QPushButton* pressed) {
    chooseFirstItems();
    // The joiner is kept twice: with its spaces for the condition, and as the button's bare
    // caption for the readable text and the filter list.
    Union = joiner;
    UnionTexto = pressed->text();
    BtnY->setEnabled(false);
    BtnO->setEnabled(false);
    ComboCampo->setEnabled(true);
    ComboCriterio->setEnabled(true);
    TxtValFiltro->setEnabled(true);
    BtnAnadir->setEnabled(true);
    // The sort order cannot be chosen while a filter is half made; showFiltersAdded() gives the
    // sort lists back.
    ComboCampoOrden->setEnabled(false);
    ComboCriterioOrden->setEnabled(false);
}

void FilterEditing::chooseAll(const KindState& s) {
    // A marker stands where the condition would be, and the texts and filter list describing one
    // are emptied to match.
    Condicion = T::AllRecords;
    Descripcion.clear();
    LabNumFiltros->setText(QStringLiteral("0"));
    LabNumRegTotal->setText(QString::number(s.Cont));
    LabOpcionSQL->setTextFromCode(QString());
    ListFiltros->clear();
}

void FilterEditing::showSortOnly() {
    // Add..., AND and OR are not among the controls set here and keep the state they had.
    TxtValFiltro->setEnabled(false);
    ComboCampo->setEnabled(false);
    ComboCriterio->setEnabled(false);
    ComboCampoOrden->setEnabled(true);
    ComboCriterioOrden->setEnabled(true);
    BtnAceptar->setEnabled(true);
}

void FilterEditing::showFiltersAdded() {
    // AND and OR are not set here, as they depend on the number of filters; filterAdded() sets
    // them after this call.
    TxtValFiltro->setTextFromCode(textoValor());
    ComboCampo->setEnabled(false);
    ComboCriterio->setEnabled(false);
    TxtValFiltro->setEnabled(false);
    ComboCampoOrden->setEnabled(true);
    ComboCriterioOrden->setEnabled(true);
    BtnAceptar->setEnabled(true);
    BtnAnadir->setEnabled(false);
}

void FilterEditing::filterAdded(Platform& platform, const QString& tooMany) {
    // The label holds the count, so it has to be raised before the limit is tested. With 19 shown
    // it becomes 20, which reaches MaxFilters: AND and OR go off, and with them the way to a
    // further filter in this selection. The buttons are set before the message, so the window is
    // already in its new state while the message is up.
    LabNumFiltros->setText(ValueText::number(val(LabNumFiltros->text()) + 1));
    showFiltersAdded();
    if (val(LabNumFiltros->text()) >= MaxFilters) {
        BtnY->setEnabled(false);
        BtnO->setEnabled(false);
        platform.MsgBox(tooMany, MsgStyle::Exclamation);
    } else {
        BtnY->setEnabled(true);
        BtnO->setEnabled(true);
    }
}

void FilterEditing::describeFilter(bool first, const QString& typed) {
    // The labels are read from the lists as they stand, so this has to run before the prompts or
    // the first items are chosen again.
    const QString fieldLabel = ComboCampo->currentText();
    const QString criterionLabel = ComboCriterio->currentText();
    Descripcion =
        T::joinReadable(Descripcion, UnionTexto, T::readablePart(fieldLabel, criterionLabel, typed));
    // The list's lines take the value from ValFiltro, while the readable text above takes it from
    // `typed`.
    const QStringList lines = T::filterLines(first, UnionTexto, fieldLabel, criterionLabel, ValFiltro);
    // Both uses above need the bare caption, so the padding comes after them: "AND" becomes 10
    // characters long. startNextFilter() puts a bare caption in its place before another filter is
    // described.
    UnionTexto = QString(7, QLatin1Char(' ')) + UnionTexto;
    ListFiltros->addItems(lines);
}

QString FilterEditing::keptListText() {
    QStringList all;
    for (int i = 0; i < ListFiltros->count(); ++i) {
        // Each line is read by making it the current one, so the list is left with its last line
        // chosen. An empty list gives listText() an empty list of lines.
        ListFiltros->setCurrentRow(i);
        all << ListFiltros->currentItem()->text();
    }
    return T::listText(all);
}

bool FilterEditing::showKeptSelection(KindState& s) {
    // The list is filled on both ways out, as showBuildingCounters() counts its lines when a
    // selection is taken up again. A MemoSelNT of 0 marks a selection being built; the 2 put in
    // its place stays in the kind's state, so the next opening is at rest too.
    ListFiltros->clear();
    ListFiltros->addItems(T::listLines(s.MemoSelLista));
    // A selection being built without a line to show opens at rest.
    if (s.MemoSelNT == 0 && s.MemoSelLista.size() == 1) s.MemoSelNT = 2;
    if (s.MemoSelNT == 0) return false;
    ValoresInicio();
    // Written after ValoresInicio(), so that what the resting state shows in these controls cannot
    // replace the kept values.
    LabOpcionSQL->setTextFromCode(s.MemoSelValorFiltro);
    LabOpcionSQL->setToolTip(s.MemoSelValorFiltro);
    LabNumReg->setText(QString::number(s.ContSel));
    LabNumFiltros->setText(QString::number(s.ContFil));
    LabNumRegFiltros->setText(LabNumFiltros->text());
    return true;
}

void FilterEditing::showBuildingCounters(const KindState& s) {
    // Two counts of filters stand side by side: this one is worked out from the lines of the list
    // being built, the next comes from ContFil, kept by the last Accept. The list has to be filled
    // before this runs.
    LabNumFiltros->setText(T::filterCountText(ListFiltros->count()));
    LabNumRegFiltros->setText(QString::number(s.ContFil));
    LabNumReg->setText(QString::number(s.ContSel));
    const bool full = val(LabNumFiltros->text()) >= MaxFilters;
    BtnY->setEnabled(!full);
    BtnO->setEnabled(!full);
}

void FilterEditing::countSelected(DataControl& D) {
    // An empty set has no record to move to, so it is shown as 0 without moving. Otherwise the
    // count is read while on the last record, and the control is left on the first.
    if (D.RecordCount() != 0) {
        D.MoveLast();
        LabNumReg->setText(QString::number(D.RecordCount()));
        D.MoveFirst();
    } else {
        LabNumReg->setText(QStringLiteral("0"));
    }
}

void FilterEditing::keepAccepted(KindState& s) {
    LabNumRegFiltros->setText(LabNumFiltros->text());
    // Taken from the label, so countSelected() has to run first. Posicion 1 matches the first
    // record, where it leaves the control.
    s.ContSel = clampedInteger(val(LabNumReg->text()));
    s.ContFil = clampedInteger(std::nearbyint(val(LabNumFiltros->text())));
    s.Posicion = 1;
    LabOpcionSQL->setTextFromCode(Descripcion);
    LabOpcionSQL->setToolTip(Descripcion);
}

bool FilterEditing::acceptReads(AppContext& ctx, DataControl& D, const QString& wholeTable, KindState& s,
                                const std::function<void()>& reads) {
    // Holds the error number of the read that failed, or nothing when all went through. The second
    // function only picks the sentence for that number.
    const std::optional<int> refused = ctx.module1.readFailure(
        [&] {
            // Lives as long as this lambda, so the shared lock is given up before the recovery
            // below starts its own reads.
            Database::ReadTransaction shared(ctx.db);
            reads();
        },
        [&](int number) {
            if (number == ErrNo::QueryTooComplex) return ctx.formBasesDatos.MensaError3360;
            // Refused by another program's lock, the selection being built is kept for another Accept.
            if (ErrNo::causeOf(number, false) == ErrNo::Cause::InUse)
                return ctx.formBasesDatos.errorMessage(number, Sentences::Typed::Yes);
            return QString();
        });
    if (!refused) return true;
    // Another program's lock stops the Accept at its first read, before the set in force is replaced.
    if (ErrNo::causeOf(*refused, false) == ErrNo::Cause::InUse) return false;
    // From here on the selection being built is lost, whether or not the whole table opens.
    forgetRefusedSelection();
    // A failure in here is handled by readOrReport(); what came of it is judged below from the
    // record source D ends up with.
    ctx.module1.readOrReport([&] {
        D.setRecordSource(wholeTable);
        D.Refresh();
        if (D.RecordCount() != 0) D.MoveFirst();
    });
    // A refresh that fails leaves the record source of the set in force.
    if (D.RecordSource() == wholeTable) {
        // State and labels change together, and only once the whole table is in force; otherwise
        // the counters would describe a set that is not the one shown.
        resetKeptSelection(s);
        s.ContSel = D.RecordCount();
        s.ContFil = 0;
        s.Posicion = 1;
        LabNumReg->setText(QString::number(s.ContSel));
        LabNumFiltros->setText(QStringLiteral("0"));
        LabNumRegFiltros->setText(QStringLiteral("0"));
        LabOpcionSQL->setTextFromCode(QString());
        LabOpcionSQL->setToolTip(QString());
        ListFiltros->clear();
    }
    // Reached on both outcomes, so the controls come to rest even when the whole table could not
    // be opened.
    ValoresInicio();
    return false;
}

// ---------------------------------------------------------------------------------------------
// Handlers

void FilterEditing::BtnY_Click() {
    startNextFilter(QStringLiteral(" AND "), BtnY);
}

void FilterEditing::BtnO_Click() {
    startNextFilter(QStringLiteral(" OR "), BtnO);
}

void FilterEditing::ComboCriterio_Click() {
    const QString op = T::criterionOperator(ComboCriterio->currentIndex());
    // An index without an operator leaves Criterio with the one chosen before.
    if (!op.isEmpty()) Criterio = op;
}

void FilterEditing::TxtValFiltro_Change() {
    // What the box does not take arrives only by pasting, and is taken out again at once.
    const QString takeable = T::takeableValue(TxtValFiltro->text());
    // ValFiltro is assigned only from text that takeableValue() returns unchanged, so a pasted
    // character it drops does not get into the condition's value.
    if (takeable != TxtValFiltro->text()) {
        TxtValFiltro->setTextFromCode(takeable);
        return;
    }
    ValFiltro = TxtValFiltro->text();
}

void FilterEditing::TxtValFiltro_GotFocus() {
    // Empties the box each time it gets the focus, a value typed earlier as well as the prompt.
    // AND and OR stay off while a value is typed, until filterAdded() decides on them again.
    TxtValFiltro->setTextFromCode(QString());
    BtnY->setEnabled(false);
    BtnO->setEnabled(false);
}
