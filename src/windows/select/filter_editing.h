#pragma once

// What the Select windows have in common: the controls that build a selection filter by filter (New, All,
// the field and criterion lists, the value box, AND, OR, Add..., the two sort lists, Accept, the filter
// list and the readable selection), the variables they fill, the steps that move those controls
// between the window's states, and the recovery of a refused Accept. The window says what its fields are,
// how a filter joins the condition, what Accept runs, how the sort lists behave and what a refused Accept
// forgets.
//
// The item counts and the value box's prompt taken at load keep each window's own names; the shared
// steps read them through itemsCampo(), itemsCriterio() and textoValor().

#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>

class AppContext;
class DataControl;
class Platform;
class QComboBox;
class QLabel;
class QListWidget;
class QObject;
class QPushButton;
class QWidget;
class TextBox;
struct KindState;

class FilterEditing {
  public:
    virtual ~FilterEditing() = default;

    // Handlers.
    virtual void BtnAceptar_Click() = 0;
    virtual void BtnAnadir_Click() = 0;
    virtual void BtnNueva_Click() = 0;
    virtual void BtnTodo_Click() = 0;
    void BtnO_Click();
    void BtnY_Click();
    virtual void ComboCampo_Click() = 0;
    void ComboCriterio_Click();
    void TxtValFiltro_Change();
    void TxtValFiltro_GotFocus();

    // The window's own variables: they live while the window is loaded.
    QString Condicion;     // condition text being built; "Todo" after All
    QString Descripcion;   // readable text being built
    QString Campo;         // column of the field chosen in ComboCampo
    QString Criterio;      // operator of the criterion chosen in ComboCriterio
    QString ValFiltro;     // the value box's text
    QString Union;         // " AND " or " OR "
    QString UnionTexto;    // "AND" or "OR", the caption of the joiner pressed
    QString TextoCampo;    // the prompt of ComboCampo, taken at load
    QString TextoCriterio; // the prompt of ComboCriterio, taken at load
    QString TextoCampoOrden;

  protected:
    virtual int itemsCampo() const = 0;
    virtual int itemsCriterio() const = 0;
    virtual const QString& textoValor() const = 0;
    // The window's resting state: New and All enabled, the prompts shown.
    virtual void ValoresInicio() = 0;

    // Builds the working controls, all but New and All disabled, and connects the shared handlers;
    // `owner` is the window.
    void buildFilterControls(QObject* owner, QWidget* root, const QStringList& fields, int valueMaxLength,
                             const QStringList& sorts, const QStringList& directions);
    // The counters of filters and records (LabNumFiltros, LabNumRegTotal, LabNumReg, LabNumRegFiltros) and
    // the fields per record, each with its letter; the letters stand at the given lefts, beside the
    // filter count, the total and the selection's counters.
    struct LetterLefts {
        double filters;
        double total;
        double selection;
    };
    void buildFilterCounters(QWidget* root, int fieldsPerRecord, LetterLefts letters);
    // The group's kinds under "Database", one row every 390 twips: the window's own (ownTab) is
    // LabBaseDatos, captioned ownTitle, on white; the others are greyed.
    void buildKindRows(QWidget* root, const QStringList& titles, int ownTab, const QString& ownTitle);
    // The tab order: the working controls from New to Accept, then the window's `rest`.
    void setFilterTabOrder(std::initializer_list<QWidget*> rest);
    void forgetFilterControls();

    // The idle state's field and criterion lists, buttons and value box.
    void showIdleFilters();
    // The prompts back at the end of the field and criterion lists, and chosen.
    void showPrompts();
    // The prompts out of the field and criterion lists, their first items chosen.
    void chooseFirstItems();
    // New: the filters emptied and the first filter's controls enabled.
    void startNewSelection();
    // All: no filters, the total shown.
    void chooseAll(const KindState& s);
    // Only the sort lists and Accept enabled.
    void showSortOnly();
    // A filter added or a selection taken up again: the value box shows its prompt, the filter controls
    // are disabled and Accept enabled.
    void showFiltersAdded();
    // After Add...: the count one up and the filter controls done with; at the limit AND and OR stay
    // off and the user is told.
    void filterAdded(Platform& platform, const QString& tooMany);
    // Add...: the filter typed (the first of the selection or not) in words, joined to Descripcion and
    // listed in the filter list.
    void describeFilter(bool first, const QString& typed);
    // The text of every line of the filter list, as kept in the kind's state.
    QString keptListText();

    // The window opened again: the kept filter list shown. A selection accepted, or one being built
    // without a line to show, leaves the window at rest with what describes the selection in force;
    // false when a selection being built is to be taken up.
    bool showKeptSelection(KindState& s);
    void showBuildingCounters(const KindState& s);
    // Accept: the selected records counted, and the selection's counters and readable text kept.
    void countSelected(DataControl& D);
    void keepAccepted(KindState& s);
    // Runs the Accept's reads under one shared lock; false when they were refused. A refused Accept is told
    // ("Too Complex." for a query too complex), the window's choices are forgotten, and the kind D shows goes
    // back to wholeTable, on its first record. Once the whole table is in force, the kept selection, the
    // counters and the labels say so; should even the whole table fail to open, the selection in force
    // stays, and so does what describes it (the Accept's failure is the one told). A catalogue another
    // program keeps locked refused nothing: then only the message, and the selection being built stays for
    // the Accept to be pressed again.
    bool acceptReads(AppContext& ctx, DataControl& D, const QString& wholeTable, KindState& s,
                     const std::function<void()>& reads);
    // The window's own steps of a refused Accept: what it forgets of the selection it was building, and
    // its kept selection back to all records.
    virtual void forgetRefusedSelection() = 0;
    virtual void resetKeptSelection(KindState& s) = 0;

    static constexpr int MaxFilters = 20;

    // Controls of the design.
    QPushButton* BtnNueva = nullptr;
    QPushButton* BtnTodo = nullptr;
    QComboBox* ComboCampo = nullptr;
    QComboBox* ComboCriterio = nullptr;
    TextBox* TxtValFiltro = nullptr;
    QPushButton* BtnY = nullptr;
    QPushButton* BtnO = nullptr;
    QPushButton* BtnAnadir = nullptr;
    QComboBox* ComboCampoOrden = nullptr;
    QComboBox* ComboCriterioOrden = nullptr;
    QPushButton* BtnAceptar = nullptr;
    QListWidget* ListFiltros = nullptr;
    TextBox* LabOpcionSQL = nullptr;
    QLabel* LabNumFiltros = nullptr;
    QLabel* LabNumRegTotal = nullptr;
    QLabel* LabNumReg = nullptr;
    QLabel* LabNumRegFiltros = nullptr;
    QLabel* LabBaseDatos = nullptr;

  private:
    void startNextFilter(const QString& joiner, QPushButton* pressed);
};
