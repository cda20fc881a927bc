#pragma once

#include "core/module1.h"
#include "core/window_registry.h"
#include "data/data_forms.h"
#include "data/database.h"

#include <QString>
#include <memory>
#include <optional>

class Platform;
class QObject;
class QWidget;
class FormSolapas;
class Navigator;

// Owns everything that lives for one run: the database, both data forms, the program-wide
// state and the main window's public variables. Tests make a fresh one on a copy of an empty
// catalogue; nothing global survives between them. The window families' factories come from the
// program's top (main, the tests' support).
class AppContext {
  public:
    AppContext(Platform& platform, WindowFactories factories);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    Platform& platform;
    Database db;
    FormBasesDatos formBasesDatos{db};
    FormBasesDatos2 formBasesDatos2{db};
    Module1 module1{*this};

    // Public variables of the main window.
    QString PathBaseDatos;
    int VentanaMostrandose = 0;

    // "DataVQ.mdb" in PathBaseDatos.
    QString databasePath() const;

    // Opens the catalogue in folder and runs the data forms' load steps, as the main window's load
    // does after its presence test. Returns "" or a message saying what is wrong with which file.
    QString openCatalogue(const QString& folder);

    DataForm& dataForm(int group);

    // The windows by number, the navigation strip and its navigator.
    WindowRegistry& registry();
    FormSolapas& formSolapas();
    Navigator& navigator();

    // The main window's inner area, where every window is shown. Without a main window (tests,
    // tools) a private area of the designed size serves.
    QWidget* clientArea();
    void setClientArea(QWidget* area);
    // Its size in twips (ScaleWidth, ScaleHeight); tests may give a size of their own.
    double ScaleWidth();
    double ScaleHeight();
    std::optional<std::pair<double, double>> clientSizeTw;

  private:
    // What a picture reader that cannot be started is told through, on the windows' thread.
    std::unique_ptr<QObject> readersTold_;
    std::unique_ptr<QWidget> ownArea_;
    QWidget* clientArea_ = nullptr;
    WindowFactories factories_;
    std::unique_ptr<WindowRegistry> registry_;
    std::unique_ptr<FormSolapas> formSolapas_;
};
