#pragma once

#include <memory>

// The kinds whose record windows add steps of their own to their family's design: the Work (its
// movements area) and the Orchestra - Ensemble (its three exclusive name boxes). A family's descriptor
// names them; the family's window makes the steps object it names.
enum class KindSteps { None, Work, Orchestra };

// The steps object a family's window makes for its kind: the family's own steps, whose every step is
// nothing, or the Work's or the Orchestra - Ensemble's.
template <class Steps, class WorkSteps, class OrchestraSteps, class Window>
std::unique_ptr<Steps> makeKindSteps(KindSteps steps, Window& window) {
    switch (steps) {
    case KindSteps::Work:
        return std::make_unique<WorkSteps>(window);
    case KindSteps::Orchestra:
        return std::make_unique<OrchestraSteps>(window);
    case KindSteps::None:
        break;
    }
    return std::make_unique<Steps>(window);
}
