/*
 * Runs the panels for the groups linked to a Recording: conductors, orchestras and performers,
 * which differ only in their GroupPanelDef. The members live as LinkSlots in the shared link set,
 * and the list ends at its first unlinked slot. LabClick builds a key condition from that list or
 * from the stored relation rows, reads the matching records, then fills grid, picture and count,
 * and outside the Add window rewrites the list. A stored group larger than the list is noted in
 * beyondSlots, so that it can later be told whether the listed part was changed.
 */
#include "group_panel.h"

#include "panel_host.h"
#include "recording_rows.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "data/sentences.h"
#include "platform/controls.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTableWidget>

namespace {

// A column of a linked kind, as its description spells it.
QString field(DataControl& d, const char* table, const char* column) {
    // Reads from the record the data control stands on, so the caller must have positioned it.
    return d.fieldText(Kinds::column(QLatin1String(table), QLatin1String(column)).name);
}

QString nameAndSurname(DataControl& d, const char* table) {
    return field(d, table, "Nombre") + ' ' + field(d, table, "Apellidos");
}

} // namespace

namespace GroupPanels {
const GroupPanelDef& conductors() {
    // Built on the first call and kept until the program ends, so the reference stays valid for
    // the panels. The group number indexes beyondSlots in the link set and must differ between the
    // three definitions.
    static const GroupPanelDef g{
        .frame = {.table = "Director",
                  .titleName = "LabDirector",
                  .title = "Conductor",
                  .titleAt = {5895, 2430},
                  .pictureName = "ImagenDirector",
                  .placeholderName = "ImagenTontaDirector",
                  .box = {5925, 2700},
                  .pictureToolTip = "Show Conductor (Double Click)",
                  .removeName = "BtnEliImaDirector",
                  .removeAt = {6285, 4350},
                  .removeToolTip = "Remove Conductor"},
        .group = 0,
        .limitMessage = &FormBasesDatos::MensaMax10Directores,
        .members = "conductors",
        .relationIndex = Kinds::RelacionDirector,
        .list = [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoDirector); },
        .displayText = [](DataControl& d) { return nameAndSurname(d, "Director"); },
        .gridName = "FlexDirectores",
        .gridRect = {8010, 2460, 1995, 915},
        .gridPoints = 8.25,
        .rowHeight = 450,
        .nameWidth = 1770,
        .countLabel = false,
    };
    return g;
}

const GroupPanelDef& orchestras() {
    static const GroupPanelDef g{
        .frame = {.table = "Orquesta",
                  .titleName = "LabOrquesta",
                  .title = "Orchestra  -  Ensemble",
                  .titleAt = {3750, 2430},
                  .pictureName = "ImagenOrquesta",
                  .placeholderName = "ImagenTontaOrquesta",
                  .box = {3780, 2700},
                  .pictureToolTip = "Show Orchestra-Ensemble (Double Click)",
                  .removeName = "BtnEliImaOrquesta",
                  .removeAt = {4140, 4350},
                  .removeToolTip = "Remove Orchestra-Ensemble"},
        .group = 1,
        .limitMessage = &FormBasesDatos::MensaMax10OrqGrpCor,
        .members = "orchestras, ensembles and choirs",
        .relationIndex = Kinds::RelacionOrquesta,
        .list = [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoOrquesta); },
        .displayText = [](DataControl& d) { return field(d, "Orquesta", "Nombre"); },
        .gridName = "FlexOrquesta",
        .gridRect = {3720, 4710, 1995, 795},
        .gridPoints = 6.75,
        .rowHeight = 390,
        .nameWidth = 1770,
        .countLabel = false,
    };
    return g;
}

