// The catalogue generator under tools/, which the benchmarks build their catalogues with.
#include "data/database.h"
#include "data/kinds.h"
#include "support/catalogue.h"
#include "support/kind_params.h"

#include <QProcess>

namespace {

// Runs the catalogue generator as a separate process and checks what it wrote through the
// program's own Database and SQL. Each test gets a fresh temporary folder, so a test either calls
// generate() or plants and writes its own files before it queries. One Database member serves the
// queries, and it is closed before the generator writes again or another file is opened. The tests
// cover the shape of the data, the links between tables, repeatability for one seed, and the
// refusal of bad arguments or an existing file.
class CatalogueGeneratorTest : public ::testing::Test {
  protected:
    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Returns the generator's exit code and, where out is given, its standard output followed by
    // its standard error. The wait is checked with EXPECT because GoogleTest's ASSERT macros
    // return nothing and so cannot stand in a function that returns int.
    int run(const QStringList& arguments, QString* out = nullptr) {
        QProcess p;
        p.start(QStringLiteral(MAKE_CATALOGUE), arguments);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (out) *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    }

    // The first column of the first row as text. Any step that yields no row, a failed one
    // included, gives "<no row>", which matches none of the expected values.
    QString scalar(const QString& sql) {
        Statement st = db.prepare(sql);
        return sqlite3_step(st.get()) == SQLITE_ROW ? st.columnText(0) : QStringLiteral("<no row>");
    }
    // "<no row>" converts to 0 here, so a check that only sets an upper bound would pass on it.
    double number(const QString& sql) { return scalar(sql).toDouble(); }

    // A catalogue of 400 records of each kind named, 300 Recordings and their links.
    void generate() {
        // A failed ASSERT leaves only this function, so callers wrap generate() in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_EQ(run({"--per-kind", "400", "--kinds", generatedKinds.join(','), "--recordings", "300",
                       "--seed", "7", "--quiet", path("DataVQ.mdb")}),
                  0);
        ASSERT_EQ(db.open(path("DataVQ.mdb")).message, ""); // the schema of an empty catalogue, complete
    }
    // Both the argument to the generator and the list by which the tests expect 400 rows.
    // Grabacion stays out because --recordings sets its count.
    const QStringList generatedKinds = {"Compositor", "Obra",       "Director", "Orquesta",
                                        "Soporte",    "Interprete", "Internet"};

    // Declared before db, so it is destroyed after it: the folder goes once the Database object is
    // gone.
    QTemporaryDir dir;
    Database db;
};

class GeneratedKind : public CatalogueGeneratorTest, public ::testing::WithParamInterface<const KindDef*> {};
INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedKind, ::testing::ValuesIn(pointersTo(Kinds::all())), KindName());

// The catalogue is generated anew for each kind, as every parameter runs with its own fixture.
TEST_P(GeneratedKind, HoldsRealisticRecordsThatFitTheirBoxes) {
    ASSERT_NO_FATAL_FAILURE(generate());
    const KindDef& k = *GetParam();
    const QString table = '"' + k.table + '"';
    const int rows = scalar("SELECT count(*) FROM " + table).toInt();
    // The number of links is not fixed by the arguments, so a relation has only a lower bound, and
    // the checks of text below are not made for it.
    if (k.isRelation()) {
        EXPECT_GT(rows, 100);
        return;
    }
    // A kind that was not asked for, such as Evento, must have its table but no rows.
    EXPECT_EQ(rows, generatedKinds.contains(k.table) ? 400 : k.table == "Grabacion" ? 300 : 0);
    if (rows == 0) return;
    // Notes of about 230 characters; a picture path on one record in ten.
    EXPECT_NEAR(number("SELECT avg(length(Notas)) FROM " + table), 230, 20);
    if (k.column("Imagen")) {
        // The comparison gives 0 or 1 for each row, so its average is the share of rows with a
        // picture: of 400 rows, 20 to 60 may have one.
        EXPECT_NEAR(number("SELECT avg(Imagen <> '') FROM " + table), 0.1, 0.05);
    }
    // Every text fits the box it is typed in, and identifiers are never blank.
    for (const ColumnDef& c : k.columns) {
        if (c.kind != ValueKind::Text) continue;
        const QString longest = QStringLiteral("SELECT max(length(\"%1\")) FROM %2").arg(c.name, table);
        const QString blank =
            QStringLiteral("SELECT count(*) FROM %2 WHERE trim(\"%1\") = ''").arg(c.name, table);
        EXPECT_LE(number(longest), c.maxLength) << c.name.toStdString();
        if (c.identifier) {
            EXPECT_EQ(scalar(blank), "0") << c.name.toStdString();
        }
    }
}

