#include "select_recording_window.h"

#include "recording_selection.h"

#include "core/app_context.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/errors.h"
#include "data/value_text.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/kind_pictures.h"
#include "windows/select/select_controls.h"
#include "windows/select/select_kinds.h"
#include "windows/select/select_texts.h"
#include "windows/show/show_widgets.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>

namespace T = SelectTexts;
namespace C = SelectControls;

namespace {

using Fields::Grey;
using Fields::LightGrey;
using Fields::LightYellow;
using Fields::Navy;
using Fields::White;
constexpr std::uint32_t DarkGrey = 0x808080;
constexpr int MaxFilters = 20;
const QString WholeTable = QStringLiteral("SELECT * FROM Grabacion");
const QString SortField = QStringLiteral("Field");
const QString SortDirection = QStringLiteral("Histórical");

} // namespace

FormReg1SelGrabacion::FormReg1SelGrabacion(AppContext& c)
    : RecordingWindow(c, 14, WindowRegistry::formName(14)) {}

// The controls go while the window's members still live.
FormReg1SelGrabacion::~FormReg1SelGrabacion() {
    if (QWidget* r = root()) {
        unloadSteps();
        delete r;
    }
}

FormBasesDatos& FormReg1SelGrabacion::f() const {
    return ctx.formBasesDatos;
}

KindState& FormReg1SelGrabacion::grabacion() const {
    return ctx.formBasesDatos.state(Kinds::Grabacion);
}

QString& FormReg1SelGrabacion::condicionOf(int dataIndex) {
    switch (dataIndex) {
    case Kinds::Compositor:
        return CondicionCompositor;
    case Kinds::Obra:
        return CondicionObra;
    case Kinds::Director:
        return CondicionDirector;
    case Kinds::Orquesta:
        return CondicionOrquesta;
    case Kinds::Soporte:
        return CondicionSoporte;
    case Kinds::Interprete:
        return CondicionInterprete;
    default:
        return CondicionGrabacion;
    }
}

QString& FormReg1SelGrabacion::keptConditionOf(int dataIndex) {
    FormBasesDatos& d = f();
    switch (dataIndex) {
    case Kinds::Compositor:
        return d.MemoSelGraOpcionSQLCompositor;
    case Kinds::Obra:
        return d.MemoSelGraOpcionSQLObra;
    case Kinds::Director:
        return d.MemoSelGraOpcionSQLDirector;
    case Kinds::Orquesta:
        return d.MemoSelGraOpcionSQLOrquesta;
    case Kinds::Soporte:
        return d.MemoSelGraOpcionSQLSoporte;
    case Kinds::Interprete:
        return d.MemoSelGraOpcionSQLInterprete;
    default:
        return d.MemoSelGraOpcionSQLGrabacion;
    }
}

// ---------------------------------------------------------------------------------------------
// The design

void FormReg1SelGrabacion::build(QWidget* root) {
    buildFrame(root);
    buildDiagram(root);
    buildKindColumn(root);
    buildWorkingControls(root);
    buildCounters(root);
    setTabOrder();
}

void FormReg1SelGrabacion::buildFrame(QWidget* root) {
    Fields::setBackColor(root, 0x8000000F);
    auto* shape = new QFrame(root);
    shape->setObjectName(QStringLiteral("Shape1"));
    Fields::setBackColor(shape, Grey);
    placeTw(shape, 90, 90, 10155, 7935);
    C::borderLine(root, 15, 0, 10305, 0, 0x80000014);
    C::borderLine(root, 0, 0, 0, 8115, 0x80000014);
    C::borderLine(root, 0, 8115, 10320, 0, 0x80000015);
    C::borderLine(root, 15, 8100, 10305, 0, 0x80000010);

    auto* fondo = new PictureBox(root);
    fondo->setObjectName(QStringLiteral("ImagenFondo"));
    fondo->Stretch = true;
    fondo->moveTw(3360, 210);
    fondo->setSizeTw(6750, 5445);
    fondo->setPicture(backgroundPicture());
    fondo->ignoreClicks = true;

    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    C::makeLabel(root, QStringLiteral("Label1"), QStringLiteral("- Tavorindela -"), 5220, 7890, 1200, 180,
                 6.75, Qt::AlignHCenter | Qt::AlignTop, Navy);
    C::makeLabel(root, QStringLiteral("Label2"), QStringLiteral("New Selection"), 195, 135, 2385, 195, 6.75,
                 centred, Navy);
    C::makeLabel(root, QStringLiteral("Label3"), QStringLiteral("Field - Criteria - Filter"), 195, 4620, 2385,
                 195, 6.75, centred, Navy);
    C::makeLabel(root, QStringLiteral("Label4"), QStringLiteral("Selection"), 6180, 330, 1215, 300, 9,
                 centred, Navy, White);
    C::makeLabel(root, QStringLiteral("Label5"), QStringLiteral("Order"), 3960, 3285, 1215, 300, 9, centred,
                 0, White);
    C::makeLabel(root, QStringLiteral("Label6"), QStringLiteral("Current Selection"), 7080, 4635, 1215, 195,
                 6.75, Qt::AlignLeft | Qt::AlignVCenter, Navy);
}

