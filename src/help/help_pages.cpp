/*
 * Holds the table of help pages: for a window number, the page's text, pictures, callouts and
 * neighbours. helpPage has buildPages make the table on the first call and then looks pages up in
 * it; FormAyuda reads the entry, and addHelpPictures turns its callouts into labels. Two kinds of
 * coordinates meet here: places of pictures and texts are twips of the help page, while the design
 * places of controls are twips of the pictured window, used where the picture's map does not name
 * the control.
 */
#include "help_pages.h"

#include "core/form_solapas.h"

namespace {

using B = CalloutBand;

// Twips of the text box and of the main picture of a page.
const QRectF TextPlace(6720, 450, 3570, 6825);
// Starts 1500 further left than TextPlace and is 1500 wider, so both end at 10290.
const QRectF GeneralTextPlace(5220, 450, 5070, 6825);
// The height keeps the proportions: 8130 * 6000 / 11610 is about 4201. Another width needs its
// height worked out the same way, or the picture is distorted.
const QRectF MainPicture(360, 1500, 6000, 4201); // a window and the strip, 11610 x 8130, at 6000 wide
// The fallback for the parts of the printed page. Having no size, it gives this one point whatever
// the anchor, so parts missing from the map would all be pointed at here.
const QRectF Unknown(4800, 3600, 0, 0);

// A tab of the strip; the maps always name them.
CalloutDef tab(const char* caption, const char* strip, int index, B band = B::Above) {
    // Builds the name the map uses, such as TabReg1Anadir:0 for index 0. The strip's name goes
    // through QLatin1String, so it must be plain ASCII. The fallback is the whole strip at the
    // right edge (10320 + 1290 = 11610), not the single tab.
    return {QString::fromUtf8(caption), QStringLiteral("%1:%2").arg(QLatin1String(strip)).arg(index),
            QRectF(10320, 0, 1290, 8130), band, CalloutLook::Tab};
}

// A control of the pictured window, with the place it has in the window's design.
CalloutDef part(const char* caption, const char* control, QRectF design, B band,
                QPointF anchor = {0.5, 0.5}) {
    // The control's name is decoded as UTF-8 because it need not be ASCII, as BtnAñadirGrupo
    // shows. It must match the name in the map exactly, or the design place is used.
    return {QString::fromUtf8(caption), QString::fromUtf8(control), design, band, CalloutLook::Part, anchor};
}

CalloutDef counter(const char* caption, const char* control, QRectF design, B band) {
    // The anchor is left out, so its default of 0.5, 0.5 sends the line to the middle of the
    // counter.
    return {QString::fromUtf8(caption), QString::fromUtf8(control), design, band, CalloutLook::Counter};
}

// Design places shared by the Add, Show - Edit and List - Print windows.
const QRectF Imagen(240, 240, 3000, 3000);
const QRectF ImagenEliminar(1125, 2940, 1215, 210);

// The order of the callouts within a page matters: labels are numbered and placed in it, so
// inserting one renames those after it and can shift them.
std::vector<HelpPageDef> buildPages() {
    std::vector<HelpPageDef> pages;
    // These pointers to members tell FormAyuda::Form_Load where to store the page number. The
    // pages of one chapter use the same pointer, so a chapter remembers one page.
    int FormSolapas::*const anadir = &FormSolapas::AyudaAnadir;
    int FormSolapas::*const mostrar = &FormSolapas::AyudaMostrar;
    int FormSolapas::*const listar = &FormSolapas::AyudaListar;

    // Entries are positional: number, page caption, previous, next, remembered member, text box
    // name, text resource, text place, pictures and, on this page alone, the logo flag. The
    // picture has no callouts and ends at 450 + 3042 = 3492, above the logo that FormAyuda puts at
    // 3900.
    pages.push_back({58,
                     "1 - 1",
                     0,
                     0,
                     nullptr,
                     "TxtAyudaGeneral",
                     ":/help/general.html",
                     GeneralTextPlace,
                     {{"ImagenOrquesta", ":/pictures/startup.png", QRectF(240, 450, 4740, 3042), {}}},
                     true});

    // First of the chain 59, 60, 61. Previous and next are stored separately, so a page put
    // between two others means changing both neighbours and the captions. Imagen is named twice
    // with different anchors to keep the line ends apart: by its design place, (1740, 1140) for
    // Image and (1440, 2340) for Change Image.
    pages.push_back({59,
                     "1 - 3",
                     0,
                     60,
                     anadir,
                     "TxtAyudaAN1",
                     ":/help/add-1.html",
                     TextPlace,
                     {{"ImagenAyudaAN1",
                       ":/help/add-1.png",
                       MainPicture,
                       {tab("Standard Database", "TabReg1Anadir", 0), tab("Add  (new)", "TabRegistros1", 0),
                        part("Fields", "TxtNombre", QRectF(6555, 720, 3300, 390), B::Above),
                        part("Image", "Imagen", Imagen, B::Above, {0.5, 0.3}),
                        part("Change Image (Double Click)", "Imagen", Imagen, B::Below, {0.4, 0.7}),
                        part("Remove Image", "BtnImagenEliminar", ImagenEliminar, B::Below),
                        counter("New Records", "LabNumRegNuevos", QRectF(1800, 4455, 525, 240), B::Below),
                        counter("Total Records", "LabNumRegTotal", QRectF(2370, 6495, 525, 240), B::Below),
                        part("Save", "BtnGuardar", QRectF(1005, 5490, 1215, 330), B::Below),
                        part("Undo", "BtnDeshacer", QRectF(1005, 5895, 1215, 330), B::Below)}}}});

    // The first picture ends at 450 + 1891 = 2341, above the second at 2750. Labels are numbered
    // across both: LabLlamada1 and 2 belong to the small picture, 3 to 10 to the large one. The
    // small one asks for its labels on the right, in the space between its edge at 3060 and the
    // text.
    pages.push_back(
        {60,
         "2 - 3",
         59,
         61,
         anadir,
         "TxtAyudaAN2",
         ":/help/add-2.html",
         TextPlace,
         {{"ImagenAyudaAN2Orquesta",
           ":/help/add-2-orchestra.png",
           QRectF(360, 450, 2700, 1891),
           {tab("Database \"Orchestra-Ensemble-Choir\"", "TabReg1Anadir", 2, B::Right),
            part("1 Field only", "TxtNombreGrupo", QRectF(6555, 1170, 3300, 390), B::Right)}},
          {"ImagenAyudaAN2",
           ":/help/add-2.png",
           QRectF(360, 2750, 6000, 4201),
           {tab("Database \"Work\"", "TabReg1Anadir", 1), tab("Add  (New)", "TabRegistros1", 0),
            part("Edition Box", "TxtMovimiento", QRectF(4755, 3090, 3660, 390), B::Below),
            part("Add - Modify", "BtnAMList", QRectF(4755, 3540, 4830, 210), B::Below),
            part("Movements and Duration", "MSFlexGrid1", QRectF(4740, 3780, 5130, 1290), B::Below),
            counter("No. of Movements", "TxtNumeroMovimientos", QRectF(6000, 5130, 525, 240), B::Below),
            counter("Total Duration", "TxtTotal", QRectF(8000, 5130, 960, 240), B::Below),
            part("Extend - Reduce (Click)", "LabExpandir", QRectF(9630, 3090, 240, 390), B::Above)}}}});

    // LabObra carries two callouts, so their anchors split it: by its design place, 0.3 gives x =
    // 2610 + 598.5 = 3208.5 for Work, and 0.8 gives 4206 for Import Work.
    pages.push_back(
        {61,
         "3 - 3",
         60,
         0,
         anadir,
         "TxtAyudaAN3",
         ":/help/add-3.html",
         TextPlace,
         {{"ImagenAyudaAN3",
           ":/help/add-3.png",
           MainPicture,
           {tab("Database \"Recording\"", "TabReg1Anadir", 6),
            part("Relational Database", "", QRectF(3300, 2500, 0, 0), B::Above),
            counter("39 Fields per Record", "Label9", QRectF(2430, 6990, 525, 240), B::Below),
            tab("Add  (New)", "TabRegistros1", 0),
            part("Composer", "LabCompositor", QRectF(465, 120, 1995, 195), B::Above),
            part("Work", "LabObra", QRectF(2610, 120, 1995, 195), B::Above, {0.3, 0.5}),
            part("Orchestra", "LabOrquesta", QRectF(3750, 2430, 1995, 195), B::Below),
            part("Conductor", "LabDirector", QRectF(5895, 2430, 1995, 195), B::Below),
            part("Performer", "LabInterprete", QRectF(5895, 4740, 1995, 195), B::Below),
            part("Format", "LabSoporte", QRectF(8040, 3540, 1995, 195), B::Below),
            part("Notes", "TxtNotas", QRectF(3570, 5865, 2160, 735), B::Below),
            counter("No. of Performers", "LabInterpreteNumeroInterprete", QRectF(7500, 6900, 525, 240),
                    B::Below),
            part("Import Work (Click)", "LabObra", QRectF(2610, 120, 1995, 195), B::Above, {0.8, 0.5}),
            part("Show Work (Double Click)", "ImagenObra", QRectF(2640, 390, 1935, 1935), B::Above),
            part("Remove Work", "BtnEliImaObra", QRectF(3000, 2040, 1215, 210), B::Below)}}}});

    // A chapter of one page, so it has no neighbours and no remembered member. The anchor height
    // of 0.0 on BtnO ends its line on the button's top edge, at y = 2445 by the design place,
    // where the middle would be 2610.
    pages.push_back({62,
                     "1 - 1",
                     0,
                     0,
                     nullptr,
                     "TxtAyudaSE",
                     ":/help/select.html",
                     TextPlace,
                     {{"ImagenAyudaSE",
                       ":/help/select.png",
                       MainPicture,
                       {tab("Standard Database", "TabReg1Seleccionar", 0), tab("Select", "TabRegistros1", 1),
                        part("New", "BtnNueva", QRectF(3960, 330, 1215, 330), B::Above),
                        part("All", "BtnTodo", QRectF(6180, 1380, 1215, 330), B::Above),
                        part("Field", "ComboCampo", QRectF(3375, 750, 2385, 375), B::Above),
                        part("Criteria", "ComboCriterio", QRectF(3375, 1170, 2385, 375), B::Above),
                        part("Filter Value", "TxtValFiltro", QRectF(3375, 1590, 2385, 375), B::Below),
                        part("Add", "BtnAnadir", QRectF(3960, 2250, 1215, 330), B::Below),
                        part("AND - OR", "BtnO", QRectF(3090, 2445, 510, 330), B::Below, {0.5, 0.0}),
                        part("Filters", "LabOpcionSQL", QRectF(195, 4215, 2385, 375), B::Below),
                        part("Filters Window", "ListFiltros", QRectF(195, 345, 2385, 3885), B::Above),
                        counter("No. of Filters", "LabNumFiltros", QRectF(2655, 3120, 525, 240), B::Below),
                        counter("Total Records", "LabNumRegTotal", QRectF(6930, 1770, 525, 240), B::Above),
                        counter("Current Selection", "LabNumReg", QRectF(6090, 3990, 525, 240), B::Below),
                        part("Accept", "BtnAceptar", QRectF(3960, 4590, 1215, 330), B::Below)}}}});

    // The Show - Edit window's counters frame lies at (300, 3750).
    const QRectF apellidos(6555, 1170, 3300, 390);
    // hscroll, orden, seleccion and reducir serve pages 63 and 64, which show the same picture;
    // regresar serves page 64 alone. Design places count from the corner of the window, so for a
    // control inside a frame they must include the frame's offset.
    const QRectF hscroll(720, 5370, 1905, 360);
    const QRectF orden(2745, 5400, 525, 240);
    const QRectF seleccion(1860, 4395, 525, 240);
    const QRectF reducir(300, 7770, 780, 210);
    const QRectF regresar(4800, 7230, 1215, 330);
    pages.push_back(
        {63,
         "1 - 3",
         0,
         64,
         mostrar,
         "TxtAyudaME1",
         ":/help/show-edit-1.html",
         TextPlace,
         {{"ImagenAyudaME1",
           ":/help/show-edit.png",
           MainPicture,
           {tab("Standard Database", "TabReg1Mostrar", 0), tab("Show -  Edit", "TabRegistros1", 2),
            part("Fields", "TxtApellidos", apellidos, B::Above),
            part("Image", "Imagen", Imagen, B::Above, {0.5, 0.3}),
            part("Previous - Next", "HScroll", hscroll, B::Below),
            part("No. of Order", "TxtOrden", orden, B::Below),
            counter("Current Selection", "LabNumRegSeleccion", seleccion, B::Below),
            part("Reduce - Extend (Click)", "BtnReducirAmpliar", reducir, B::Below)}}}});

    // Uses the picture of page 63 and so the same map. Image and Change Image again differ by
    // anchor: (1740, 1140) against (2340, 1740) by the design place.
    pages.push_back(
        {64,
         "2 - 3",
         63,
         65,
         mostrar,
         "TxtAyudaME2",
         ":/help/show-edit-2.html",
         TextPlace,
         {{"ImagenAyudaME2",
           ":/help/show-edit.png",
           MainPicture,
           {tab("Standard Database", "TabReg1Mostrar", 0), tab("Show -  Edit", "TabRegistros1", 2),
            part("Fields", "TxtApellidos", apellidos, B::Above),
            part("Image", "Imagen", Imagen, B::Above, {0.5, 0.3}),
            part("Change Image (Double Click)", "Imagen", Imagen, B::Above, {0.7, 0.5}),
            part("Remove Image", "BtnImagenEliminar", ImagenEliminar, B::Above),
            part("Previous - Next", "HScroll", hscroll, B::Below),
            part("No. of Order", "TxtOrden", orden, B::Below),
            counter("Current Selection", "LabNumRegSeleccion", seleccion, B::Below),
            counter("Removed Records", "LabNumRegEliminados", QRectF(2580, 6675, 525, 240), B::Below),
            part("Modify", "BtnModificar", QRectF(300, 6285, 1215, 330), B::Below),
            part("Remove", "BtnEliminar", QRectF(1830, 6285, 1215, 330), B::Below),
            part("Accept", "BtnGuardar", QRectF(1065, 6885, 1215, 330), B::Below),
            part("Cancel", "BtnDeshacer", QRectF(1065, 7290, 1215, 330), B::Below),
            part("Back", "BtnRegresar", regresar, B::Below),
            part("Reduce - Extend (Click)", "BtnReducirAmpliar", reducir, B::Below)}}}});

    // This page has a picture of its own, so some places differ from the shared ones: Back lies at
    // 7200 here, but at 7230 in regresar.
    pages.push_back(
        {65,
         "3 - 3",
         64,
         0,
         mostrar,
         "TxtAyudaME3",
         ":/help/show-edit-3.html",
         TextPlace,
         {{"ImagenAyudaME3",
           ":/help/show-edit-3.png",
           MainPicture,
           {tab("Database \"Performer\"", "TabReg1Mostrar", 4), tab("Show -  Edit", "TabRegistros1", 2),
            part("Fields", "TxtApellidos", apellidos, B::Above),
            part("Image", "Imagen", Imagen, B::Above, {0.5, 0.3}),
            part("Box of Groups", "MSFlexGrid1", QRectF(4740, 6285, 5130, 1290), B::Below),
            part("Add", "BtnAñadirGrupo", QRectF(4755, 6045, 2505, 210), B::Below),
            part("Remove", "BtnEliminarGrupo", QRectF(7350, 6045, 2505, 210), B::Below),
            counter("No. of Performers", "LabNumeroInterpretes", QRectF(6510, 7620, 525, 240), B::Below),
            part("Back", "BtnRegresar", QRectF(4800, 7200, 1215, 330), B::Below)}}}});

    // Page 66 names this grid twice, with anchors that pick spots inside it: {0.5, 0.02} is (5910,
    // 276), just under the top edge, and {0.03, 0.12} is about (1948, 906), close to the left
    // edge.
    const QRectF tabla(1695, 150, 8430, 6300);
    // Page 67 shows the same picture 2700 wide; one map serves both, since its units are scaled to
    // the size shown. The anchor of VScroll ends its line near the top of the bar, at y = 780 by
    // the design place, instead of the middle at 3300.
    pages.push_back(
        {66,
         "1 - 2",
         0,
         67,
         listar,
         "TxtAyudaLI1",
         ":/help/list-print-1.html",
         TextPlace,
         {{"ImagenAyudaLI1",
           ":/help/list-print.png",
           MainPicture,
           {tab("Standard Database", "TabReg1Listar", 0), tab("Window", "TabRegistros1", 3),
            part("Text Fields", "Tabla", tabla, B::Above, {0.5, 0.02}),
            part("Image Field", "Label16", QRectF(195, 150, 1485, 285), B::Above),
            part("Choose Fields (Click)", "List", QRectF(3270, 6555, 1950, 1410), B::Below),
            part("List", "BtnListar", QRectF(6810, 6840, 1215, 330), B::Below),
            part("Process", "ProgressBar", QRectF(345, 7695, 1185, 240), B::Below),
            part("Expand Rows", "HScroll", QRectF(8775, 6900, 1215, 255), B::Below),
            counter("Zoom No.", "LabZoom", QRectF(9495, 7215, 525, 240), B::Below),
            part("Zoom 5", "BtnAImagen", QRectF(8775, 7605, 1215, 255), B::Below),
            part("Vertical Scroll Bar ", "VScroll", QRectF(9885, 150, 240, 6300), B::Above, {0.5, 0.1}),
            counter("List Counters", "LabNumRegSeleccion1", QRectF(5310, 7080, 525, 240), B::Below),
            part("No. of Order", "Tabla", tabla, B::Above, {0.03, 0.12}),
            counter("Current Selection", "LabNumRegSeleccion", QRectF(2190, 7080, 525, 240), B::Below),
            part("Print", "BtnImprimir", QRectF(6810, 7320, 1215, 330), B::Below)}}}});

    // Page 2 of List - Print: the window and, below it, the top of a printed page.
    pages.push_back(
        {67,
         "2 - 2",
         66,
         0,
         listar,
         "TxtAyudaLI2",
         ":/help/list-print-2.html",
         TextPlace,
         {{"ImagenAyudaLI2",
           ":/help/list-print.png",
           QRectF(360, 450, 2700, 1891),
           {tab("Standard Database", "TabReg1Listar", 0, B::Right)}},
          {"ImagenAyudaLI2Pagina",
           ":/help/printed-page.png",
           QRectF(360, 2700, 4200, 3150),
           {part("Database", "Database", Unknown, B::Right),
            part("Selection", "Selection", Unknown, B::Right), part("Filters", "Filters", Unknown, B::Right),
            part("Order", "Order", Unknown, B::Right), part("Fields to Print", "Fields", Unknown, B::Right),
            part("Standard Page", "Page", Unknown, B::Below, {0.5, 0.97}),
            part("Page No.", "PageNumber", Unknown, B::Above),
            part("Record", "Record", Unknown, B::Right, {0.98, 0.5}),
            part("No. of Order", "OrderNumber", Unknown, B::Below), part("Image", "Image", Unknown, B::Below),
            part("Text", "Text", Unknown, B::Below)}}}});
    // The table now holds one entry for each number from 58 to 67. helpPage takes the first match,
    // so a second entry for a number would not be reached.
    return pages;
}

} // namespace

const HelpPageDef* helpPage(int number) {
    // Built once and not changed afterwards. Windows keep a reference to their entry, so adding
    // pages later could move the entries and leave those references dangling.
    static const std::vector<HelpPageDef> pages = buildPages();
    for (const HelpPageDef& p : pages)
        if (p.number == number) return &p;
    // createHelpWindow relies on this null to tell that a number is not a help page.
    return nullptr;
}
