#pragma once

#include "core/app_window.h"

#include <QString>
#include <vector>

// The Report (window 57): a one-page table of the counters the data forms keep for this run, per
// kind and in sums, rebuilt every time the window is loaded.
class FormInforme : public AppWindow {
    Q_OBJECT
  public:
    explicit FormInforme(AppContext& ctx);

    // A row of the table: its kind, caption and the abbreviation in its cells' names.
    struct Row {
        QString table;
        QString caption;
        QString abbreviation;
    };
    static const std::vector<Row>& rows();

  protected:
    void build(QWidget* root) override;
    void Form_Load() override;

  private:
    void setCell(const QString& name, const QString& text);
};