const GroupPanelDef& performers() {
    static const GroupPanelDef g{
        .frame = {.table = "Interprete",
                  .titleName = "LabInterprete",
                  .title = "Performers",
                  .titleAt = {5895, 4740},
                  .pictureName = "ImagenInterprete",
                  .placeholderName = "ImagenTontaInterprete",
                  .box = {5925, 5010},
                  .pictureToolTip = "Show Performers (Double Click)",
                  .removeName = "BtnEliImaInterprete",
                  .removeAt = {6285, 6660},
                  .removeToolTip = "Remove Performers"},
        .group = 2,
        .limitMessage = &FormBasesDatos::MensaMax100Interpretes,
        .members = "performers",
        .relationIndex = Kinds::RelacionInterprete,
        .list = [](LinkSet& s) { return std::span<LinkSlot>(s.GrupoInterprete); },
        .displayText =
            [](DataControl& d) {
                // Gives "Nombre Apellidos, Instrumento"; the comma stays even when the instrument
                // is empty.
                return nameAndSurname(d, "Interprete") + QStringLiteral(", ") +
                       field(d, "Interprete", "Instrumento");
            },
        .gridName = "FlexInterpretes",
        .gridRect = {4350, 7065, 3510, 825},
        .gridPoints = 8.25,
        .rowHeight = 270,
        .nameWidth = 3255,
        .countLabel = true,
    };
    return g;
}
} // namespace GroupPanels

GroupPanel::GroupPanel(AppContext& ctx, PanelHost& host, const GroupPanelDef& def)
    : LinkPanel(ctx, host, def.frame), def_(def) {}

// The span is a view into the link set, not a copy: writing to a slot changes what the window will
// save.
std::span<LinkSlot> GroupPanel::list() const {
    return def_.list(links());
}

// Slot 0 answers for the whole group, because an unlinked slot ends the list.
bool GroupPanel::linked() const {
    return list()[0].link.linked();
}

GroupBeyondSlots& GroupPanel::beyondSlots() const {
    return links().beyondSlots[static_cast<size_t>(def_.group)];
}

// Links standing after a gap are not counted: with slots 4, 17, unlinked, 9 the result is 4, 17.
std::vector<std::int64_t> GroupPanel::listedKeys() const {
    std::vector<std::int64_t> keys;
    for (const LinkSlot& slot : list()) {
        if (!slot.link.linked()) break;
        keys.push_back(slot.link.key);
    }
    return keys;
}

// True while the list still equals, in keys and order, the one noted when the oversized group was
// loaded. Without such a group both this and changedBeyondSlots() are false, so one is not simply
// the negation of the other.
bool GroupPanel::keepsStoredMembers() const {
    const GroupBeyondSlots& b = beyondSlots();
    return b.members > 0 && listedKeys() == b.listed;
}

bool GroupPanel::changedBeyondSlots() const {
    const GroupBeyondSlots& b = beyondSlots();
    return b.members > 0 && listedKeys() != b.listed;
}

// One slot is kept free as the end of the list, so 11 slots have room for 10: a group of 14 is
// reported as 14 members, 4 too many. The definition's member pointer picks the limit sentence put
// in front.
QString GroupPanel::beyondSlotsMessage() const {
    const GroupBeyondSlots& b = beyondSlots();
    const auto room = static_cast<std::int64_t>(list().size()) - 1;
    return ctx_.formBasesDatos.*def_.limitMessage +
           Sentences::groupBeyondSlots().arg(b.members).arg(def_.members).arg(b.members - room);
}

// ---- The design ----

void GroupPanel::build(QWidget* root) {
    // The grid is made anew below, so members shown in an earlier one must not linger.
    shown_.clear();
    buildFrame(root);
    grid = makeGrid(root, def_.gridName, def_.gridRect, def_.gridPoints, QAbstractItemView::SingleSelection,
                    Fields::Grey);
    grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(def_.rowHeight));
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QObject::connect(grid, &QTableWidget::cellDoubleClicked, root,
                     [this](int row, int) { Flex_DblClick(row); });
    // The current row is -1 when no cell is current; Flex_DblClick turns that away.
    answerButtonKeys(grid, [this] { Flex_DblClick(grid->currentRow()); });

    // Only the performers' definition asks for this label. In the other panels the pointer stays
    // null, which is why each use tests it.
    if (def_.countLabel) {
        LabInterpreteNumeroInterprete =
            makeLabel(root, QStringLiteral("LabInterpreteNumeroInterprete"), QString(),
                      {4455, 6795, 390, 195}, Qt::AlignHCenter, 6.75, 0, Fields::LightYellow);
    }
}