// The queries count the rows that break a rule, so "0" is a pass. Removing the "#" marks shortens
// a text by one for each movement: "Kyrie#Gloria#" goes from 13 characters to 11, which makes 2.
TEST_F(CatalogueGeneratorTest, WritesARealisticCatalogueTheProgramOpens) {
    ASSERT_NO_FATAL_FAILURE(generate());
    // Names with accents, as a real collection has.
    EXPECT_GT(number("SELECT count(*) FROM Compositor WHERE Apellidos GLOB '*[^ -~]*'"), 20);
    // A Work's movements: names and times each followed by "#", their count and total.
    EXPECT_EQ(scalar("SELECT count(*) FROM Obra WHERE NumeroMovimientos < 1 OR NumeroMovimientos <> "
                     "length(Movimientos) - length(replace(Movimientos, '#', '')) OR NumeroMovimientos <> "
                     "length(TiempoMovimientos) - length(replace(TiempoMovimientos, '#', ''))"),
              "0");
    // Links name existing rows.
    EXPECT_EQ(
        scalar("SELECT count(*) FROM Grabacion WHERE IdCompositor NOT IN (SELECT Id FROM Compositor) OR "
               "IdObra NOT IN (SELECT Id FROM Obra) OR IdSoporte NOT IN (SELECT Id FROM Soporte)"),
        "0");
    // The key column has the same name in the relation and in the table it points to, so %2 serves
    // for both.
    for (const auto& [relation, key, table] :
         {std::tuple{"RelacionDirector", "IdDirector", "Director"},
          std::tuple{"RelacionOrquesta", "IdOrquesta", "Orquesta"},
          std::tuple{"RelacionInterprete", "IdInterprete", "Interprete"}})
        EXPECT_EQ(
            scalar(QStringLiteral("SELECT count(*) FROM %1 WHERE IdGrabacion NOT IN (SELECT IdGrabacion FROM "
                                  "Grabacion) OR %2 NOT IN (SELECT %2 FROM %3)")
                       .arg(relation, key, table)),
            "0")
            << relation;
    // The same seed writes the same catalogue.
    const QString digest =
        "SELECT group_concat(Apellidos || Notas || Fecha1, '|') FROM (SELECT * FROM Compositor "
        "ORDER BY Id)";
    // Read before the close, since db is then opened on the second catalogue.
    const QString first = scalar(digest);
    db.close();
    // These arguments must stay the same as those in generate(), apart from the file name, or the
    // digests would differ for another reason than the seed.
    ASSERT_EQ(run({"--per-kind", "400", "--kinds", generatedKinds.join(','), "--recordings", "300", "--seed",
                   "7", "--quiet", path("again.mdb")}),
              0);
    ASSERT_EQ(db.open(path("again.mdb")).message, "");
    EXPECT_EQ(scalar(digest), first);
}

TEST_F(CatalogueGeneratorTest, RefusesToOverwriteAndExplainsItsOptions) {
    QFile existing(path("DataVQ.mdb"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("mine");
    // Closing flushes the four bytes, so the generator finds them on disk.
    existing.close();
    QString out;
    EXPECT_EQ(run({"--per-kind", "5", path("DataVQ.mdb")}, &out), 1) << out.toStdString();
    EXPECT_TRUE(out.contains("already exists")) << out.toStdString();
    QFile kept(path("DataVQ.mdb"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "mine");
    // A refused run leaves no partial file beside the catalogue either.
    EXPECT_FALSE(QFile::exists(path("DataVQ.mdb.part")));
    // Replaced when asked.
    EXPECT_EQ(run({"--per-kind", "5", "--kinds", "Evento", "--replace", "--quiet", path("DataVQ.mdb")}), 0);
    ASSERT_EQ(db.open(path("DataVQ.mdb")).message, "");
    EXPECT_EQ(scalar("SELECT count(*) FROM Evento"), "5");
    db.close();
    // Unknown kinds and options are refused; --help names every option.
    EXPECT_EQ(run({"--kinds", "Nada", path("other.mdb")}, &out), 1) << out.toStdString();
    EXPECT_FALSE(QFile::exists(path("other.mdb")));
    EXPECT_EQ(run({"--help"}, &out), 0);
    for (const char* option : {"--per-kind", "--kinds", "--recordings", "--seed", "--replace"})
        EXPECT_TRUE(out.contains(option)) << option;
}

// A --count outweighs --per-kind for its own kind: Compositor keeps 30 while Soporte gets 7.
TEST_F(CatalogueGeneratorTest, KindsCanHaveCountsOfTheirOwn) {
    ASSERT_EQ(run({"--per-kind", "30", "--kinds", "Compositor,Soporte,Interprete", "--count", "Soporte=7",
                   "--count", "Interprete=12", "--recordings", "50", "--quiet", path("DataVQ.mdb")}),
              0);
    ASSERT_EQ(db.open(path("DataVQ.mdb")).message, "");
    EXPECT_EQ(scalar("SELECT count(*) FROM Compositor"), "30");
    EXPECT_EQ(scalar("SELECT count(*) FROM Soporte"), "7");
    EXPECT_EQ(scalar("SELECT count(*) FROM Interprete"), "12");
    // Recordings link to the rows written.
    EXPECT_EQ(scalar("SELECT max(IdSoporte) <= 7 AND min(IdSoporte) >= 1 FROM Grabacion"), "1");
    EXPECT_EQ(scalar("SELECT max(IdInterprete) <= 12 FROM RelacionInterprete"), "1");
    db.close();
    QString out;
    // In turn: no number, a number that does not parse, an unknown kind, and Grabacion, whose
    // count is set by --recordings.
    for (const char* bad : {"Soporte", "Soporte=x", "Nada=3", "Grabacion=3"}) {
        EXPECT_EQ(run({"--count", bad, path("other.mdb")}, &out), 1) << bad << out.toStdString();
        EXPECT_TRUE(out.contains("--count")) << bad;
    }
    // One check after the loop covers all four runs, since nothing in between removes the file.
    EXPECT_FALSE(QFile::exists(path("other.mdb")));
}

} // namespace
