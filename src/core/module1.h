#pragma once

#include "data/record_writer.h"
#include "data/sentences.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class AppContext;
class PictureBox;

// A Recording's link to a record of another kind: its Composer, Work or Format, or a member of one of its
// groups. A group's relation rows name a member of any key (0 and negative keys too), so whether there is a
// link is a state of its own, never a key. The Composer, Work and Format are stored in the Recording's row,
// where a number of 0 or less means no link (singleLinkField): only records of keys above 0 are linked there.
struct RecordLink {
    enum class State {
        None,     // no record
        AsStored, // the Show - Edit windows: the link as the Recording's rows store it, not read yet
        Linked,   // the record of key
    };
    State state = State::None;
    std::int64_t key = 0;

    static RecordLink none() { return {}; }
    static RecordLink asStored() { return {State::AsStored, 0}; }
    static RecordLink to(std::int64_t key) { return {State::Linked, key}; }
    bool linked() const { return state == State::Linked; }
    bool operator==(const RecordLink&) const = default;
    // Linked to the record of that key.
    bool operator==(std::int64_t other) const { return linked() && key == other; }
};

// One slot of a Recording link list: the member's display text and its link; a slot without a member ends
// the list.
struct LinkSlot {
    QString text;
    RecordLink link;
};

// A Recording link set (EnlacesAnadir or EnlacesMostrar): IdCompositor<Set>, IdObra<Set>,
// IdSoporte<Set>, GrupoDirector<Set>, GrupoOrquesta<Set>, GrupoInterprete<Set>.
// A group of the Recording shown whose members do not all fit in its list (files made by other tools hold
// more relation rows than the windows write): how many members it has, and the keys its list took of them
// when it was read. members 0: the group fits.
struct GroupBeyondSlots {
    std::int64_t members = 0;
    std::vector<std::int64_t> listed;
};

// Keys are 64 bits wide, as the tables' keys are.
struct LinkSet {
    RecordLink IdCompositor;
    RecordLink IdObra;
    RecordLink IdSoporte;
    std::array<LinkSlot, 11> GrupoDirector;
    std::array<LinkSlot, 11> GrupoOrquesta;
    std::array<LinkSlot, 101> GrupoInterprete;
    // Show side: the groups that do not fit their lists, in the order of the relation tables (conductors,
    // orchestras, performers).
    std::array<GroupBeyondSlots, 3> beyondSlots;
};

// The number an id text (or a key's text) holds, as Val reads it but exact to 64 bits, so that no key
// passes through a double. Id texts hold whole numbers; any other number counts as its whole part.
std::int64_t linkIdValue(const QString& idText);
// The link a relation row's id field stores: the record its whole number names, whatever its sign; none for
// an empty field (and for a value that names no key, a fraction or a text written by another program).
RecordLink storedLink(const QString& idText);

// The Recording row's Composer, Work and Format fields (IdCompositor, IdObra, IdSoporte), as the catalogue
// has always stored them and other programs read them: a key above 0 names a record; 0 or less, no value and
// anything that is no whole number mean no link.
RecordLink storedSingleLink(const QString& idText);
// What such a field stores for a link: its key; -1 for no link; -2 for a link the Show - Edit window left as
// stored (after a Remove, or a record gone since), which reads as no link as well.
QString singleLinkField(const RecordLink& link);
// Whether a record of that key can be stored in such a field: one of 0 or less would read back as no link.
inline bool singleLinkable(std::int64_t key) {
    return key > 0;
}

// Entries of a list: from slot 0 up to the first slot without a member.
template <size_t N> int linkListLength(const std::array<LinkSlot, N>& list) {
    int n = 0;
    while (n < static_cast<int>(N) && list[n].link.linked())
        ++n;
    return n;
}

// Rows 0 to 150 of four strings: a Work's movement grid.
using TablaMovimientos = std::array<std::array<QString, 4>, 151>;

// The program-wide state and the shared procedures of the code module.
//
// A failure reaches the user one way (failure_report.h): a step that fails reports it through
// reportDatabaseError, or runs under readOrReport, and the report of the action running (the click, the key,
// the window's load) tells the first failure of that action and drops the rest. No step tells or keeps
// whether another step told: it reports what it met, and the action's report sees that it is told once.
//
// A write goes one way and its outcome comes back the same way: a window's handler (BtnGuardar_Click) runs
// its step (appendRecord, writeModified, ...), which calls GuardarRegistro1/2 or EliminarRegistro1/2
// (record_writes.cpp), which call the data layer's RecordWriter on the row; the WriteOutcome returns to the
// handler, which hands it to its window's one showOutcome. That reports a failure through reportDatabaseError
// and shows what was done.
class Module1 {
  public:
    explicit Module1(AppContext& ctx) : ctx_(ctx) {}

