#include "form_mdi.h"

#include "app_context.h"
#include "data/compaction.h"
#include "data/sentences.h"
#include "form_solapas.h"
#include "platform/controls.h"
#include "platform/long_work.h"
#include "platform/platform.h"
#include "platform/units.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <cerrno>
#include <sys/stat.h>

FormMdi::FormMdi(AppContext& ctx) : ctx_(ctx) {
    setWindowTitle(QStringLiteral("  Brenquil   - Tavorindela -"));
    setWindowIcon(programIcon());
    area_ = new QWidget(this);
    area_->setObjectName("FormMdiClient");
    area_->setAutoFillBackground(true);
    area_->setPalette(QPalette(vbColor(0xA7A387)));
    setCentralWidget(area_);
    resize(twipsToPixels(11880), twipsToPixels(8595));
    ctx_.setClientArea(area_);
    ctx_.platform.dialogParent = this;
}

bool FormMdi::MDIForm_Load(const QString& programFolder) {
    ctx_.PathBaseDatos = programFolder;
    // Only a missing file is "Not Found"; anything else at that path, a link that leads nowhere or loops
    // among them, is named by the open below.
    struct stat there {};
    if (::lstat(QFile::encodeName(ctx_.databasePath()).constData(), &there) != 0 && errno == ENOENT) {
        ctx_.platform.MsgBox(Sentences::program(Sentences::Program::NotFound) + ctx_.databasePath(),
                             MsgStyle::Critical);
        return false;
    }
    ctx_.VentanaMostrandose = 0;
    // The link sets are reset and the data forms loaded by the context, in this order.
    const QString error = ctx_.openCatalogue(programFolder);
    if (!error.isEmpty()) {
        ctx_.db.tellRefusal(
            error, [this](const QString& refusal) { ctx_.platform.MsgBox(refusal, MsgStyle::Critical); });
        return false;
    }
    // A journal left beside the catalogue was dealt with: the user learns where the earlier state is kept;
    // and a catalogue that cannot be locked against a second copy of the program is told.
    ctx_.db.tellNotices(
        [this](const QString& notice) { ctx_.platform.MsgBox(notice, MsgStyle::Exclamation); });
    ctx_.module1.ErrorBaseDatos = false;
    ctx_.formSolapas().MostrarFormulario(ctx_.VentanaMostrandose);
    loaded_ = true;
    return true;
}

void FormMdi::MDIForm_Resize() {
    if (!loaded_ || unloaded_ || isMinimized()) return;
    const int current = ctx_.VentanaMostrandose;
    ctx_.formSolapas().MostrarFormulario(current);
}

void FormMdi::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    MDIForm_Resize();
    placeCompactionPanel();
}

void FormMdi::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange) MDIForm_Resize();
}

void FormMdi::closeEvent(QCloseEvent* e) {
    if (MDIForm_QueryUnload()) {
        e->ignore();
        return;
    }
    MDIForm_Unload();
    e->accept();
}

bool FormMdi::MDIForm_QueryUnload() {
    if (unloaded_ || !loaded_ || !ctx_.module1.holdsUnsavedWork()) return false;
    // Work that closing would lose goes only when the user says so: Enter keeps it.
    const int answer = ctx_.platform.MsgBox(Sentences::program(Sentences::Program::UnsavedWorkAtExit),
                                            MsgStyle::YesNo | MsgStyle::Question | MsgStyle::DefaultButton2);
    return answer != MsgAnswer::Yes;
}

void FormMdi::MDIForm_Unload() {
    if (unloaded_ || !loaded_) return;
    unloaded_ = true;
    // The windows inside close first.
    ctx_.formSolapas().OcultarFormulario();
    ctx_.formSolapas().unload();
    // A catalogue another program replaced or removed meanwhile: where what this run saved is kept.
    if (const QString kept = ctx_.formBasesDatos.replacedNotice(); !kept.isEmpty())
        ctx_.platform.MsgBox(kept, MsgStyle::Exclamation);
    const int answer = ctx_.platform.MsgBox(Sentences::program(Sentences::Program::CompactQuestion),
                                            MsgStyle::YesNo | MsgStyle::Question);
    if (answer == MsgAnswer::Yes) {
        // The catalogue is never left missing, half-written or older; a Yes that could not be done is told.
        const QString told = compactFailureText(compactShowingProgress());
        if (!told.isEmpty()) ctx_.platform.MsgBox(told, MsgStyle::Critical);
    }
    ctx_.db.close();
}

CompactResult FormMdi::compactShowingProgress() {
    QFrame panel(area_);
    panel.setObjectName(QStringLiteral("CompactionPanel"));
    panel.setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel.setAutoFillBackground(true);
    panel.setPalette(QPalette(vbColor(0x8000000F)));
    placeTw(&panel, 0, 0, 4800, 1140);
    auto* caption = new Label(QStringLiteral("Compacting the catalogue..."), &panel);
    caption->setObjectName(QStringLiteral("CompactionCaption"));
    caption->setFont(programFont(9.75, true));
    caption->setAlignment(Qt::AlignCenter);
    QPalette navy = caption->palette();
    navy.setColor(QPalette::WindowText, vbColor(0x800000));
    caption->setPalette(navy);
    placeTw(caption, 240, 165, 4320, 360);
    auto* bar = new QProgressBar(&panel);
    bar->setObjectName(QStringLiteral("CompactionProgress"));
    bar->setTextVisible(false);
    bar->setRange(0, 1000);
    bar->setValue(0);
    placeTw(bar, 240, 660, 4320, 255);
    compactionPanel_ = &panel;
    placeCompactionPanel();
    panel.show();
    panel.raise();

    CompactResult result;
    {
        LongWork work;
        // The question is gone from the screen, and the panel shown, before the copy starts.
        work.step(true);
        result = compactCatalogue(
            ctx_.db,
            [&](double done) {
                bar->setValue(static_cast<int>(done * bar->maximum()));
                work.step();
            },
            compactionFault);
    }
    compactionPanel_ = nullptr;
    return result;
}

void FormMdi::placeCompactionPanel() {
    if (!compactionPanel_) return;
    compactionPanel_->move((area_->width() - compactionPanel_->width()) / 2,
                           (area_->height() - compactionPanel_->height()) / 2);
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 72}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const double s = size / 16.0;
        p.setPen(Qt::NoPen);
        p.setBrush(vbColor(0x800000));
        p.drawRoundedRect(QRectF(0.5 * s, 0.5 * s, 15 * s, 15 * s), 3 * s, 3 * s);
        // A quaver: head, stem and flag.
        p.setBrush(QColor(255, 215, 0));
        p.drawEllipse(QRectF(3.5 * s, 9.5 * s, 5 * s, 3.6 * s));
        p.drawRect(QRectF(7.4 * s, 3 * s, 1.2 * s, 8 * s));
        QPainterPath flag;
        flag.moveTo(8.6 * s, 3 * s);
        flag.cubicTo(11 * s, 4.5 * s, 13 * s, 6 * s, 11.5 * s, 9 * s);
        flag.cubicTo(12 * s, 7 * s, 10.5 * s, 5.8 * s, 8.6 * s, 5.6 * s);
        p.drawPath(flag);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}
