#include "group_panel.h"

#include "panel_host.h"
#include "recording_rows.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/show/show_widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

namespace {

// A column of a linked kind, as its description spells it.
QString field(DataControl& d, const char* table, const char* column) {
    return d.fieldText(Kinds::column(QLatin1String(table), QLatin1String(column)).name);
}

QString nameAndSurname(DataControl& d, const char* table) {
    return field(d, table, "Nombre") + ' ' + field(d, table, "Apellidos");
}

GroupPanelDef makeConductors() {
    GroupPanelDef g;
    g.table = QStringLiteral("Director");
    g.relationIndex = Kinds::RelacionDirector;
    g.list = [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoDirector); };
    g.displayText = [](DataControl& d) { return nameAndSurname(d, "Director"); };
    g.titleName = QStringLiteral("LabDirector");
    g.title = QStringLiteral("Conductor");
    g.titleRect = {5895, 2430, 1995, 195};
    g.gridName = QStringLiteral("FlexDirectores");
    g.gridRect = {8010, 2460, 1995, 915};
    g.gridPoints = 8.25;
    g.rowHeight = 450;
    g.nameWidth = 1770;
    g.pictureName = QStringLiteral("ImagenDirector");
    g.placeholderName = QStringLiteral("ImagenTontaDirector");
    g.boxLeft = 5925;
    g.boxTop = 2700;
    g.pictureToolTip = QStringLiteral("Show Conductor (Double Click)");
    g.removeName = QStringLiteral("BtnEliImaDirector");
    g.removeRect = {6285, 4350, 1215, 210};
    g.removeToolTip = QStringLiteral("Remove Conductor");
    g.countLabel = false;
    return g;
}

GroupPanelDef makeOrchestras() {
    GroupPanelDef g;
    g.table = QStringLiteral("Orquesta");
    g.relationIndex = Kinds::RelacionOrquesta;
    g.list = [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoOrquesta); };
    g.displayText = [](DataControl& d) { return field(d, "Orquesta", "Nombre"); };
    g.titleName = QStringLiteral("LabOrquesta");
    g.title = QStringLiteral("Orchestra  -  Ensemble");
    g.titleRect = {3750, 2430, 1995, 195};
    g.gridName = QStringLiteral("FlexOrquesta");
    g.gridRect = {3720, 4710, 1995, 795};
    g.gridPoints = 6.75;
    g.rowHeight = 390;
    g.nameWidth = 1770;
    g.pictureName = QStringLiteral("ImagenOrquesta");
    g.placeholderName = QStringLiteral("ImagenTontaOrquesta");
    g.boxLeft = 3780;
    g.boxTop = 2700;
    g.pictureToolTip = QStringLiteral("Show Orchestra-Ensemble (Double Click)");
    g.removeName = QStringLiteral("BtnEliImaOrquesta");
    g.removeRect = {4140, 4350, 1215, 210};
    g.removeToolTip = QStringLiteral("Remove Orchestra-Ensemble");
    g.countLabel = false;
    return g;
}

GroupPanelDef makePerformers() {
    GroupPanelDef g;
    g.table = QStringLiteral("Interprete");
    g.relationIndex = Kinds::RelacionInterprete;
    g.list = [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoInterprete); };
    g.displayText = [](DataControl& d) {
        return nameAndSurname(d, "Interprete") + QStringLiteral(", ") + field(d, "Interprete", "Instrumento");
    };
    g.titleName = QStringLiteral("LabInterprete");
    g.title = QStringLiteral("Performers");
    g.titleRect = {5895, 4740, 1995, 195};
    g.gridName = QStringLiteral("FlexInterpretes");
    g.gridRect = {4350, 7065, 3510, 825};
    g.gridPoints = 8.25;
    g.rowHeight = 270;
    g.nameWidth = 3255;
    g.pictureName = QStringLiteral("ImagenInterprete");
    g.placeholderName = QStringLiteral("ImagenTontaInterprete");
    g.boxLeft = 5925;
    g.boxTop = 5010;
    g.pictureToolTip = QStringLiteral("Show Performers (Double Click)");
    g.removeName = QStringLiteral("BtnEliImaInterprete");
    g.removeRect = {6285, 6660, 1215, 210};
    g.removeToolTip = QStringLiteral("Remove Performers");
    g.countLabel = true;
    return g;
}

} // namespace

