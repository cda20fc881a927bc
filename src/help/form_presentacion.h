#pragma once

#include "core/app_window.h"

// The start-up window (window 0): the program's picture, name and version, alone in the middle of the
// main window. A click on the picture opens the first working window.
class FormPresentacion : public AppWindow {
    Q_OBJECT
  public:
    explicit FormPresentacion(AppContext& ctx);

    void LabContinuar_Click();

  protected:
    void build(QWidget* root) override;
};
