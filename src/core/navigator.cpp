#include "navigator.h"

#include "app_context.h"
#include "failure_report.h"
#include "form_solapas.h"
#include "module1.h"

#include "data/kinds.h"

#include <exception>
#include <iterator>

void Navigator::run(const std::function<void()>& code) {
    // The code and the moves it asks for are one action: a failure is told once.
    const FailureReport action;
    const int level = ++depth_;
    std::exception_ptr failure;
    try {
        code();
    } catch (...) {
        failure = std::current_exception();
    }
    --depth_;
    // The moves asked for at this level, in the order asked; moves asked for by a load procedure on the
    // way run at their own level.
    auto first = pending_.end();
    while (first != pending_.begin() && std::prev(first)->level == level)
        --first;
    std::vector<Move> moves(std::make_move_iterator(first), std::make_move_iterator(pending_.end()));
    pending_.erase(first, pending_.end());
    for (Move& m : moves)
        m.make();
    if (failure) std::rethrow_exception(failure);
}

void Navigator::ask(std::function<void()> move) {
    if (depth_ == 0)
        move();
    else
        pending_.push_back({depth_, std::move(move)});
}

void Navigator::open(int number) {
    ask([this, number] {
        strip_.OcultarFormulario();
        strip_.MostrarFormulario(number);
        AppWindow& w = ctx_.registry().window(number);
        run([&w] { w.CargaReg(); });
    });
}

// The kind is the strip's at once: the asking window's load procedure reads it to stop early, and the
// window's unload step, when the move is made, finds the kind it is left for.
void Navigator::openKindWindow(int kindTab, Family family) {
    strip_.SolapaRegistros1 = kindTab;
    ask([this, family] {
        const int f = static_cast<int>(family);
        if (strip_.TabRegistros1->Tab() != f)
            strip_.TabRegistros1->setTab(f); // its Click opens the window
        else
            strip_.TabRegistros1_Click(0);
    });
}

void Navigator::tripToKind(int kindTab, bool fromAddWindow) {
    Module1& m = ctx_.module1;
    const int showEdit = static_cast<int>(Family::ShowEdit);
    if (fromAddWindow) {
        m.VieneDeAnadirGrabacion = true;
        strip_.SolapaRegistros1 = kindTab;
        // The strip stands on Add: the change of function opens the kind's Show - Edit window.
        ask([this, showEdit] { strip_.TabRegistros1->setTab(showEdit); });
        return;
    }
    m.SolapasRetenidas = false;
    m.EditandoEnlaces = true;
    m.BloquearSolapas(false);
    strip_.SolapaRegistros1 = kindTab;
    ask([this, showEdit] {
        Module1& m = ctx_.module1;
        strip_.TabRegistros1->setTab(showEdit); // already the function shown: the handler is called below
        strip_.TabRegistros1_Click(0);
        // The tabs stay locked while the user picks, until the kind's Back button.
        m.BloquearSolapas(true);
        m.SolapasRetenidas = true;
    });
}

// The Back button assigns the function tab and then calls its handler as well: from the Add trip the
// assignment has opened the Add Recording window already, and the handler opens it once more.
void Navigator::backToRecording() {
    Module1& m = ctx_.module1;
    const int RecordingTab = Kinds::byData(1, Kinds::Grabacion).tabIndex;
    if (m.VieneDeAnadirGrabacion) {
        m.SolapasRetenidas = false;
        strip_.SolapaRegistros1 = RecordingTab;
        ask([this] {
            strip_.TabRegistros1->setTab(static_cast<int>(Family::Add));
            strip_.TabRegistros1_Click(0);
        });
    } else if (m.EditandoEnlaces && m.SolapasRetenidas) {
        m.SolapasRetenidas = false;
        m.BloquearSolapas(false);
        strip_.SolapaRegistros1 = RecordingTab;
        ask([this] {
            Module1& m = ctx_.module1;
            strip_.TabRegistros1->setTab(static_cast<int>(Family::ShowEdit));
            strip_.TabRegistros1_Click(0);
            // The Show - Edit Recording window goes on editing its links with the tabs held.
            m.BloquearSolapas(true);
            m.SolapasRetenidas = true;
        });
    }
}