// ---- The fill ----

// "IdDirector=4 OR IdDirector=17": the keys of the list up to its first slot without a member. Empty when
// slot 0 ends the list, and when no slot does (a list without an end is left alone).
QString GroupPanel::conditionFromList() const {
    const std::span<LinkSlot> members = list();
    QStringList terms;
    for (const LinkSlot& slot : members) {
        if (!slot.link.linked()) return terms.join(QStringLiteral(" OR "));
        terms << kind().keyColumn + '=' + QString::number(slot.link.key);
    }
    return QString();
}

// Takes every relation row, with no limit from the slots, so a stored group larger than the list
// is still read and shown whole. Moves the relation control's position and leaves it on the last
// row.
QString GroupPanel::conditionFromRelationRows() const {
    DataControl& rel = ctx_.formBasesDatos.Data(def_.relationIndex);
    QStringList terms;
    for (std::int64_t p = 0; p < rel.RecordCount(); ++p) {
        rel.setAbsolutePosition(p);
        terms << kind().keyColumn + '=' + linkText(rel.fieldText(kind().keyColumn));
    }
    return terms.join(QStringLiteral(" OR "));
}

// Fills the panel from its links. The Add window always goes by the list; the other windows go by
// the stored relation rows until the list has been changed, and by the list after that.
void GroupPanel::LabClick() {
    const bool add = host_.isAddWindow();
    const std::span<LinkSlot> members = list();
    QString condition;
    bool fromRelationRows = false;
    if (add) {
        if (!members[0].link.linked()) return;
        condition = conditionFromList();
    } else {
        if (host_.Bloqueado()) return;
        // The state of slot 0 stands for the whole group: AsStored means the relation rows, not
        // the slots, say who the members are.
        fromRelationRows = members[0].link.state == RecordLink::State::AsStored;
        if (fromRelationRows) {
            if (ctx_.formBasesDatos.Data(def_.relationIndex).RecordCount() == 0) return;
            condition = conditionFromRelationRows();
        } else {
            condition = conditionFromList();
        }
    }
    // Nothing changes until the members are read: a read that fails leaves the panel and its list as they
    // were.
    std::vector<Member> found;
    if (!condition.isEmpty()) {
        DataControl& d = data();
        d.setRecordSource(QStringLiteral("SELECT * FROM %1 WHERE ").arg(def_.frame.table) + condition);
        d.Refresh();
        found = readMembers();
    }
    // Comes before the check for an empty condition, so a full list without an end, which is not
    // read, can still be removed.
    if (add) remove->show();
    if (condition.isEmpty()) return;

    // Unlinks every slot before the refill. If 5 members were listed and 3 are found, slots 3 and
    // 4 would otherwise keep their old keys and still count as members.
    if (!add)
        for (LinkSlot& slot : members)
            slot.link = RecordLink::none();
    // The old note belongs to the list just cleared; it is set again below if the group read is
    // still too large.
    if (fromRelationRows) beyondSlots() = {};
    // A query that finds no member (all removed meanwhile) leaves the grid and the picture as they were.
    if (!found.empty()) {
        // The rows must be in the grid first: the picture is taken from row 0 and the count from
        // the number of rows.
        showMembers(found, !add);
        showRowPicture(0);
        showCount();
        // The members the list has no slot for stay as they are stored.
        const auto room = static_cast<std::int64_t>(members.size()) - 1;
        const auto n = static_cast<std::int64_t>(found.size());
        // Must follow showMembers, which has just written the slots that listedKeys() reads. With
        // 11 slots and 14 rows it notes 14 members and the 10 listed keys.
        if (fromRelationRows && n > room) beyondSlots() = {n, listedKeys()};
    }
    // Slot 0 was unlinked above, so it is linked here only if a member was found and written.
    if (!add && members[0].link.linked() && host_.acceptEnabled()) remove->show();
    // The control still holds only the group's records; other users of this kind expect the whole
    // table.
    pointAtWholeTable(ctx_.formBasesDatos, kind().dataIndex);
}