void FormReg1SelGrabacion::buildWorkingControls(QWidget* root) {
    BtnNueva = C::makeButton(root, QStringLiteral("BtnNueva"), QStringLiteral("New"),
                             QStringLiteral("New Selection"), 3960, 330, 1215, 330);
    BtnTodo = C::makeButton(root, QStringLiteral("BtnTodo"), QStringLiteral("All"),
                            QStringLiteral("All Records"), 6180, 1380, 1215, 330);

    QStringList fields;
    for (const RecordingSelection::Field& field : RecordingSelection::recordingFields())
        fields << field.label;
    fields << T::FieldPrompt;
    ComboCampo =
        C::makeCombo(root, QStringLiteral("ComboCampo"), fields, QStringLiteral("Choose Field"), 3375, 750);
    QStringList criteria;
    for (int i = 0; i < T::CriterionCount; ++i)
        criteria << T::criterionLabel(i);
    criteria << T::CriterionPrompt;
    ComboCriterio = C::makeCombo(root, QStringLiteral("ComboCriterio"), criteria,
                                 QStringLiteral("Choose Criteria"), 3375, 1170);

    TxtValFiltro = new TextBox(root);
    TxtValFiltro->setObjectName(QStringLiteral("TxtValFiltro"));
    C::entryLook(TxtValFiltro);
    TxtValFiltro->setMaxLengthLimit(Kinds::byData(1, Kinds::Grabacion).select.valueMaxLength);
    TxtValFiltro->setTextFromCode(T::ValuePrompt);
    TxtValFiltro->setToolTip(QStringLiteral("Insert Value"));
    TxtValFiltro->selectAllOnFocus = false;
    TxtValFiltro->forbiddenChars = QString(T::LineEnd);
    placeTw(TxtValFiltro, 3375, 1590, 2385, 375);

    BtnY = C::makeButton(root, QStringLiteral("BtnY"), QStringLiteral("AND"), QStringLiteral("Intersection"),
                         3090, 2085, 510, 330);
    BtnO = C::makeButton(root, QStringLiteral("BtnO"), QStringLiteral("OR"), QStringLiteral("Union"), 3090,
                         2445, 510, 330);
    BtnAnadir = C::makeButton(root, QStringLiteral("BtnAnadir"), QStringLiteral("Add..."),
                              QStringLiteral("Add Filter"), 3960, 2250, 1215, 330);

    // Recordings have no order: the sort lists are shown and do nothing.
    ComboCampoOrden = C::makeCombo(root, QStringLiteral("ComboCampoOrden"), {SortField, T::FieldPrompt},
                                   QStringLiteral("Choose Field"), 3375, 3660);
    ComboCriterioOrden = C::makeCombo(root, QStringLiteral("ComboCriterioOrden"), {SortDirection},
                                      QStringLiteral("Choose Criteria"), 3375, 4080);
    BtnAceptar = C::makeButton(root, QStringLiteral("BtnAceptar"), QStringLiteral("Accept"),
                               QStringLiteral("Accept Selection"), 3960, 4590, 1215, 330);

    ListFiltros = new QListWidget(root);
    ListFiltros->setObjectName(QStringLiteral("ListFiltros"));
    C::entryLook(ListFiltros);
    ListFiltros->setToolTip(QStringLiteral("Filters"));
    ListFiltros->setSelectionMode(QAbstractItemView::SingleSelection);
    placeTw(ListFiltros, 195, 345, 2385, 3885);

    LabOpcionSQL = new TextBox(root);
    LabOpcionSQL->setObjectName(QStringLiteral("LabOpcionSQL"));
    C::entryLook(LabOpcionSQL);
    LabOpcionSQL->setReadOnly(true);
    LabOpcionSQL->setToolTip(QStringLiteral("Filters"));
    placeTw(LabOpcionSQL, 195, 4215, 2385, 375);

    for (QWidget* w :
         std::initializer_list<QWidget*>{ComboCampo, ComboCriterio, TxtValFiltro, BtnY, BtnO, BtnAnadir,
                                         ComboCampoOrden, ComboCriterioOrden, BtnAceptar})
        w->setEnabled(false);

    connect(BtnNueva, &QPushButton::clicked, this, [this] { BtnNueva_Click(); });
    connect(BtnTodo, &QPushButton::clicked, this, [this] { BtnTodo_Click(); });
    connect(BtnY, &QPushButton::clicked, this, [this] { BtnY_Click(); });
    connect(BtnO, &QPushButton::clicked, this, [this] { BtnO_Click(); });
    connect(BtnAnadir, &QPushButton::clicked, this, [this] { BtnAnadir_Click(); });
    connect(BtnAceptar, &QPushButton::clicked, this, [this] { BtnAceptar_Click(); });
    connect(ComboCampo, &QComboBox::currentIndexChanged, this, [this] { ComboCampo_Click(); });
    connect(ComboCriterio, &QComboBox::currentIndexChanged, this, [this] { ComboCriterio_Click(); });
    connect(TxtValFiltro, &QLineEdit::textChanged, this, [this] { TxtValFiltro_Change(); });
    Fields::onGotFocus(TxtValFiltro, [this] { TxtValFiltro_GotFocus(); });
}

