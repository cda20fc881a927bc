#pragma once

#include "core/app_window.h"

struct HelpPageDef;

// A help page (windows 58 to 67): its text, its pictures with their callouts, and the Previous and
// Next buttons of the chapters of several pages. One class serves every page, each configured by
// its entry in the table of pages.
class FormAyuda : public AppWindow {
    Q_OBJECT
  public:
    FormAyuda(AppContext& ctx, const HelpPageDef& page);

    void BtnAnterior_Click();
    void BtnSiguiente_Click();

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;

  private:
    const HelpPageDef& page_;
};
