/*
 * Fills, empties and refills the panel of a Recording's one Composer, Work or Format, with a
 * definition table in place of a subclass for each kind. Texts go from the kind's data control
 * into a LinkedRecord and from there to the widgets, while the link itself stays in the LinkSet
 * reached through linkId(). build has to run before a fill, because the fill writes by index to
 * the labels made there. The data control is shared with other code: a lookup narrows it to one
 * record, and wholeTableReturn widens it again once the record has been read.
 */
#include "single_link_panel.h"

#include "panel_host.h"
#include "recording_rows.h"

#include "core/app_context.h"
#include "data/data_forms.h"
#include "data/sentences.h"
#include "platform/controls.h"
#include "platform/platform.h"
#include "platform/units.h"
#include "windows/common/fields.h"
#include "windows/common/movements.h"
#include "windows/common/widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <limits>

namespace {

using Fields::LightGrey;
using Fields::LightYellow;
using Fields::Navy;
using Fields::White;

// The definitions that copy this text are function statics built at their first call, so
// composer() and its fellows must not be called from another file's static initialisers, which may
// run before this object exists.
const QString Numerical = QStringLiteral("Numerical");
constexpr Qt::Alignment Centre = Qt::AlignHCenter;
constexpr Qt::Alignment Right = Qt::AlignRight;

// A plain field is shown as read, a "0" included. Its tool tip follows the caption when showRecord
// sets tool tips, so a text wider than the label can still be read whole.
PanelValueLabel value(const char* name, const char* column, TwRect rect,
                      Qt::Alignment align = Qt::AlignLeft) {
    return {.name = name, .column = column, .rect = rect, .align = align};
}

// A year: empty while 0, its tool tip "Numerical" in both windows.
PanelValueLabel year(const char* name, const char* column, TwRect rect) {
    return {.name = name,
            .column = column,
            .rect = rect,
            .emptyWhenZero = true,
            .toolTipIsCaption = false,
            .designToolTip = Numerical};
}

// Each label refers to its column in the kind's description (a misspelt column fails here).
SinglePanelDef described(SinglePanelDef d) {
    // The pointer goes into the kind's description, not into d, so it stays good when d is
    // returned and kept in the static.
    for (PanelValueLabel& v : d.values)
        v.def = &Kinds::column(d.frame.table, v.column);
    return d;
}

} // namespace

