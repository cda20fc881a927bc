#pragma once

#include "core/app_window.h"

// The About window (window 68): the program's emblem, name and version.
class FormAcercaDe : public AppWindow {
    Q_OBJECT
  public:
    explicit FormAcercaDe(AppContext& ctx);

  protected:
    void build(QWidget* root) override;
};
