// The order numbers of the List - Print grid and the counters beside their letters, on selections of
// tens of thousands and millions of records paged to their end.
#include "list_fixture.h"

#include "support/counter_checks.h"
#include "support/grid_checks.h"

namespace {

struct Listing {
    QStringList fields; // the items chosen in List; empty for all of them
    std::vector<int> zooms;
};

struct NumbersCase {
    int number;
    std::int64_t records;
    const char* insert; // rows from the recursive count n(i)
    std::vector<Listing> listings;
};

// Every page numbers its rows whole: the number column keeps its design width while the numbers fit it
// and widens to the page's widest number past it, and the grid's room counts the wider column (no row
// under the horizontal scroll bar). The selection counters show the million whole, clear of their "R".
TEST_F(ListTest, OrderNumbersShowWholeOnTheLastPageAtEveryZoom) {
    const NumbersCase cases[] = {
        {23,
         20000,
         "INSERT INTO Obra (Nombre) SELECT 'W' || i FROM n",
         {{{"Work"}, {1, 5, 20}}, {{}, {1, 5, 20}}}},
        // All the Composer's items at zoom 10: the columns fit the grid beside the page bar with the design's
        // number column, not with the million's.
        {22,
         1000000,
         "INSERT INTO Compositor (Nombre, Apellidos) SELECT 'N' || i, 'S' || i FROM n",
         {{{"Surname"}, {1, 5, 20}}, {{}, {1, 5, 10, 20}}}},
    };
    for (const NumbersCase& nc : cases) {
        SCOPED_TRACE(testing::Message() << nc.records << " records in window " << nc.number);
        sql(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) %2")
                .arg(nc.records)
                .arg(QLatin1String(nc.insert)));
        restart();
        ctx->clientArea()->show();
        open(nc.number);
        const QString count = QString::number(nc.records);
        for (const char* counter : {"LabNumRegSeleccion", "LabNumRegSeleccion1"}) {
            ASSERT_EQ(caption(nc.number, counter), count);
            expectCountBesideItsLetter(*c<QLabel>(nc.number, counter));
        }
        for (const Listing& l : nc.listings) {
            if (l.fields.isEmpty())
                listAll(nc.number);
            else
                listFields(nc.number, l.fields);
            SCOPED_TRACE(selectedTitles(nc.number).join(", ").toStdString());
            ListGrid& g = grid(nc.number);
            // The first page's numbers fit the design's column.
            EXPECT_EQ(g.ColWidth(0), 495);
            EXPECT_EQ(expectWholeNumbers(g).first(), "1");
            for (int zoom : l.zooms) {
                SCOPED_TRACE(zoom);
                hscroll(nc.number)->setValue(zoom);
                vscroll(nc.number)->setValue(vscroll(nc.number)->maximum());
                const QStringList numbers = expectWholeNumbers(g);
                ASSERT_FALSE(numbers.isEmpty());
                EXPECT_EQ(numbers.last(), count);
                EXPECT_EQ(numbers.size(), dataRows(nc.number));
                for (qsizetype i = 0; i < numbers.size(); ++i)
                    EXPECT_EQ(numbers[i].toLongLong(), nc.records - numbers.size() + 1 + i);
                EXPECT_GT(g.ColWidth(0), 495);
            }
        }
    }
}

} // namespace