namespace SinglePanels {
// SingleLinkPanel keeps a reference to what is returned here, so it must be an object that
// outlives the panels, as this static does. The order of .values is also the index order of the
// panel's labels and of LinkedRecord::values.
const SinglePanelDef& composer() {
    static const SinglePanelDef d = described({
        .frame = {.table = "Compositor",
                  .titleName = "LabCompositor",
                  .title = "Composer",
                  .titleAt = {465, 120},
                  .pictureName = "ImagenCompositor",
                  .placeholderName = "ImagenTontaCompositor",
                  .box = {495, 390},
                  .pictureToolTip = "Show Composer (Double Click)",
                  .removeName = "BtnEliImaCompositor",
                  .removeAt = {855, 2040},
                  .removeToolTip = "Remove Composer"},
        .linkId = &LinkSet::IdCompositor,
        .recordingBox = "BDReg1GraIdComp",
        .importToolTip = "Import Composer",
        .values = {value("LabCompositorNombre", "Nombre", {495, 2430, 1905, 225}, Centre),
                   value("LabCompositorApellidos", "Apellidos", {495, 2655, 1905, 225}, Centre),
                   year("LabCompositorFecha1", "Fecha1", {1185, 2910, 420, 225}),
                   year("LabCompositorFecha2", "Fecha2", {1755, 2910, 420, 225})},
        .statics = {{"Dates", {495, 2910, 600, 225}}},
    });
    return d;
}

// The one kind with movements, which makes build add the grid, the total and the count.
// toolTipClearedByRemove is compared with the label names, so renaming the subtitle's label means
// changing it in both places, or the tool tip is silently left alone.
const SinglePanelDef& work() {
    static const SinglePanelDef d = described({
        .frame = {.table = "Obra",
                  .titleName = "LabObra",
                  .title = "Work",
                  .titleAt = {2610, 120},
                  .pictureName = "ImagenObra",
                  .placeholderName = "ImagenTontaObra",
                  .box = {2640, 390},
                  .pictureStartShift = 5,
                  .pictureToolTip = "Show Work (Double Click)",
                  .removeName = "BtnEliImaObra",
                  .removeAt = {3000, 2040},
                  .removeToolTip = "Remove Work"},
        .linkId = &LinkSet::IdObra,
        .recordingBox = "BDReg1GraIdObr",
        .importToolTip = "Import Work",
        .values = {value("LabObraNombre", "Nombre", {4830, 135, 3900, 225}),
                   value("LabObraNumero", "Numero", {9120, 135, 825, 225}),
                   value("LabObraTonalidad", "Tonalidad", {5130, 390, 2205, 225}),
                   value("LabObraOpus", "Opus", {8010, 390, 690, 225}),
                   value("LabObraNumeroOpus", "NumeroOpus", {9120, 390, 825, 225}),
                   value("LabObraCatalogo", "Catalogo", {8010, 645, 690, 225}),
                   value("LabObraNumeroCatalogo", "NumeroCatalogo", {9120, 645, 825, 225}),
                   year("LabObraFecha1", "Fecha1", {5520, 645, 420, 225}),
                   year("LabObraFecha2", "Fecha2", {6090, 645, 420, 225}),
                   value("LabObraSubtitulo", "Subtitulo", {5820, 900, 4065, 225})},
        .statics = {{"No.", {8760, 135, 285, 225}, Right},
                    {"In", {4830, 390, 210, 225}},
                    {"Opus", {7485, 390, 435, 225}, Right},
                    {"No.", {8760, 390, 285, 225}},
                    {"Dates", {4830, 645, 600, 225}},
                    {"Catalogue", {6930, 645, 990, 225}, Right},
                    {"No.", {8760, 645, 285, 225}},
                    {"Subtitle", {4830, 900, 900, 225}},
                    {"Movements", {6540, 1215, 1290, 195}}},
        .movements = true,
        .toolTipClearedByRemove = "LabObraSubtitulo",
    });
    return d;
}

// The one kind whose title colour follows its link, and whose Remove does not look at Bloqueado().
// The label LabSoporteNumeroColeccion takes its text from the column NumeroReferencia.
const SinglePanelDef& format() {
    static const SinglePanelDef d = described({
        .frame = {.table = "Soporte",
                  .titleName = "LabSoporte",
                  .title = "Format",
                  .titleAt = {8040, 3540},
                  .pictureName = "ImagenSoporte",
                  .placeholderName = "ImagenTontaSoporte",
                  .box = {8070, 3810},
                  .pictureToolTip = "Show Format (Double Click)",
                  .removeName = "BtnEliImaSoporte",
                  .removeAt = {8430, 5460},
                  .removeToolTip = "Remove Format"},
        .linkId = &LinkSet::IdSoporte,
        .recordingBox = "BDReg1GraIdSop",
        .importToolTip = "Import Format. Identifier",
        .values = {value("LabSoporteDiscografica", "Discografica", {8070, 5850, 1905, 225}, Centre),
                   value("LabSoporteNumeroCatalogo", "NumeroCatalogo", {8070, 6105, 1905, 225}, Centre),
                   value("LabSoporteColeccion", "Coleccion", {8070, 6360, 1905, 225}, Centre),
                   value("LabSoporteNumeroColeccion", "NumeroReferencia", {8070, 6615, 1905, 225}, Centre),
                   value("LabSoporteFormato", "Formato", {8070, 6870, 945, 225}, Centre),
                   value("LabSoporteGrabacion", "Grabacion", {9015, 6870, 960, 225}, Centre),
                   value("LabSoporteRecopilacion", "Recopilacion", {8730, 7125, 1005, 225}),
                   value("LabSoporteEdicion", "Edicion", {8730, 7380, 1005, 225}),
                   value("LabSoporteEmplazamiento", "Emplazamiento", {8070, 7635, 1905, 225}, Centre)},
        .statics = {{"P", {8415, 7125, 225, 225}, Centre, true}, {"C", {8415, 7395, 225, 225}, Centre, true}},
        .identifier = true,
        .removeWaitsWhileBrowsing = false,
    });
    return d;
}
} // namespace SinglePanels

SingleLinkPanel::SingleLinkPanel(AppContext& ctx, PanelHost& host, const SinglePanelDef& def)
    : LinkPanel(ctx, host, def.frame), def_(def) {}

// The definition holds a pointer to the LinkSet member of its kind, so one class serves all three.
// The result is a reference: assigning to it changes the pending link in the set itself, not a
// copy.
RecordLink& SingleLinkPanel::linkId() const {
    return links().*def_.linkId;
}

