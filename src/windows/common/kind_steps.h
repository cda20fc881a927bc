#pragma once

// The kinds whose record windows add steps of their own to their family's design: the Work (its
// movements area) and the Orchestra - Ensemble (its three exclusive name boxes). A family's descriptor
// names them; the family's window makes the steps object it names.
enum class KindSteps { None, Work, Orchestra };
