#pragma once

// What the link panels need of the Recording window that holds them: the Add window (the link set
// EnlacesAnadir, links imported from the kinds' windows) or the Show - Edit window (EnlacesMostrar, links
// shown from the stored Recording and edited after Modify).

#include <QString>

struct LinkSet;

class PanelHost {
  public:
    virtual ~PanelHost() = default;

    // True for the Add window, false for the Show - Edit window.
    virtual bool isAddWindow() const = 0;
    // Show - Edit window: browse mode (the panels' title clicks do nothing).
    virtual bool Bloqueado() const { return false; }
    // Show - Edit window: its Accept button BtnGuardar is enabled (a Recording is being modified).
    virtual bool acceptEnabled() const { return false; }
    // The window's picture dialog DialogoImagen: only its file name, which carries a picture's path to the
    // picture loader.
    virtual QString& DialogoImagen() = 0;
};

class AppContext;

// A double-click on a panel's picture: the trip to the Show - Edit window of the kind on Records I kind tab
// kindTab. From the Add window at any time (VieneDeAnadirGrabacion marks the trip); from the Show - Edit
// window only while a Recording is modified (EditandoEnlaces marks the trip, and the navigation tabs stay
// locked, held by SolapasRetenidas, until the kind's Back button returns). The navigator makes the trip
// (core/navigator.h), closing the Recording window once the double-click's handler has returned. Returns
// false when the trip did not start.
bool tripToKindWindow(AppContext& ctx, PanelHost& host, int kindTab);