void FormReg1SelGrabacion::buildCounters(QWidget* root) {
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    auto counter = [root, centred](const QString& name, const QString& text, const QString& tip, double l,
                                   double t) {
        QLabel* label = C::makeLabel(root, name, text, l, t, 525, 240, 8.25, centred, 0, LightYellow);
        label->setToolTip(tip);
        return label;
    };
    auto letter = [root](const QString& name, const QString& text, double l, double t) {
        C::makeLabel(root, name, text, l, t, 240, 240, 8.25, Qt::AlignLeft | Qt::AlignVCenter, 0);
    };
    const QString fields = QString::number(Kinds::byData(1, Kinds::Grabacion).fieldsPerRecord);

    LabNumFiltros = counter(QStringLiteral("LabNumFiltros"), QStringLiteral("0"),
                            QStringLiteral("No. of Selected Filters"), 2655, 3120);
    letter(QStringLiteral("Label7"), QStringLiteral("Fl"), 3255, 3120);

    LabNumRegTotal = counter(QStringLiteral("LabNumRegTotal"), QStringLiteral("0"),
                             QStringLiteral("Total No. of Records"), 6930, 1770);
    letter(QStringLiteral("Label8"), QStringLiteral("R"), 7530, 1770);
    counter(QStringLiteral("LabNumCampos"), fields, QStringLiteral("No. of Fields per Record"), 6930, 2055);
    letter(QStringLiteral("Label9"), QStringLiteral("F"), 7530, 2055);

    LabNumReg = counter(QStringLiteral("LabNumReg"), QStringLiteral("0"),
                        QStringLiteral("No. of Selected Records"), 6090, 3990);
    letter(QStringLiteral("Label10"), QStringLiteral("R"), 6675, 3990);
    counter(QStringLiteral("LabNumCamposSeleccion"), fields,
            QStringLiteral("No. of Fields per Selected Record"), 6090, 4275);
    letter(QStringLiteral("Label11"), QStringLiteral("F"), 6675, 4275);
    LabNumRegFiltros = counter(QStringLiteral("LabNumRegFiltros"), QStringLiteral("0"),
                               QStringLiteral("No. of Selected Filters"), 6090, 4560);
    letter(QStringLiteral("Label12"), QStringLiteral("Fl"), 6675, 4560);
}

