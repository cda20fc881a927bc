#include "app_context.h"

#include "core/form_solapas.h"
#include "core/window_registry.h"
#include "data/compaction.h"
#include "data/errors.h"
#include "pictures/picture_file.h"
#include "platform/platform.h"
#include "platform/units.h"

#include <QDir>
#include <QWidget>

AppContext::AppContext(Platform& p, WindowFactories factories)
    : platform(p), readersTold_(std::make_unique<QObject>()), factories_(std::move(factories)) {
    // A picture reader that cannot be started is told to the user, on the windows' thread, once.
    PictureFile::tellWhenReadersCannotStart([this, to = readersTold_.get()](const QString& told) {
        QMetaObject::invokeMethod(
            to, [this, told] { platform.MsgBox(told, MsgStyle::Exclamation); }, Qt::QueuedConnection);
    });
}

AppContext::~AppContext() {
    // Nothing is told once the context is gone (a telling on its way goes with readersTold_).
    PictureFile::tellWhenReadersCannotStart({});
    // Windows go before the area that holds their controls.
    registry_.reset();
    formSolapas_.reset();
    ownArea_.reset();
}

WindowRegistry& AppContext::registry() {
    if (!registry_) registry_ = std::make_unique<WindowRegistry>(*this, factories_);
    return *registry_;
}

FormSolapas& AppContext::formSolapas() {
    if (!formSolapas_) formSolapas_ = std::make_unique<FormSolapas>(*this);
    return *formSolapas_;
}

Navigator& AppContext::navigator() {
    return formSolapas().navigator();
}

QWidget* AppContext::clientArea() {
    if (clientArea_) return clientArea_;
    if (!ownArea_) {
        ownArea_ = std::make_unique<QWidget>();
        ownArea_->resize(twipsToPixels(11880), twipsToPixels(8595));
    }
    return ownArea_.get();
}

void AppContext::setClientArea(QWidget* area) {
    clientArea_ = area;
}

double AppContext::ScaleWidth() {
    if (clientSizeTw) return clientSizeTw->first;
    return pixelsToTwips(clientArea()->width());
}

double AppContext::ScaleHeight() {
    if (clientSizeTw) return clientSizeTw->second;
    return pixelsToTwips(clientArea()->height());
}

QString AppContext::databasePath() const {
    return QDir(PathBaseDatos).filePath(QStringLiteral("DataVQ.mdb"));
}

DataForm& AppContext::dataForm(int group) {
    if (group == 1) return formBasesDatos;
    return formBasesDatos2;
}

QString AppContext::openCatalogue(const QString& folder) {
    PathBaseDatos = folder;
    const QString error = loadCatalogue(db, formBasesDatos, formBasesDatos2, PathBaseDatos);
    if (!error.isEmpty()) return error;
    // A compaction cut short, or one whose copy a mark on the folder kept from being removed, left that copy
    // (up to the catalogue's size) behind: the catalogue it came from is whole, so the copy goes. One that
    // cannot be removed now is removed by the next compaction.
    removeLeftoverCopy(db);
    module1.resetLinkSets();
    module1.SolapasRetenidas = false;
    module1.ErrorBaseDatos = false;
    return QString();
}
