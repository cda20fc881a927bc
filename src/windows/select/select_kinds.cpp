#include "select_kinds.h"

#include "core/window_registry.h"

#include <map>

namespace {

SelectField text(const char* label, const char* column) {
    return {label, column, false, 0};
}
SelectField number(const char* label, const char* column) {
    return {label, column, true, 0};
}
SelectField sort(const char* label, const char* column) {
    return {label, column, false, 0};
}

// Composer and Conductor share their fields.
SelectFacts person(const char* title) {
    return {title,
            50,
            {text("Name", "Nombre"), text("Surname", "Apellidos"), number("Date 1", "Fecha1"),
             number("Date 2", "Fecha2"), text("Notes", "Notas")},
            {sort("Name", "Nombre"), sort("Surname", "Apellidos"), sort("Date 1", "Fecha1"),
             sort("Date 2", "Fecha2")},
            false,
            {"Name", "Surname", "Date 1", "Date 2", "Notes", "Image"}};
}

// Grouping, Event and Scenario share their shape.
SelectFacts place(const char* title, const char* label, const char* column, bool listFirst) {
    return {title,
            75,
            {text(label, column), text("City", "Ciudad"), text("Country", "Pais"), number("Date", "Fecha"),
             text("Activity", "Actividad"), text("Notes", "Notas")},
            {sort(label, column), sort("City", "Ciudad"), sort("Country", "Pais"), sort("Date", "Fecha"),
             sort("Activity", "Actividad")},
            false,
            {label, "City", "Country", "Date", "Activity", "Notes"},
            listFirst};
}

std::map<QString, SelectFacts> buildFacts() {
    std::map<QString, SelectFacts> f;
    f["Compositor"] = person("Composer");
    f["Director"] = person("Conductor");
    f["Obra"] = {
        "Work",
        75,
        {text("Work", "Nombre"), text("No.", "Numero"), text("Tonality", "Tonalidad"), text("Opus", "Opus"),
         text("Opus No.", "NumeroOpus"), text("Catalogue", "Catalogo"),
         text("Catalogue No.", "NumeroCatalogo"), number("Date 1", "Fecha1"), number("Date 2", "Fecha2"),
         text("Subtitle", "Subtitulo"), text("Movements", "Movimientos"), number("Total Time", "TiempoTotal"),
         number("No. of Movements", "NumeroMovimientos"), text("Notes", "Notas"), text("Author", "Autor")},
        {sort("Work", "Nombre"), sort("No.", "Numero"), sort("Tonality", "Tonalidad"), sort("Opus", "Opus"),
         sort("Opus No.", "NumeroOpus"), sort("Catalogue", "Catalogo"),
         sort("Catalogue No.", "NumeroCatalogo"), sort("Date 1", "Fecha1"), sort("Date 2", "Fecha2"),
         sort("Subtitle", "Subtitulo"), sort("Movements", "Movimientos"), sort("Total Time", "TiempoTotal"),
         sort("No. of Movements", "NumeroMovimientos"), sort("Author", "Autor")},
        false,
        {"Work", "No.", "Tonality", "Opus", "Opus No.", "Catalogue", "Catalogue No.", "Date 1", "Date 2",
         "Subtitle", "Movements", "Total Time", "No. of Movements", "Notes", "Author"}};
    f["Orquesta"] = {"Orchestra-Ensemble",
                     75,
                     {{"Orchestra", "Nombre", false, 1},
                      {"Ensemble", "Nombre", false, 2},
                      {"Choir", "Nombre", false, 3},
                      text("Gender", "Genero"),
                      number("Date", "Fecha"),
                      text("Notes", "Notas")},
                     {sort("Orchestra", "Nombre"), sort("Ensemble", "Nombre"), sort("Choir", "Nombre"),
                      sort("Gender", "Genero"), sort("Date", "Fecha")},
                     false,
                     {"Orquesta", "Grupo", "Coro", "Género", "Fecha", "Notas", "Imagen"},
                     false};
    f["Interprete"] = {
        "Performer",
        50,
        {text("Name", "Nombre"), text("Surname", "Apellidos"), text("Instrument - Voice", "Instrumento"),
         number("Date 1", "Fecha1"), number("Date 2", "Fecha2"), text("Notes", "Notas")},
        {sort("Name", "Nombre"), sort("Surname", "Apellidos"), sort("Instrument - Voice", "Instrumento"),
         sort("Date 1", "Fecha1"), sort("Date 2", "Fecha2")},
        false,
        {"Name", "Surname", "Instrument - Voice", "Date 1", "Date 2", "Notes"}};
    f["Soporte"] = {"Format",
                    70,
                    {text("Record Company", "Discografica"), text("Catalogue No.", "NumeroCatalogo"),
                     text("Collection", "Coleccion"), text("No. - Reference", "NumeroReferencia"),
                     text("Format", "Formato"), text("Recording", "Grabacion"), text("( P )", "Recopilacion"),
                     text("( C )", "Edicion"), text("Notes", "Notas"), text("Location", "Emplazamiento")},
                    {sort("Record Company", "Discografica"), sort("Catalogue No.", "NumeroCatalogo"),
                     sort("Collection", "Coleccion"), sort("No. - Reference", "NumeroReferencia"),
                     sort("Format", "Formato"), sort("Recording", "Grabacion"), sort("( P )", "Recopilacion"),
                     sort("( C )", "Edicion"), sort("Location", "Emplazamiento")},
                    false,
                    {"Record Company", "Catalogue No.", "Collection", "No. - Reference", "Format",
                     "Recording", "( P )", "( C )", "Notes", "Location"}};
    f["Instrumento"] = {"Instrument",
                        50,
                        {text("Instrument", "Instrumento"), text("Maker", "Constructor"),
                         text("Model - Type", "Modelo"), number("Century", "Siglo"), number("Date", "Fecha"),
                         text("Notes", "Notas")},
                        {sort("Instrument", "Instrumento"), sort("Maker", "Constructor"),
                         sort("Model - Type", "Modelo"), sort("Century", "Siglo"), sort("Date", "Fecha")},
                        false,
                        {"Instrument", "Maker", "Model - Type", "Century", "Date", "Notes"}};
    f["Agrupacion"] = place("Grouping", "Entity", "Entidad", false);
    f["Evento"] = place("Event", "Event", "Evento", true);
    f["Escenario"] = place("Scenario", "Scenario", "Escenario", true);
    f["Publicacion"] = {
        "Publication - Video",
        75,
        {text("Title", "Titulo"), text("Author", "Autor"), text("Format", "Formato"), text("Subject", "Tema"),
         text("Id. - ISBN", "ISBN"), text("Publishers", "Editorial"), number("Date", "Fecha"),
         text("Notes", "Notas"), text("Location", "Emplazamiento")},
        {sort("Title", "Titulo"), sort("Author", "Autor"), sort("Format", "Formato"), sort("Subject", "Tema"),
         sort("Id. - ISBN", "ISBN"), sort("Publishers", "Editorial"), sort("Date", "Fecha"),
         sort("Location", "Emplazamiento")},
        false,
        {"Title", "Author", "Format", "Subject", "Id. - ISBN", "Publishers", "Date", "Notes", "Location"}};
    f["Emisora"] = {"Station",
                    75,
                    {text("Station", "Emisora"), text("Media", "Medio"), text("Country", "Pais"),
                     text("Zone", "Zona"), text("Frequency", "Frecuencia"), number("Date", "Fecha"),
                     text("Notes", "Notas")},
                    {sort("Station", "Emisora"), sort("Media", "Medio"), sort("Country", "Pais"),
                     sort("Zone", "Zona"), sort("Frequency", "Frecuencia"), sort("Date", "Fecha")},
                    false,
                    {"Station", "Media", "Country", "Zone", "Frequency", "Date", "Notes"}};
    f["Internet"] = {Kinds::InternetName,
                     75,
                     {text("Title", "Titulo"), text("URL", "Url"), text("E-Mail", "EMail"),
                      text("Subject", "Tema"), number("Date", "Fecha"), text("Notes", "Notas")},
                     {sort("Title", "Titulo"), sort("URL", "Url"), sort("E-Mail", "EMail"),
                      sort("Subject", "Tema"), sort("Date", "Fecha")},
                     true,
                     {"Title", "URL", "E-Mail", "Subject", "Date", "Notes"}};
    return f;
}

const std::map<QString, SelectFacts>& facts() {
    static const std::map<QString, SelectFacts> table = buildFacts();
    return table;
}

} // namespace

QString SelectKind::loadProcedure() const {
    return QStringLiteral("CargaReg%1Sel%2").arg(kind->group).arg(kind->table);
}

namespace SelectKinds {

const std::vector<SelectKind>& all() {
    static const std::vector<SelectKind> kinds = [] {
        std::vector<SelectKind> out;
        for (int number = 1; number <= 56; ++number) {
            KindWindow w;
            if (!kindWindow(number, &w) || w.mode != 1) continue;
            const KindDef& k = Kinds::byTab(w.group, w.tabIndex);
            auto it = facts().find(k.table);
            if (it == facts().end()) continue; // Recording has a Select window of its own
            out.push_back({number, &k, &it->second});
        }
        return out;
    }();
    return kinds;
}

const SelectKind* byNumber(int number) {
    for (const SelectKind& k : all())
        if (k.number == number) return &k;
    return nullptr;
}

QStringList groupTitles(int group) {
    QStringList titles;
    for (int tab = 0; tab < 7; ++tab) {
        const KindDef& k = Kinds::byTab(group, tab);
        auto it = facts().find(k.table);
        titles << (it != facts().end() ? it->second.title : k.englishName);
    }
    return titles;
}

} // namespace SelectKinds
