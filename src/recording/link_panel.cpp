#include "link_panel.h"

#include "panel_host.h"

#include "core/app_context.h"
#include "core/navigator.h"
#include "data/data_forms.h"
#include "platform/controls.h"
#include "platform/pictures_last.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/widgets.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

namespace {
constexpr double TitleWidth = 1995, TitleHeight = 195;
constexpr double RemoveWidth = 1215, RemoveHeight = 210;
} // namespace

LinkPanel::LinkPanel(AppContext& ctx, PanelHost& host, const LinkPanelDef& def)
    : picture(ctx, host), ctx_(ctx), host_(host), frame_(def) {}

const KindDef& LinkPanel::kind() const {
    return *Kinds::byTable(frame_.table);
}

DataControl& LinkPanel::data() const {
    return ctx_.formBasesDatos.Data(kind().dataIndex);
}

LinkSet& LinkPanel::links() const {
    Module1& m = ctx_.module1;
    return host_.isAddWindow() ? m.EnlacesAnadir : m.EnlacesMostrar;
}

void LinkPanel::buildFrame(QWidget* root) {
    const LinkPanelDef& d = frame_;
    title = new ClickLabel(root);
    title->setObjectName(d.titleName);
    title->setText(d.title);
    title->setWholeText(true);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(programFont(6.75));
    Fields::setForeColor(title, 0x000000);
    Fields::setBackColor(title, Fields::LightGrey);
    placeTw(title, d.titleAt.left, d.titleAt.top, TitleWidth, TitleHeight);
    QObject::connect(title, &ClickLabel::clicked, root, [this] { titleClicked(); });

    picture.build(root, d.pictureName, d.placeholderName, d.table, d.box.left + d.pictureStartShift,
                  d.box.left, d.box.top, d.pictureToolTip);
    // The Show - Edit window's pictures answer only while a Recording is modified.
    picture.Imagen->setIgnoreClicks(!host_.isAddWindow());
    picture.Imagen->setActsAsButton(true);
    // The trip closes the window that holds the panel: it does so once the handler has returned.
    QObject::connect(picture.Imagen, &PictureBox::doubleClicked, root,
                     [this] { ctx_.navigator().run([this] { Imagen_DblClick(); }); });

    remove = makeButton(root, d.removeName, QStringLiteral("Remove"),
                        {d.removeAt.left, d.removeAt.top, RemoveWidth, RemoveHeight}, 6.75, d.removeToolTip);
    remove->hide();
    QObject::connect(remove, &QPushButton::clicked, root, [this] { BtnEliIma_Click(); });
}

std::vector<QWidget*> LinkPanel::tabStops() const {
    std::vector<QWidget*> stops{title, picture.Imagen, remove};
    if (QTableWidget* grid = panelGrid()) stops.push_back(grid);
    return stops;
}

// The panel keeps what the reads before the failing one showed, as a load does; its picture is read last,
// once the panel shows the rest of what it read.
void LinkPanel::titleClicked() {
    PicturesLast::step([this] { ctx_.module1.readOrReport([this] { LabClick(); }); });
}

QTableWidget* LinkPanel::makeGrid(QWidget* root, const QString& name, TwRect rect, double points,
                                  QAbstractItemView::SelectionMode selection, std::uint32_t lineColour) {
    auto* grid = new QTableWidget(root);
    grid->setObjectName(name);
    placeTw(grid, rect.left, rect.top, rect.width, rect.height);
    grid->setFont(programFont(points));
    grid->horizontalHeader()->hide();
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One stop of the window: Tab leaves the grid, the arrows move in it.
    grid->setTabKeyNavigation(false);
    grid->setSelectionMode(selection);
    grid->setWordWrap(false);
    grid->setStyleSheet(
        QStringLiteral("QTableWidget { gridline-color: %1; }").arg(vbColor(lineColour).name()));
    QPalette pal = grid->palette();
    for (auto role : {QPalette::Base, QPalette::Window, QPalette::Highlight, QPalette::AlternateBase})
        pal.setColor(role, vbColor(Fields::Grey));
    for (auto role : {QPalette::Text, QPalette::HighlightedText})
        pal.setColor(role, vbColor(Fields::Navy));
    grid->setPalette(pal);
    showCurrentRowWhenFocused(grid);
    // The design's size is the room of the rows: the frame goes around it, so that rows that fit show
    // whole without a scroll bar.
    grid->ensurePolished();
    const int frame = grid->frameWidth();
    grid->setGeometry(grid->geometry().adjusted(-frame, -frame, frame, frame));
    clearGrid(grid);
    return grid;
}

void LinkPanel::clearGrid(QTableWidget* grid) {
    grid->clearContents();
    grid->setRowCount(0);
    grid->setColumnCount(0);
}