namespace GroupPanels {
const GroupPanelDef& conductors() {
    static const GroupPanelDef g = makeConductors();
    return g;
}
const GroupPanelDef& orchestras() {
    static const GroupPanelDef g = makeOrchestras();
    return g;
}
const GroupPanelDef& performers() {
    static const GroupPanelDef g = makePerformers();
    return g;
}
} // namespace GroupPanels

GroupPanel::GroupPanel(AppContext& ctx, PanelHost& host, const GroupPanelDef& def)
    : picture(ctx, host), ctx_(ctx), host_(host), def_(def) {}

const KindDef& GroupPanel::kind() const {
    return *Kinds::byTable(def_.table);
}

DataControl& GroupPanel::data() const {
    return ctx_.formBasesDatos.Data(kind().dataIndex);
}

std::span<LinkSlot> GroupPanel::list() const {
    Module1& m = ctx_.module1;
    return def_.list(host_.isAddWindow() ? m.EnlacesAnadir : m.EnlacesMostrar);
}

// ---- The design ----

void GroupPanel::build(QWidget* root) {
    title = new ClickLabel(root);
    title->setObjectName(def_.titleName);
    title->setText(def_.title);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(programFont(6.75));
    Fields::setForeColor(title, 0x000000);
    Fields::setBackColor(title, Fields::LightGrey);
    placeTw(title, def_.titleRect.left, def_.titleRect.top, def_.titleRect.width, def_.titleRect.height);
    QObject::connect(title, &ClickLabel::clicked, root, [this] { LabClick(); });

    picture.build(root, def_.pictureName, def_.placeholderName, def_.table, def_.boxLeft, def_.boxLeft,
                  def_.boxTop, def_.pictureToolTip);
    picture.Imagen->ignoreClicks = !host_.isAddWindow();
    QObject::connect(picture.Imagen, &PictureBox::doubleClicked, root, [this] { Imagen_DblClick(); });

    remove = makeButton(root, def_.removeName, QStringLiteral("Remove"), def_.removeRect, 6.75,
                        def_.removeToolTip);
    remove->hide();
    QObject::connect(remove, &QPushButton::clicked, root, [this] { BtnEliIma_Click(); });

    grid = new QTableWidget(root);
    grid->setObjectName(def_.gridName);
    placeTw(grid, def_.gridRect.left, def_.gridRect.top, def_.gridRect.width, def_.gridRect.height);
    grid->setFont(programFont(def_.gridPoints));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(def_.rowHeight));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setWordWrap(false);
    // A chosen row looks like the others.
    grid->setStyleSheet(
        QStringLiteral("QTableWidget { gridline-color: %1; }").arg(vbColor(Fields::Grey).name()));
    QPalette pal = grid->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Highlight, QPalette::AlternateBase})
        pal.setColor(role, vbColor(Fields::Grey));
    for (auto role : {QPalette::Text, QPalette::HighlightedText})
        pal.setColor(role, vbColor(Fields::Navy));
    grid->setPalette(pal);
    grid->setRowCount(0);
    grid->setColumnCount(0);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, root,
                     [this](int row, int) { Flex_DblClick(row); });

    if (def_.countLabel) {
        LabInterpreteNumeroInterprete =
            makeLabel(root, QStringLiteral("LabInterpreteNumeroInterprete"), QString(),
                      {4455, 6795, 390, 195}, Qt::AlignHCenter, 6.75, 0, Fields::LightYellow);
    }
}

// ---- The fill ----

// "IdDirector=4 OR IdDirector=17": the ids of the list up to its first end mark. Empty when slot 0 ends the
// list, and when no slot does (a list without an end mark is left alone).
QString GroupPanel::conditionFromList() const {
    const std::span<LinkSlot> members = list();
    QStringList terms;
    for (const LinkSlot& slot : members) {
        const double id = linkIdValue(slot.id);
        if (id <= 0) return terms.join(QStringLiteral(" OR "));
        terms << kind().keyColumn + '=' + linkText(id);
    }
    return QString();
}

QString GroupPanel::conditionFromRelationRows() const {
    DataControl& rel = ctx_.formBasesDatos.Data(def_.relationIndex);
    QStringList terms;
    for (std::int64_t p = 0; p < rel.RecordCount(); ++p) {
        rel.setAbsolutePosition(p);
        terms << kind().keyColumn + '=' + linkText(val(rel.fieldText(kind().keyColumn)));
    }
    return terms.join(QStringLiteral(" OR "));
}