// Copies all that the panel needs, so the grid no longer depends on the data control once that is
// pointed elsewhere. The count is taken before MoveFirst, so an empty result is never moved
// through.
std::vector<GroupPanel::Member> GroupPanel::readMembers() {
    DataControl& d = data();
    const std::int64_t n = d.RecordCount();
    std::vector<Member> found;
    if (n == 0) return found;
    found.reserve(static_cast<size_t>(n));
    const QString pictureColumn = Kinds::column(def_.frame.table, QStringLiteral("Imagen")).name;
    d.MoveFirst();
    for (std::int64_t i = 0; i < n; ++i) {
        found.push_back({def_.displayText(d), d.fieldText(pictureColumn), d.fieldText(kind().keyColumn)});
        d.MoveNext();
    }
    return found;
}

// The grid gets every member found, the list only as many as fit before its last slot: 14 members
// in 11 slots give 14 rows and fill slots 0 to 9. Slots past the last member are not touched, so a
// caller that rewrites the list must unlink them first.
void GroupPanel::showMembers(const std::vector<Member>& found, bool rewriteList) {
    const std::span<LinkSlot> members = list();
    // The last slot always ends the list.
    const auto listed = members.size() - 1;
    shown_ = found;
    grid->clearContents();
    grid->setColumnCount(2);
    grid->setRowCount(static_cast<int>(found.size()));
    grid->setColumnWidth(0, twipsToPixels(def_.nameWidth));
    // The hidden column carries each member's picture text, which showRowPicture reads back.
    grid->setColumnHidden(1, true);
    for (size_t i = 0; i < found.size(); ++i) {
        const Member& m = found[i];
        const int row = static_cast<int>(i);
        grid->setRowHeight(row, twipsToPixels(def_.rowHeight));
        auto* name = new QTableWidgetItem(m.text);
        // A long name is cut in the narrow column: the whole of it shows under the mouse.
        name->setToolTip(m.text);
        grid->setItem(row, 0, name);
        grid->setItem(row, 1, new QTableWidgetItem(m.picture));
        if (rewriteList && i < listed) members[i] = {m.text, storedLink(m.key)};
    }
}

// Expects a row that exists; a cell without an item shows the picture for an empty text.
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
    emptyGrid();
    picture.clear();
    for (LinkSlot& slot : list())
        slot = LinkSlot();
    // The note describes the list just emptied, so it goes with it.
    beyondSlots() = {};
}

// Clears only what is seen of the members; the link list and the picture are left to the caller.
void GroupPanel::emptyGrid() {
    shown_.clear();
    clearGrid(grid);
    if (LabInterpreteNumeroInterprete) LabInterpreteNumeroInterprete->setText(QString());
    remove->hide();
}

// The members are taken by value because emptyGrid() clears shown_, which would empty the argument
// too if it referred to that vector. The list is not rewritten, and Remove stays hidden until the
// caller shows it.
void GroupPanel::showAgain(std::vector<Member> members) {
    emptyGrid();
    if (members.empty()) {
        picture.showPlaceholder();
        return;
    }
    showMembers(members, false);
    showRowPicture(0);
    showCount();
}

void GroupPanel::Flex_DblClick(int row) {
    // Also covers keys pressed in an empty grid, where no row is current.
    if (grid->rowCount() == 0 || row < 0 || row >= grid->rowCount()) return;
    showRowPicture(row);
}

void GroupPanel::Imagen_DblClick() {
    tripToKindWindow(ctx_, host_, kind().tabIndex);
}
