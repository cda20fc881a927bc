// Accept writes what the user changed and leaves every other field of the record byte for byte as it
// was stored: texts no box can hold exactly (invalid UTF-8), characters plain text would change
// (no-break spaces, line and paragraph separators), a leading byte order mark, bare carriage returns.
#include "show_fixture.h"

#include "support/kind_params.h"

#include <QTextCursor>
#include <map>

namespace {

// One row per kind: the box the user changes, what is typed into it, its column and what it stores.
struct KindCase {
    int n;
    const char* table;
    const char* box;
    const char* typed;
    const char* column;
    const char* stored;
};

const KindCase Cases[] = {
    {15, "Compositor", "TxtFecha1", "1685", "Fecha1", "1685"},
    {16, "Obra", "TxtFecha2", "1720", "Fecha2", "1720"},
    {17, "Orquesta", "TxtFecha", "1960", "Fecha", "1960"},
    {18, "Director", "TxtFecha1", "1933", "Fecha1", "1933"},
    {19, "Interprete", "TxtFecha2", "1982", "Fecha2", "1982"},
    {20, "Soporte", "TxtNumeroColeccion", "Vol. 9", "NumeroReferencia", "Vol. 9"},
    {43, "Instrumento", "TxtSiglo", "17", "Siglo", "17"},
    {44, "Agrupacion", "TxtFecha", "1743", "Fecha", "1743"},
    {45, "Evento", "TxtFecha", "1876", "Fecha", "1876"},
    {46, "Escenario", "TxtFecha", "1870", "Fecha", "1870"},
    {47, "Publicacion", "TxtFecha", "1980", "Fecha", "1980"},
    {48, "Emisora", "TxtFecha", "1946", "Fecha", "1946"},
    {49, "Internet", "TxtFecha", "2006", "Fecha", "2006"},
};

// A text as another tool may have stored it: a byte order mark first, a no-break space, a line
// separator, a paragraph separator, CR LF, a bare CR, a byte that is no UTF-8, an overlong sequence.
QString hostile(const QString& column) {
    return QStringLiteral("CAST(X'EFBBBF' AS TEXT) || '%1' || CAST(X'C2A0' AS TEXT) || 'nb' || "
                          "CAST(X'E280A8' AS TEXT) || 'ls' || CAST(X'E280A9' AS TEXT) || 'ps' || "
                          "CAST(X'0D0A' AS TEXT) || 'crlf' || CAST(X'0D' AS TEXT) || 'cr' || "
                          "CAST(X'FF' AS TEXT) || 'bad' || CAST(X'C080' AS TEXT) || 'end'")
        .arg(column);
}

class StoredBytesTest : public ShowTest {
  protected:
    struct Column {
        QString name;
        bool text;
    };
    std::vector<Column> columns(const QString& table) {
        std::vector<Column> out;
        Statement st = ctx->db.prepare(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            if (sqlite3_column_int(st.get(), 5) == 0) // not the key
                out.push_back({st.columnText(1), st.columnText(2).startsWith("TEXT")});
        return out;
    }
    // Every text column hostile, every number 7 (an Orchestra type code the program never writes).
    void seed(const KindCase& k) {
        QStringList names, values;
        for (const Column& c : columns(k.table)) {
            names << '"' + c.name + '"';
            values << (c.text ? hostile(c.name) : QStringLiteral("7"));
        }
        sql(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(k.table, names.join(", "), values.join(", ")));
    }
    // The stored bytes of every column, and their storage class.
    std::map<QString, QString> bytes(const KindCase& k) {
        std::map<QString, QString> out;
        for (const Column& c : columns(k.table))
            out[c.name] = scalar(
                QStringLiteral("SELECT typeof(\"%1\") || ':' || hex(\"%1\") FROM %2").arg(c.name, k.table));
        return out;
    }
};

class StoredBytesKindTest : public StoredBytesTest, public ::testing::WithParamInterface<KindCase> {};
INSTANTIATE_TEST_SUITE_P(Kinds, StoredBytesKindTest, ::testing::ValuesIn(Cases), KindName());

TEST_P(StoredBytesKindTest, AcceptWritesOnlyTheFieldTheUserChanged) {
    const KindCase& k = GetParam();
    seed(k);
    restart();
    std::map<QString, QString> before = bytes(k);
    open(k.n);
    click(k.n, "BtnModificar");
    retype(k.n, k.box, k.typed);
    click(k.n, "BtnGuardar");
    EXPECT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    EXPECT_TRUE(box(k.n, k.box)->isReadOnly()); // back in browse mode: the write went through
    EXPECT_EQ(scalar(QStringLiteral("SELECT %1 FROM %2").arg(k.column, k.table)), k.stored);
    std::map<QString, QString> after = bytes(k);
    before.erase(k.column);
    after.erase(k.column);
    EXPECT_EQ(after, before);
}

TEST_F(StoredBytesTest, ALeadingByteOrderMarkIsReadAndKeptWhenTheBoxIsChanged) {
    seed(Cases[0]);
    restart();
    open(15);
    const QString name = text(15, "TxtNombre");
    ASSERT_FALSE(name.isEmpty());
    EXPECT_EQ(name.front(), QChar(0xFEFF));
    EXPECT_TRUE(name.contains(QChar(0xA0)));
    EXPECT_TRUE(name.contains(QChar::LineSeparator));
    EXPECT_EQ(text(15, "LabNombre").front(), QChar(0xFEFF));

    // The user adds to the name and to the notes; what they did not touch in them stays.
    click(15, "BtnModificar");
    TextBox* nombre = box(15, "TxtNombre");
    nombre->end(false);
    QTest::keyClicks(nombre, "!");
    auto* notes = c<NotesBox>(15, "TxtNotas");
    notes->moveCursor(QTextCursor::End);
    QTest::keyClicks(notes, "!");
    click(15, "BtnGuardar");
    EXPECT_TRUE(platform.messages.empty()) << platform.lastText().toStdString();
    for (const char* column : {"Nombre", "Notas"}) {
        SCOPED_TRACE(column);
        const QString hex = scalar(QStringLiteral("SELECT hex(%1) FROM Compositor").arg(column));
        EXPECT_TRUE(hex.startsWith("EFBBBF")) << hex.toStdString();
        EXPECT_TRUE(hex.contains("C2A0")) << hex.toStdString();   // no-break space
        EXPECT_TRUE(hex.contains("E280A8")) << hex.toStdString(); // line separator
        EXPECT_TRUE(hex.endsWith("21")) << hex.toStdString();     // the "!" typed
    }
}

} // namespace
