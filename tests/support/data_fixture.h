#pragma once

#include "data/data_forms.h"
#include "data/database.h"
#include "support/catalogue.h"
#include "support/sql_reads.h"

#include <QStringList>
#include <memory>

// The data layer alone, as the program holds it: the catalogue's Database and both data forms.
struct DataLayer {
    Database db;
    FormBasesDatos formBasesDatos{db};
    FormBasesDatos2 formBasesDatos2{db};

    DataForm& dataForm(int group) {
        return group == 1 ? static_cast<DataForm&>(formBasesDatos) : formBasesDatos2;
    }
    // Opens the catalogue in folder and loads both data forms; "" or what is wrong with which file.
    QString openCatalogue(const QString& folder) {
        return loadCatalogue(db, formBasesDatos, formBasesDatos2, folder);
    }
};

// The data layer on a fresh catalogue.
class DataTest : public ::testing::Test {
  protected:
    void SetUp() override { openData(); }

    void openData() {
        data.reset();
        data = std::make_unique<DataLayer>();
        const QString error = data->openCatalogue(catalogue.folder());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Runs SQL directly on the catalogue (to seed rows or read them back).
    void sql(const QString& text) { data->db.exec(text); }
    QString scalar(const QString& text) { return firstValue(data->db, text); }
    QStringList column(const QString& text) { return firstColumn(data->db, text); }

    TempCatalogue catalogue;
    std::unique_ptr<DataLayer> data;
};
