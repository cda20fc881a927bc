#include "recording_window.h"

#include "recording_rows.h"
#include "recording_selection.h"

#include "core/app_context.h"
#include "core/form_solapas.h"
#include "core/navigator.h"
#include "data/data_forms.h"
#include "platform/platform.h"
#include "platform/units.h"

#include <array>

namespace {

// The six linked kinds in the order of the Records I kind tabs (a Cancel stores the index as the tab).
struct CheckedKind {
    int dataIndex;
    int frame;           // FormBasesDatos' frame whose caption names the kind
    const char* linkBox; // the Work and the Format count only while the Recording shown links one
};
constexpr std::array<CheckedKind, 6> Checked{{
    {Kinds::Compositor, 1, nullptr},
    {Kinds::Obra, 2, "BDReg1GraIdObr"},
    {Kinds::Orquesta, 4, nullptr},
    {Kinds::Director, 3, nullptr},
    {Kinds::Interprete, 6, nullptr},
    {Kinds::Soporte, 5, "BDReg1GraIdSop"},
}};

// The Records I kind tab stands on Recording.
bool onRecording(AppContext& ctx) {
    return ctx.formSolapas().SolapaRegistros1 == Kinds::byData(1, Kinds::Grabacion).tabIndex;
}

QString wholeTable(int dataIndex) {
    return QStringLiteral("SELECT * FROM ") + Kinds::byData(1, dataIndex).table;
}

} // namespace

int recordingWindowNumber(Family family) {
    return windowNumber(Kinds::byData(1, Kinds::Grabacion), family);
}

namespace EntryCheck {

bool due(bool& pending) {
    if (pending) return true;
    pending = true;
    return false;
}

bool beginLoad(AppContext& ctx, bool& pending, const std::function<void()>& formLoad) {
    if (!pending) return true;
    formLoad();
    pending = false;
    return onRecording(ctx);
}

void run(AppContext& ctx) {
    FormBasesDatos& f = ctx.formBasesDatos;
    const QString CR = QStringLiteral("\r");
    const QString blanks = QStringLiteral("    ");
    std::array<bool, 6> flagged{};
    bool any = false;
    QString message = CR + blanks + f.MensaSeleccionActual + CR + CR;
    for (size_t i = 0; i < Checked.size(); ++i) {
        const CheckedKind& k = Checked[i];
        const KindState& s = f.state(k.dataIndex);
        bool reduced = s.Cont != s.ContSel;
        // A Recording that cannot be read may link one: the kind stays flagged, as resetting it does no harm.
        if (reduced && k.linkBox)
            ctx.module1.readOrReport(
                [&] { reduced = storedSingleLink(f.boundText(QString::fromLatin1(k.linkBox))).linked(); });
        if (!reduced) continue;
        flagged[i] = any = true;
        message += blanks + QStringLiteral("- ") + f.frameCaption(k.frame) + CR;
    }
    message += CR + blanks + f.MensaNoMuestra + QStringLiteral("   ") + CR + CR;
    if (!any) return;

    if (ctx.platform.MsgBox(message, MsgStyle::OkCancel | MsgStyle::Question) == MsgAnswer::Cancel) {
        int first = 0;
        while (!flagged[static_cast<size_t>(first)])
            ++first;
        ctx.navigator().openKindWindow(first, Family::Select);
        return;
    }
    for (size_t i = 0; i < Checked.size(); ++i) {
        if (!flagged[i]) continue;
        ctx.module1.readOrReport(
            [&] { f.resetSelection(Checked[i].dataIndex, wholeTable(Checked[i].dataIndex)); });
    }
}

void restore(AppContext& ctx) {
    if (!onRecording(ctx)) return;
    ctx.module1.readOrReport([&] { RecordingSelection::restoreLinkedKinds(ctx.formBasesDatos); });
}

} // namespace EntryCheck

bool RecordingWindow::beginLoad() {
    return EntryCheck::beginLoad(ctx, ComprobacionPendiente, [this] { Form_Load(); });
}

void RecordingWindow::Form_Load() {
    everyFormLoad();
    if (!EntryCheck::due(ComprobacionPendiente)) return;
    beforeCheck();
    EntryCheck::run(ctx);
}

void RecordingWindow::Form_Unload() {
    unloadSteps();
    if (restoresOnClose()) EntryCheck::restore(ctx);
}

void RecordingWindow::destroyControls() {
    if (QWidget* r = root()) {
        unloadSteps();
        delete r;
    }
}