QString SingleLinkPanel::field(const QString& column) const {
    return data().fieldText(Kinds::column(def_.frame.table, column).name);
}

// ---- The design ----

void SingleLinkPanel::build(QWidget* root) {
    // A new build makes new, empty labels, so the record remembered from earlier widgets no longer
    // describes what is seen.
    shown_.reset();
    buildFrame(root);
    if (host_.isAddWindow()) {
        // The import is the title's click: a button, reached by Tab like the picture below it.
        title->setFocusPolicy(Qt::TabFocus);
        title->setToolTip(def_.importToolTip);
        if (def_.identifier) Fields::setBackColor(title, White);
    } else if (def_.identifier) {
        title->setToolTip(ctx_.formBasesDatos.EtiIdentificador);
    }

    for (const PanelStaticLabel& s : def_.statics) {
        QLabel* label = makeLabel(root, QString(), s.caption, s.rect, s.align, s.boxed ? 9 : 8.25);
        if (s.boxed) {
            label->setFrameShape(QFrame::Box);
            label->setAlignment(Qt::AlignCenter);
        }
    }
    // Pointers from an earlier build are dropped first. Afterwards values[i] is the label of
    // def_.values[i], which showRecord and emptyLabels rely on.
    values.clear();
    for (const PanelValueLabel& v : def_.values) {
        QLabel* label = makeLabel(root, v.name, QString(), v.rect, v.align, 8.25, Navy);
        label->setWordWrap(false);
        label->setToolTip(v.designToolTip);
        values.push_back(label);
    }
    if (def_.movements) buildMovements(root);
}

// For the other kinds these three widgets stay null, so code that uses them has to stand behind
// def_.movements.
void SingleLinkPanel::buildMovements(QWidget* root) {
    LabObraNumeroMovimientos = makeLabel(root, QStringLiteral("LabObraNumeroMovimientos"), QString(),
                                         {6060, 1215, 390, 195}, Qt::AlignHCenter, 6.75, 0, LightYellow);
    LabObraNumeroMovimientos->setToolTip(Numerical);
    LabObraTotal = makeLabel(root, QStringLiteral("LabObraTotal"), QString(), {8490, 1185, 960, 225},
                             Qt::AlignHCenter, 8.25, 0, LightYellow);
    LabObraTotal->setToolTip(Numerical);
    QLabel* t = makeLabel(root, QString(), QStringLiteral("T"), {9465, 1200, 195, 225}, Qt::AlignLeft, 8.25);
    QFont sans(QStringLiteral("MS Sans Serif"));
    sans.setPointSizeF(8.25);
    t->setFont(sans);

    FlexMovimientos = makeGrid(root, QStringLiteral("FlexMovimientos"), {4830, 1440, 4905, 825}, 8.25,
                               QAbstractItemView::NoSelection, LightGrey);
}

// ---- Filling ----

void SingleLinkPanel::LabClick() {
    if (host_.isAddWindow())
        importRecord();
    else
        showLink();
}

void SingleLinkPanel::importRecord() {
    if (data().RecordCount() == 0) return;
    // Reading and checking the key both come before the first change, so a refused key leaves the
    // link, the labels and the data control as they were.
    const LinkedRecord record = readRecord();
    if (!singleLinkable(record.id)) {
        refuseKey(record.id);
        return;
    }
    remove->show();
    // Without tool tips from the record: in the Add window the labels keep those of the design.
    showRecord(record, false);
    linkId() = RecordLink::to(record.id);
    // Needed even though the import itself runs no query, since pointAtLink may have left the
    // control on the single linked record. It must follow readRecord, which reads from the record
    // the control stands on.
    wholeTableReturn();
    if (def_.identifier) colourIdentifier();
}

