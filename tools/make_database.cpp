// Writes an empty catalogue: "DataVQ.mdb" with its 17 tables and no rows.
//   make_database <path>               fails when the file exists
//   make_database --if-missing <path>  does nothing when the file exists
#include "data/schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    bool ifMissing = false;
    if (!args.isEmpty() && args.front() == "--if-missing") {
        ifMissing = true;
        args.pop_front();
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: make_database [--if-missing] <path of DataVQ.mdb>\n");
        return 2;
    }
    const QString path = args.front();
    if (QFileInfo::exists(path)) {
        if (ifMissing) return 0;
        std::fprintf(stderr, "%s already exists\n", qPrintable(path));
        return 1;
    }
    const QString error = Schema::createEmptyDatabase(path);
    if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
