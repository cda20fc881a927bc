#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class AppContext;

// A window of the program: a persistent object (its own variables live for the whole run) and a
// widget tree that its load step builds and its unload step destroys.
class AppWindow : public QObject {
    Q_OBJECT
  public:
    AppWindow(AppContext& ctx, int number, const QString& formName, double widthTw = 10320,
              double heightTw = 8130);
    ~AppWindow() override;

    int number() const { return number_; }
    const QString& formName() const { return formName_; }

    // Size and place in twips, as the placement reads and sets them.
    double Width, Height;
    double Left = 0, Top = 0;

    bool isLoaded() const { return !root_.isNull(); }
    QWidget* root() const { return root_.data(); }
    // Builds the controls and runs the load step; does nothing when loaded.
    void load();
    // Runs the unload step and discards the controls; the object and its variables stay.
    void unload();
    void setLeft(double left);
    void setTop(double top);
    void show();

    // The public load procedure (CargaReg<group><mode><Kind>) that the strip calls after showing
    // the window; windows without one keep this empty one.
    virtual void CargaReg() {}

    // A control by its objectName, or nullptr.
    template <class T = QWidget> T* control(const QString& name) const {
        return root_ ? root_->findChild<T*>(name) : nullptr;
    }

  protected:
    // Creates the controls of the design on root (sized Width x Height).
    virtual void build(QWidget* root) = 0;
    virtual void Form_Load() {}
    virtual void Form_Unload() {}

    AppContext& ctx;

  private:
    void applyGeometry();
    int number_;
    QString formName_;
    QPointer<QWidget> root_;
};