    bool SolapasRetenidas = false;
    // A write or removal failed and its failure is not reported yet: set by the four procedures below,
    // cleared by reportDatabaseError of their outcome.
    bool ErrorBaseDatos = false;
    bool EditandoEnlaces = false;
    bool VieneDeAnadirGrabacion = false;

    LinkSet EnlacesAnadir;
    LinkSet EnlacesMostrar;

    TablaMovimientos TablaMovimientosAnadir;
    TablaMovimientos TablaMovimientosMostrar;

    // CamposElegidos<Kind>: the chosen-field flags of each kind's List - Print window.
    std::vector<bool>& CamposElegidos(const QString& table);

    // Start-up reset of both link sets: no link anywhere.
    void resetLinkSets();

    // The record writer and remover (data/record_writer.h) of Records I and Records II: every write of the
    // windows goes through them, and each gives back what it did. A failure also sets ErrorBaseDatos; a
    // removal with no record chosen says so (MensaNoElegidoReg).
    [[nodiscard]] WriteOutcome GuardarRegistro1(int Indice, int NumCampos, int Modo,
                                                const TablaCampos& Campos);
    [[nodiscard]] WriteOutcome GuardarRegistro2(int Indice, int NumCampos, int Modo,
                                                const TablaCampos& Campos);
    [[nodiscard]] WriteOutcome EliminarRegistro1(int Indice);
    [[nodiscard]] WriteOutcome EliminarRegistro2(int Indice);
    // The report of a failed database call, the same from every window: "Has occurred Error: " and the
    // number, critical, with the sentence that explains it (the numbers meaning the file changed under us
    // say so). Told unless the action running has told a failure already.
    // typed: the failure stopped a save of what the user typed, which the window keeps (the sentence says
    // so); a read, a page turn or a removal keeps nothing typed.
    void reportDatabaseError(int number, Sentences::Typed typed = Sentences::Typed::No);
    // The report of a failed write or removal (or of a step around it): its number as above; reported,
    // ErrorBaseDatos is cleared. A removal passes Typed::No.
    void reportDatabaseError(const WriteOutcome& failed, Sentences::Typed typed = Sentences::Typed::Yes);
    // Runs a step that reads the catalogue. A read that fails is reported here, with its sentence, and false
    // is returned: the caller keeps what it showed before, and never shows what the step did not read as
    // empty.
    bool readOrReport(const std::function<void()>& step);
    // The same for a step after which the window shows what it has, read or kept: shown runs after the step
    // whether it failed or not, and a failure is reported then, over the window as it stays.
    bool readOrReport(const std::function<void()>& step, const std::function<void()>& shown);
    // The same for a step whose failure the caller goes on from: reported as above and its number given
    // back (none when the step read whole). ownMessage, when given, may word the failure of a number in the
    // caller's own message; where it gives none, the database's sentence tells it.
    std::optional<int> readFailure(const std::function<void()>& step,
                                   const std::function<QString(int number)>& ownMessage = {});

    // The picture loader (pictures/picture_loader.h): loads the file named by FileName into Imagen,
    // hidden, sized to fit AltoMax x AnchoMax twips with its proportions kept. When it cannot, FileName
    // becomes "".
    void CargaImagen(PictureBox& Imagen, QString& FileName, int AltoMax, int AnchoMax, double detail = 1,
                     const std::function<void()>& whileReading = {});

    // The tab lock: disables (true) or enables (false) the strip's tabs, all but Help.
    void BloquearSolapas(bool Bloqueo);
    // Whether the tabs are locked: a record is being modified or removed.
    bool tabsLocked() const;
    // Whether closing now would lose the user's work: the tabs are locked for an edit, or an Add window holds
    // pending input (typed into a kind's boxes; the Recording's notes or links).
    bool holdsUnsavedWork() const;

  private:
    WriteOutcome guardarRegistro(int group, int Indice, int NumCampos, int Modo, const TablaCampos& Campos);
    WriteOutcome eliminarRegistro(int group, int Indice);
    // readOrReport and readFailure: the step, then shown, then the failure told.
    std::optional<int> runRead(const std::function<void()>& step, const std::function<void()>& shown,
                               const std::function<QString(int)>& ownMessage);

    AppContext& ctx_;
    std::map<QString, std::vector<bool>> camposElegidos_;
};