void SingleLinkPanel::showLink() {
    if (host_.Bloqueado()) return;
    RecordLink& link = linkId();
    if (link.linked() && !singleLinkable(link.key)) {
        // The record the kind's window showed last on the trip: it cannot be stored as this link.
        refuseKey(link.key);
        link = beforeTrip_;
    }
    // Kept apart from link so that a failed search changes nothing. With the link as stored and 12
    // in the Recording's id field, wanted names record 12; link becomes 12 only if that record is
    // found, and otherwise remains as stored.
    const RecordLink wanted = link.state == RecordLink::State::AsStored
                                  ? storedSingleLink(ctx_.formBasesDatos.boundText(def_.recordingBox))
                                  : link;
    if (wanted.linked()) {
        DataControl& d = data();
        // The control is narrowed to the one record because readRecord reads through it;
        // wholeTableReturn below undoes this.
        d.setRecordSource(QStringLiteral("SELECT * FROM %1 WHERE Id=").arg(def_.frame.table) +
                          QString::number(wanted.key));
        d.Refresh();
        if (d.RecordCount() > 0) {
            const LinkedRecord record = readRecord();
            showRecord(record, true);
            link = RecordLink::to(record.id);
        }
    }
    // Tested after the search, which may just have turned a link as stored into a link to a
    // record. Browsing ends at the top of the method, and a host that does not enable Accept
    // leaves Remove hidden.
    if (link.linked() && host_.acceptEnabled()) remove->show();
    wholeTableReturn();
    if (def_.identifier) colourIdentifier();
}

void SingleLinkPanel::refuseKey(std::int64_t key) {
    ctx_.platform.MsgBox(Sentences::singleLinkKeyRefused().arg(kind().englishName).arg(key),
                         MsgStyle::Exclamation);
}

// Reads the pending link, so it has to be called after the link has its final value. The callers
// check def_.identifier, since the other kinds' titles are not coloured this way.
void SingleLinkPanel::colourIdentifier() {
    Fields::setBackColor(title, linkId().linked() ? LightGrey : White);
}

// The whole row is read before the panel changes: a read that fails leaves the panel as it was.
SingleLinkPanel::LinkedRecord SingleLinkPanel::readRecord() const {
    LinkedRecord r;
    r.picture = field(QStringLiteral("Imagen"));
    // Added in the order of def_.values, without a gap for an empty text, so that showRecord can
    // match texts and labels by index.
    for (const PanelValueLabel& v : def_.values)
        r.values.push_back(data().fieldText(v.def->name));
    r.id = linkIdValue(field(kind().keyColumn));
    if (def_.movements) {
        r.movements = field(QStringLiteral("Movimientos"));
        r.durations = field(QStringLiteral("TiempoMovimientos"));
        r.totalTime = field(QStringLiteral("TiempoTotal"));
        r.movementCount = field(QStringLiteral("NumeroMovimientos"));
    }
    return r;
}

// Neither the link nor the Remove button is touched here; each caller sets them as its own case
// needs.
void SingleLinkPanel::showRecord(const LinkedRecord& r, bool withToolTips) {
    shown_ = r;
    picture.show(r.picture);
    for (size_t i = 0; i < def_.values.size(); ++i) {
        const PanelValueLabel& v = def_.values[i];
        const QString& text = r.values[i];
        // For a year "0" gives an empty label and "1770" is shown as it is. Only the label is
        // emptied: the LinkedRecord keeps the text as read.
        values[i]->setText(v.emptyWhenZero && val(text) == 0 ? QString() : text);
        if (withToolTips && v.toolTipIsCaption) values[i]->setToolTip(values[i]->text());
    }
    if (def_.movements) showMovements(r);
}

// A list of movements that is empty or begins with "#" leaves both the grid and the total empty,
// even when the record has a total time. The number of movements comes from its own field, not
// from the rows, and is shown in either case.
void SingleLinkPanel::showMovements(const LinkedRecord& r) {
    clearGrid(FlexMovimientos);
    LabObraTotal->setText(QString());
    if (!r.movements.isEmpty() && !r.movements.startsWith('#')) {
        // Names up to each "#", one row each; the durations in seconds fill the rows in turn.
        auto tabla = std::make_unique<TablaMovimientos>();
        const int rows = Movements::readLists(r.movements, r.durations, *tabla);
        QTableWidget* g = FlexMovimientos;
        g->setColumnCount(4);
        // The heights are set before setRowCount, because new rows take the default height in
        // force when they are made. The minimum is lowered first so that it does not hold the rows
        // above 270 twips.
        g->verticalHeader()->setMinimumSectionSize(twipsToPixels(270));
        g->verticalHeader()->setDefaultSectionSize(twipsToPixels(270));
        g->setRowCount(rows);
        // In twips: the name's column and three narrow ones, 3675 + 3 * 315 = 4620 of the grid's
        // width of 4905.
        const int widths[] = {3675, 315, 315, 315};
        for (int c = 0; c < 4; ++c)
            g->setColumnWidth(c, twipsToPixels(widths[c]));
        for (int row = 0; row < rows; ++row) {
            for (int c = 0; c < 4; ++c) {
                auto* item = new QTableWidgetItem((*tabla)[static_cast<size_t>(row)][static_cast<size_t>(c)]);
                item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignTop
                                              : Qt::AlignRight | Qt::AlignVCenter);
                // The grid takes ownership of the item, so it is not deleted here.
                g->setItem(row, c, item);
            }
        }
        if (rows > 0) g->setCurrentCell(0, 0);
        // The lower bound of 0 keeps a negative stored total from reaching durationText.
        LabObraTotal->setText(Movements::durationText(
            clampedInteger(val(r.totalTime), 0, std::numeric_limits<std::int64_t>::max())));
    }
    LabObraNumeroMovimientos->setText(val(r.movementCount) != 0 ? r.movementCount : QString());
}