void GroupPanel::LabClick() {
    const bool add = host_.isAddWindow();
    const std::span<LinkSlot> members = list();
    QString condition;
    if (add) {
        if (linkIdValue(members[0].id) < 0) return;
        remove->show();
        condition = conditionFromList();
    } else {
        if (host_.Bloqueado()) return;
        if (linkIdValue(members[0].id) == -2) {
            if (ctx_.formBasesDatos.Data(def_.relationIndex).RecordCount() == 0) return;
            condition = conditionFromRelationRows();
        } else {
            condition = conditionFromList();
        }
    }
    if (condition.isEmpty()) return;

    DataControl& d = data();
    d.setRecordSource(QStringLiteral("SELECT * FROM %1 WHERE ").arg(def_.table) + condition);
    d.Refresh();
    if (!add)
        for (LinkSlot& slot : members)
            slot.id = QStringLiteral("-1");
    // A query that finds no member (all removed meanwhile) leaves the grid and the picture as they were.
    if (fillGrid(!add)) {
        showRowPicture(0);
        showCount();
    }
    if (!add && linkIdValue(members[0].id) > 0 && host_.acceptEnabled()) remove->show();
    pointAtWholeTable(ctx_.formBasesDatos, kind().dataIndex);
}

bool GroupPanel::fillGrid(bool rewriteList) {
    DataControl& d = data();
    const std::int64_t n = d.RecordCount();
    if (n == 0) return false;
    const std::span<LinkSlot> members = list();
    // The last slot always ends the list.
    const auto listed = static_cast<std::int64_t>(members.size()) - 1;
    grid->clearContents();
    grid->setColumnCount(2);
    grid->setRowCount(static_cast<int>(n));
    grid->setColumnWidth(0, twipsToPixels(def_.nameWidth));
    grid->setColumnHidden(1, true);
    const QString pictureColumn = Kinds::column(def_.table, QStringLiteral("Imagen")).name;
    d.MoveFirst();
    for (std::int64_t i = 0; i < n; ++i) {
        const QString text = def_.displayText(d);
        grid->setRowHeight(static_cast<int>(i), twipsToPixels(def_.rowHeight));
        grid->setItem(static_cast<int>(i), 0, new QTableWidgetItem(text));
        grid->setItem(static_cast<int>(i), 1, new QTableWidgetItem(d.fieldText(pictureColumn)));
        if (rewriteList && i < listed) {
            members[static_cast<size_t>(i)].text = text;
            members[static_cast<size_t>(i)].id = d.fieldText(kind().keyColumn);
        }
        d.MoveNext();
    }
    return true;
}

void GroupPanel::showRowPicture(int row) {
    grid->setCurrentCell(row, 1);
    const QTableWidgetItem* item = grid->item(row, 1);
    picture.show(item ? item->text() : QString());
}

void GroupPanel::showCount() {
    if (LabInterpreteNumeroInterprete)
        LabInterpreteNumeroInterprete->setText(QString::number(grid->rowCount()));
}

// ---- Remove, row picture, the trip ----

void GroupPanel::BtnEliIma_Click() {
    grid->clearContents();
    grid->setRowCount(0);
    grid->setColumnCount(0);
    host_.DialogoImagen().clear();
    picture.showPlaceholder();
    picture.Imagen->show();
    if (LabInterpreteNumeroInterprete) LabInterpreteNumeroInterprete->setText(QString());
    remove->hide();
    const QString mark = host_.isAddWindow() ? QStringLiteral(" -1") : QStringLiteral("-1");
    for (LinkSlot& slot : list()) {
        slot.id = mark;
        slot.text.clear();
    }
}

void GroupPanel::emptyGrid() {
    grid->clearContents();
    grid->setRowCount(0);
    grid->setColumnCount(0);
    if (LabInterpreteNumeroInterprete) LabInterpreteNumeroInterprete->setText(QString());
    remove->hide();
}

void GroupPanel::Flex_DblClick(int row) {
    if (grid->rowCount() == 0 || row < 0 || row >= grid->rowCount()) return;
    showRowPicture(row);
}

void GroupPanel::Imagen_DblClick() {
    tripToKindWindow(ctx_, host_, kind().tabIndex);
}
