#include "app_context.h"

#include "data/errors.h"

#include <QDir>

AppContext::AppContext(Platform& p) : platform(p) {}

AppContext::~AppContext() = default;

QString AppContext::databasePath() const { return QDir(PathBaseDatos).filePath(QStringLiteral("DataVQ.mdb")); }

QString AppContext::compactionPath() const { return QDir(PathBaseDatos).filePath(QStringLiteral("VQTemp.mdb")); }

DataForm& AppContext::dataForm(int group) {
    if (group == 1) return formBasesDatos;
    return formBasesDatos2;
}

QString AppContext::openCatalogue(const QString& folder) {
    PathBaseDatos = folder;
    const QString error = db.open(databasePath());
    if (!error.isEmpty()) return error;
    module1.resetLinkSets();
    try {
        formBasesDatos.Form_Load(PathBaseDatos, module1);
        formBasesDatos2.Form_Load(PathBaseDatos, module1);
    } catch (const DbError& e) {
        db.close();
        return QStringLiteral("\"%1\" cannot be read: %2 (%3)")
            .arg(QDir::toNativeSeparators(databasePath()), e.description())
            .arg(e.number());
    }
    module1.ErrorBaseDatos = false;
    return QString();
}