void SingleLinkPanel::wholeTableReturn() {
    pointAtWholeTable(ctx_.formBasesDatos, kind().dataIndex);
    DataControl& d = data();
    // An empty table has no position to return to, and std::clamp below needs an upper bound of at
    // least 1.
    if (d.RecordCount() == 0) return;
    d.MoveLast();
    const std::int64_t saved = ctx_.formBasesDatos.state(kind().dataIndex).Posicion;
    // The saved position counts from 1 and the control's from 0. With 5 records a saved 3 gives 2,
    // a saved 9 is held to 5 and gives 4, and a saved 0 gives 0. The clamp matters when the table
    // has become shorter since the position was saved.
    d.setAbsolutePosition(std::clamp<std::int64_t>(saved, 1, d.RecordCount()) - 1);
}

bool SingleLinkPanel::pointAtLink() {
    RecordLink& link = linkId();
    if (!link.linked()) return false;
    DataControl& d = data();
    d.setRecordSource(QStringLiteral("SELECT * FROM %1 WHERE Id=").arg(def_.frame.table) +
                      QString::number(link.key));
    d.Refresh();
    // On success the control is left on the one linked record, not on the whole table, so that the
    // title's import can read it; that import then restores the table.
    if (d.RecordCount() > 0) return true;
    // Removed since it was imported: a Recording is never saved with a link to a record that is gone.
    link = RecordLink::none();
    wholeTableReturn();
    return false;
}

void SingleLinkPanel::emptyTexts() {
    emptyLabels(true);
}

// Taken by value because emptyTexts resets shown_: a reference obtained from shown() would already
// be empty when tested below. The link is not set here, so the caller has to put it back first for
// the Format's title to get the right colour.
void SingleLinkPanel::showAgain(std::optional<LinkedRecord> record) {
    emptyTexts();
    if (record)
        showRecord(*record, true);
    else
        picture.showPlaceholder();
    if (def_.identifier) colourIdentifier();
}

// Forgets the record as well as its texts, so shown() gives none until the next showRecord.
void SingleLinkPanel::emptyLabels(bool clearToolTip) {
    shown_.reset();
    for (QLabel* label : values)
        label->setText(QString());
    if (clearToolTip)
        for (size_t i = 0; i < def_.values.size(); ++i)
            if (def_.values[i].name == def_.toolTipClearedByRemove) values[i]->setToolTip(QString());
    if (def_.movements) {
        LabObraTotal->setText(QString());
        LabObraNumeroMovimientos->setText(QString());
        clearGrid(FlexMovimientos);
    }
    remove->hide();
}

// ---- Remove and the trip ----

void SingleLinkPanel::BtnEliIma_Click() {
    const bool add = host_.isAddWindow();
    if (!add && def_.removeWaitsWhileBrowsing && host_.Bloqueado()) return;
    picture.clear();
    emptyLabels(!add);
    // Set directly, not through colourIdentifier, which would still see the old link: that is
    // replaced only on the next line.
    if (def_.identifier) Fields::setBackColor(title, White);
    linkId() = add ? RecordLink::none() : RecordLink::asStored();
}

void SingleLinkPanel::Imagen_DblClick() {
    if (!host_.isAddWindow()) {
        if (!host_.acceptEnabled()) return;
        // After Remove the link is as stored, and showLink would then look up the Recording's
        // stored id and bring the removed record back. With no link it finds nothing to look for
        // unless the trip supplies a record.
        if (linkId().state == RecordLink::State::AsStored) linkId() = RecordLink::none();
        // Kept after the change above and before the trip, so that a refused choice falls back to
        // what the panel held at the double-click, which may be no link.
        beforeTrip_ = linkId();
    }
    tripToKindWindow(ctx_, host_, kind().tabIndex);
}