// The seven kinds of Records I under "Database"; the Recording's own is LabBaseDatos.
void FormReg1SelGrabacion::buildKindColumn(QWidget* root) {
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    C::makeLabel(root, QStringLiteral("Label13"), QStringLiteral("Database"), 8100, 720, 1770, 300, 9,
                 centred, Navy, 0xFFFFFFFF, true);
    const QStringList titles = SelectKinds::groupTitles(1);
    for (int tab = 0; tab < titles.size(); ++tab) {
        const double top = 1200 + 390 * tab;
        if (tab == Kinds::byData(1, Kinds::Grabacion).tabIndex)
            LabBaseDatos = C::makeLabel(root, QStringLiteral("LabBaseDatos"), titles[tab], 8100, top, 1770,
                                        300, 9, centred, 0, White);
        else
            C::makeLabel(root, QStringLiteral("LabKind%1").arg(tab), titles[tab], 8100, top, 1770, 300, 9,
                         centred, DarkGrey, LightGrey);
    }
}

// The drawn functions of the other Recording windows along the bottom: nothing in it works.
void FormReg1SelGrabacion::buildDiagram(QWidget* root) {
    const Qt::Alignment centred = Qt::AlignHCenter | Qt::AlignVCenter;
    int n = 14;
    auto caption = [&](const QString& text, double l, double t, double w) {
        C::makeLabel(root, QStringLiteral("Label%1").arg(n++), text, l, t, w, 255, 9, centred, 0, LightGrey);
    };
    auto step = [&](const QString& text, double l, double t) {
        C::makeLabel(root, QStringLiteral("Label%1").arg(n++), text, l, t, 900, 255, 8.25, centred, 0,
                     LightGrey);
    };
    auto line = [root](double x1, double y1, double x2, double y2) { navyLine(root, x1, y1, x2, y2); };

    // Add.
    step(QStringLiteral("Save"), 315, 5760);
    step(QStringLiteral("Undo"), 315, 6150);
    step(QStringLiteral("New"), 315, 6540);
    line(1215, 5887, 1455, 5887);
    line(1455, 5887, 1455, 6667);
    line(1215, 6277, 1455, 6277);
    line(1215, 6667, 1455, 6667);
    line(1455, 5887, 2145, 5887);

    // Show - Edit.
    caption(QStringLiteral("Show"), 2145, 5460, 1905);
    auto* scroll = new QScrollBar(Qt::Horizontal, root);
    scroll->setObjectName(QStringLiteral("HScroll"));
    scroll->setEnabled(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    placeTw(scroll, 2145, 5730, 1905, 360);
    C::makeLabel(root, QStringLiteral("Label%1").arg(n++), QStringLiteral("Previous   -   Next"), 2145, 6105,
                 1905, 210, 6.75, centred, Navy);
    step(QStringLiteral("Modify"), 2145, 6405);
    step(QStringLiteral("Remove"), 3150, 6405);
    step(QStringLiteral("Accept"), 2145, 6795);
    step(QStringLiteral("Cancel"), 3150, 6795);
    line(3097, 6090, 3097, 6405);
    line(2595, 6660, 2595, 6795);
    line(3600, 6660, 3600, 6795);
    line(4050, 5910, 5085, 5910);

    // List - Print.
    caption(QStringLiteral("List"), 5085, 5460, 1950);
    auto* list = new QListWidget(root);
    list->setObjectName(QStringLiteral("List2"));
    list->setFont(programFont(8.25));
    for (const RecordingSelection::Field& field : RecordingSelection::recordingFields())
        list->addItem(field.label);
    list->setEnabled(false);
    placeTw(list, 5085, 5745, 1950, 1080);
    step(QStringLiteral("List"), 7290, 5760);
    step(QStringLiteral("Print"), 7290, 6150);
    line(7035, 5887, 7290, 5887);
    line(7035, 6277, 7290, 6277);

    // Legend.
    auto* legend = new QFrame(root);
    legend->setObjectName(QStringLiteral("FrameLeyenda"));
    legend->setFrameShape(QFrame::Box);
    Fields::setBackColor(legend, LightGrey);
    placeTw(legend, 8610, 7005, 1395, 840);
    const std::pair<const char*, const char*> entries[] = {
        {"R", "Records"}, {"F", "Fields"}, {"Fl", "Filters"}};
    for (int i = 0; i < 3; ++i) {
        const double top = 7050 + 255 * i;
        C::makeLabel(root, QStringLiteral("Label%1").arg(n++), QString::fromLatin1(entries[i].first), 8700,
                     top, 240, 240, 8.25, Qt::AlignLeft | Qt::AlignVCenter, 0);
        C::makeLabel(root, QStringLiteral("Label%1").arg(n++), QString::fromLatin1(entries[i].second), 9000,
                     top, 960, 240, 8.25, Qt::AlignLeft | Qt::AlignVCenter, Navy);
    }
}

void FormReg1SelGrabacion::setTabOrder() {
    const QWidget* chain[] = {BtnNueva,   BtnTodo,     ComboCampo,  ComboCriterio,   TxtValFiltro,
                              BtnAnadir,  BtnY,        BtnO,        ComboCampoOrden, ComboCriterioOrden,
                              BtnAceptar, ListFiltros, LabOpcionSQL};
    for (size_t i = 1; i < std::size(chain); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(chain[i - 1]), const_cast<QWidget*>(chain[i]));
}

// ---------------------------------------------------------------------------------------------
// Load and the initial state

void FormReg1SelGrabacion::clearVariables() {
    Campo.clear();
    Criterio.clear();
    ValFiltro.clear();
    Union.clear();
    UnionTexto.clear();
    Descripcion.clear();
    for (int k = 0; k <= Kinds::Grabacion; ++k)
        condicionOf(k).clear();
    Condicion.clear();
}

// Form_Load's own steps, on every call: the design's item counts and prompts, and the initial state.
void FormReg1SelGrabacion::everyFormLoad() {
    NumElemCampo = ComboCampo->count();
    NumElemCriterio = ComboCriterio->count();
    NumElemCampoOrden = ComboCampoOrden->count();
    TextoValFiltro = TxtValFiltro->text();
    ComboCampo->setCurrentIndex(NumElemCampo - 1);
    TextoCampo = ComboCampo->currentText();
    ComboCriterio->setCurrentIndex(NumElemCriterio - 1);
    TextoCriterio = ComboCriterio->currentText();
    ComboCampoOrden->setCurrentIndex(NumElemCampoOrden - 1);
    TextoCampoOrden = ComboCampoOrden->currentText();
    ValoresInicio();
}

void FormReg1SelGrabacion::unloadSteps() {
    clearVariables();
    BtnNueva = BtnTodo = BtnY = BtnO = BtnAnadir = BtnAceptar = nullptr;
    ComboCampo = ComboCriterio = ComboCampoOrden = ComboCriterioOrden = nullptr;
    TxtValFiltro = LabOpcionSQL = nullptr;
    ListFiltros = nullptr;
    LabNumFiltros = LabNumRegTotal = LabNumReg = LabNumRegFiltros = LabBaseDatos = nullptr;
}

void FormReg1SelGrabacion::ValoresInicio() {
    BtnNueva->setEnabled(true);
    BtnTodo->setEnabled(true);
    BtnAnadir->setEnabled(false);
    BtnY->setEnabled(false);
    BtnO->setEnabled(false);
    BtnAceptar->setEnabled(false);

    ComboCampo->setEnabled(false);
    if (ComboCampo->count() < NumElemCampo) C::appendItem(ComboCampo, TextoCampo);
    ComboCampo->setCurrentIndex(NumElemCampo - 1);
    ComboCriterio->setEnabled(false);
    if (ComboCriterio->count() < NumElemCriterio) C::appendItem(ComboCriterio, TextoCriterio);
    ComboCriterio->setCurrentIndex(NumElemCriterio - 1);

    TxtValFiltro->setEnabled(false);
    TxtValFiltro->setTextFromCode(TextoValFiltro);

    ComboCampoOrden->setEnabled(false);
    if (ComboCampoOrden->count() < NumElemCampoOrden) C::appendItem(ComboCampoOrden, TextoCampoOrden);
    ComboCampoOrden->setCurrentIndex(NumElemCampoOrden - 1);
    ComboCriterioOrden->setEnabled(false);
    ComboCriterioOrden->setCurrentIndex(0);
}

// The sort lists while filters are being added or All is chosen: "Field" and "Histórical".
void FormReg1SelGrabacion::chooseSortForBuilding() {
    if (ComboCampoOrden->count() == NumElemCampoOrden) C::removeItem(ComboCampoOrden, NumElemCampoOrden - 1);
    ComboCampoOrden->setCurrentIndex(0);
    ComboCriterioOrden->setCurrentIndex(0);
}

void FormReg1SelGrabacion::CargaReg1SelGrabacion() {
    if (!isLoaded()) return;
    if (!beginLoad()) return;
    KindState& s = grabacion();
    LabNumRegTotal->setText(QString::number(s.Cont));
    ListFiltros->clear();
    ListFiltros->addItems(T::listLines(s.MemoSelLista));

    if (s.MemoSelNT != 0) {
        ValoresInicio();
        LabOpcionSQL->setTextFromCode(s.MemoSelValorFiltro);
        LabOpcionSQL->setToolTip(s.MemoSelValorFiltro);
        LabNumReg->setText(QString::number(s.ContSel));
        LabNumFiltros->setText(QString::number(s.ContFil));
        LabNumRegFiltros->setText(LabNumFiltros->text());
        return;
    }
    // A selection being built without a line to show opens in the initial state.
    if (s.MemoSelLista.size() == 1) {
        s.MemoSelNT = 2;
        CargaReg1SelGrabacion();
        return;
    }
    // The selection being built is taken up again, filters added.
    Descripcion = s.MemoSelValorFiltro;
    for (int k = 0; k <= Kinds::Grabacion; ++k)
        condicionOf(k) = keptConditionOf(k);
    TxtValFiltro->setTextFromCode(TextoValFiltro);
    ComboCampo->setEnabled(false);
    ComboCriterio->setEnabled(false);
    TxtValFiltro->setEnabled(false);
    ComboCampoOrden->setEnabled(true);
    ComboCriterioOrden->setEnabled(true);
    BtnAceptar->setEnabled(true);
    BtnAnadir->setEnabled(false);
    chooseSortForBuilding();
    LabNumFiltros->setText(T::filterCountText(ListFiltros->count()));
    LabNumRegFiltros->setText(QString::number(s.ContFil));
    LabNumReg->setText(QString::number(s.ContSel));
    const bool full = val(LabNumFiltros->text()) >= MaxFilters;
    BtnY->setEnabled(!full);
    BtnO->setEnabled(!full);
}

// ---------------------------------------------------------------------------------------------
// Building the filters

// The prompts out of the field and criterion lists, their first items chosen.
void FormReg1SelGrabacion::chooseFirstItems() {
    if (ComboCampo->count() == NumElemCampo) C::removeItem(ComboCampo, NumElemCampo - 1);
    if (ComboCriterio->count() == NumElemCriterio) C::removeItem(ComboCriterio, NumElemCriterio - 1);
    ComboCampo->setCurrentIndex(0);
    ComboCriterio->setCurrentIndex(0);
}

void FormReg1SelGrabacion::BtnNueva_Click() {
    ValoresInicio();
    CondicionGrabacion.clear();
    Union.clear();
    UnionTexto.clear();
    ValFiltro.clear();
    Descripcion.clear();
    for (int k = 0; k < Kinds::Grabacion; ++k)
        condicionOf(k).clear();
    Condicion.clear();
    LabNumFiltros->setText(QStringLiteral("0"));
    LabOpcionSQL->setTextFromCode(QString());
    TxtValFiltro->setTextFromCode(TextoValFiltro);
    ListFiltros->clear();
    chooseFirstItems();
    ComboCampo->setEnabled(true);
    ComboCriterio->setEnabled(true);
    TxtValFiltro->setEnabled(true);
    BtnAnadir->setEnabled(true);
}

void FormReg1SelGrabacion::BtnY_Click() {
    chooseFirstItems();
    Union = QStringLiteral(" AND ");
    UnionTexto = BtnY->text();
    BtnY->setEnabled(false);
    BtnO->setEnabled(false);
    ComboCampo->setEnabled(true);
    ComboCriterio->setEnabled(true);
    ComboCampoOrden->setEnabled(false);
    ComboCriterioOrden->setEnabled(false);
    TxtValFiltro->setEnabled(true);
    BtnAnadir->setEnabled(true);
}

void FormReg1SelGrabacion::BtnO_Click() {
    chooseFirstItems();
    Union = QStringLiteral(" OR ");
    UnionTexto = BtnO->text();
    BtnY->setEnabled(false);
    BtnO->setEnabled(false);
    ComboCampo->setEnabled(true);
    ComboCriterio->setEnabled(true);
    ComboCampoOrden->setEnabled(false);
    ComboCriterioOrden->setEnabled(false);
    TxtValFiltro->setEnabled(true);
    BtnAnadir->setEnabled(true);
}

void FormReg1SelGrabacion::BtnTodo_Click() {
    ValoresInicio();
    Condicion = T::AllRecords;
    Descripcion.clear();
    KindState& s = grabacion();
    LabNumFiltros->setText(QStringLiteral("0"));
    LabNumRegTotal->setText(QString::number(s.Cont));
    s.MemoSelLista = QString(T::LineEnd);
    LabOpcionSQL->setTextFromCode(QString());
    ListFiltros->clear();
    chooseSortForBuilding();
    TxtValFiltro->setEnabled(false);
    ComboCampo->setEnabled(false);
    ComboCriterio->setEnabled(false);
    ComboCampoOrden->setEnabled(true);
    ComboCriterioOrden->setEnabled(true);
    BtnAceptar->setEnabled(true);
}

void FormReg1SelGrabacion::BtnAnadir_Click() {
    const QString typed = TxtValFiltro->text();
    if (typed == TextoValFiltro || Criterio.isEmpty() || Campo.isEmpty() || Fields::isBlank(typed)) return;
    const int item = ComboCampo->currentIndex();
    const auto& fields = RecordingSelection::recordingFields();
    if (item < 0 || item >= static_cast<int>(fields.size())) return;
    const RecordingSelection::Field& field = fields[static_cast<size_t>(item)];
    KindState& s = grabacion();
    const QString fieldLabel = ComboCampo->currentText();
    const QString criterionLabel = ComboCriterio->currentText();

    Descripcion =
        T::joinReadable(Descripcion, UnionTexto, T::readablePart(fieldLabel, criterionLabel, typed));
    const QStringList lines =
        T::filterLines(ListFiltros->count() == 0, UnionTexto, fieldLabel, criterionLabel, ValFiltro);
    UnionTexto = QString(7, QLatin1Char(' ')) + UnionTexto;
    ListFiltros->addItems(lines);

    // The filter joins the earlier filters of its own group only.
    T::Filter filter;
    filter.column = field.termColumn;
    filter.op = Criterio;
    filter.value = ValFiltro;
    filter.numeric = field.numeric;
    QString& condition = condicionOf(field.group);
    condition = T::joinCondition(condition, Union, T::term(filter));

    QStringList all;
    for (int i = 0; i < ListFiltros->count(); ++i) {
        ListFiltros->setCurrentRow(i);
        all << ListFiltros->currentItem()->text();
    }
    s.MemoSelLista = T::listText(all);

    if (ComboCampo->count() < NumElemCampo) C::appendItem(ComboCampo, TextoCampo);
    if (ComboCriterio->count() < NumElemCriterio) C::appendItem(ComboCriterio, TextoCriterio);
    ComboCampo->setCurrentIndex(NumElemCampo - 1);
    ComboCriterio->setCurrentIndex(NumElemCriterio - 1);
    chooseSortForBuilding();
    LabNumFiltros->setText(ValueText::number(val(LabNumFiltros->text()) + 1));
    TxtValFiltro->setTextFromCode(TextoValFiltro);
    ComboCampo->setEnabled(false);
    ComboCriterio->setEnabled(false);
    TxtValFiltro->setEnabled(false);
    ComboCampoOrden->setEnabled(true);
    ComboCriterioOrden->setEnabled(true);
    BtnAceptar->setEnabled(true);
    BtnAnadir->setEnabled(false);
    if (val(LabNumFiltros->text()) >= MaxFilters) {
        BtnY->setEnabled(false);
        BtnO->setEnabled(false);
        ctx.platform.MsgBox(f().MensaMax20Filtros, MsgStyle::Exclamation);
    } else {
        BtnY->setEnabled(true);
        BtnO->setEnabled(true);
    }

    s.MemoSelNT = 0;
    for (int k = 0; k <= Kinds::Grabacion; ++k)
        keptConditionOf(k) = condicionOf(k);
    s.MemoSelValorFiltro = Descripcion;
}

void FormReg1SelGrabacion::ComboCampo_Click() {
    const int i = ComboCampo->currentIndex();
    const auto& fields = RecordingSelection::recordingFields();
    if (i >= 0 && i < static_cast<int>(fields.size())) Campo = fields[static_cast<size_t>(i)].column;
}

void FormReg1SelGrabacion::ComboCriterio_Click() {
    const QString op = T::criterionOperator(ComboCriterio->currentIndex());
    if (!op.isEmpty()) Criterio = op;
}

void FormReg1SelGrabacion::TxtValFiltro_Change() {
    // "#" ends a line of the kept filter list: a pasted one is taken out again.
    if (TxtValFiltro->text().contains(T::LineEnd)) {
        Fields::stripChars(TxtValFiltro, QString(T::LineEnd));
        return;
    }
    ValFiltro = TxtValFiltro->text();
}

void FormReg1SelGrabacion::TxtValFiltro_GotFocus() {
    TxtValFiltro->setTextFromCode(QString());
    BtnY->setEnabled(false);
    BtnO->setEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Accepting

void FormReg1SelGrabacion::BtnAceptar_Click() {
    FormBasesDatos& form = f();
    KindState& s = grabacion();
    DataControl& D = form.Data(Kinds::Grabacion);
    try {
        // The Accept's many reads under one shared lock, not one lock per row read.
        Database::ReadTransaction reads(ctx.db);
        D.setRecordSource(WholeTable);
        D.Refresh();
        if (Condicion == T::AllRecords) {
            s.MemoSelLista = QString(T::LineEnd);
        } else {
            RecordingSelection::Conditions conditions;
            for (int k = 0; k <= Kinds::Grabacion; ++k)
                conditions[static_cast<size_t>(k)] = condicionOf(k);
            const QString w = RecordingSelection::recordingCondition(form, conditions);
            // The linked kinds go back to their whole tables before the selection is put in force, so that
            // a failure leaves in force either the whole table or the selection accepted before.
            if (const int error = RecordingSelection::restoreLinkedKinds(form))
                throw DbError(error, QStringLiteral("the linked kinds could not be read"));
            D.setRecordSource(RecordingSelection::recordingQuery(w));
            D.Refresh();
        }
        if (D.RecordCount() != 0) {
            D.MoveLast();
            LabNumReg->setText(QString::number(D.RecordCount()));
            D.MoveFirst();
        } else {
            LabNumReg->setText(QStringLiteral("0"));
        }
    } catch (const DbError& e) {
        acceptFailed(e.number());
        return;
    }
    LabNumRegFiltros->setText(LabNumFiltros->text());
    s.ContSel = static_cast<std::int64_t>(val(LabNumReg->text()));
    s.ContFil = static_cast<std::int64_t>(std::nearbyint(val(LabNumFiltros->text())));
    s.Posicion = 1;
    LabOpcionSQL->setTextFromCode(Descripcion);
    LabOpcionSQL->setToolTip(Descripcion);
    clearVariables();
    s.MemoSelNT = 2;
    for (int k = 0; k <= Kinds::Grabacion; ++k)
        keptConditionOf(k).clear();
    s.MemoSelValorFiltro = LabOpcionSQL->text();
    ValoresInicio();
}

// The Accept was refused: the Recording goes back to all its records and the linked kinds to their whole
// tables, and the counters, labels and kept state say so. Should even the whole table fail to open, the
// selection accepted before stays in force, and so do the counters that describe it.
void FormReg1SelGrabacion::acceptFailed(int number) {
    FormBasesDatos& form = f();
    ctx.platform.MsgBox(number == ErrNo::QueryTooComplex ? form.MensaError3360
                                                         : form.MensaProducidoError + QString::number(number),
                        MsgStyle::Critical);
    clearVariables();
    KindState& s = grabacion();
    s.MemoSelLista = QString(T::LineEnd);
    s.MemoSelNT = 2;
    for (int k = 0; k <= Kinds::Grabacion; ++k)
        keptConditionOf(k).clear();
    s.MemoSelValorFiltro.clear();
    // Reported above: the Accept failed.
    RecordingSelection::restoreLinkedKinds(form);

    DataControl& D = form.Data(Kinds::Grabacion);
    try {
        D.setRecordSource(WholeTable);
        D.Refresh();
        if (D.RecordCount() != 0) D.MoveFirst();
    } catch (const DbError& e) {
        ctx.platform.MsgBox(form.MensaProducidoError + QString::number(e.number()), MsgStyle::Critical);
    }
    if (D.RecordSource() == WholeTable) {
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
    ValoresInicio();
}
