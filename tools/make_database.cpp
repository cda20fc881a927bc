// Writes an empty catalogue: "DataVQ.mdb" with its 17 tables and no rows.
//   make_database <path>               fails when the file exists
//   make_database --if-missing <path>  does nothing when the file exists
//   make_database --help               says so
#include "data/schema.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace {

const char* const Usage =
    "usage: make_database [--if-missing] <path of DataVQ.mdb>\n"
    "Writes an empty catalogue with its 17 tables; fails when the file exists, or with\n"
    "--if-missing does nothing then. A path that begins with \"-\" is written \"./-name\".\n";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        std::fputs(Usage, stdout);
        return 0;
    }
    bool ifMissing = false;
    if (!args.isEmpty() && args.front() == "--if-missing") {
        ifMissing = true;
        args.pop_front();
    }
    // An option mistyped is never taken for the name of the file to write.
    for (const QString& arg : args) {
        if (arg.startsWith('-')) {
            std::fprintf(stderr, "make_database: unknown option \"%s\"\n%s", qPrintable(arg), Usage);
            return 2;
        }
    }
    if (args.size() != 1) {
        std::fputs(Usage, stderr);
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
