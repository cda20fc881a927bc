/*
 * Schema writes the database as the object is built; callers then take its path or its bytes.
 */
#pragma once

#include "data/schema.h"
#include "support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// A fresh empty catalogue in a temporary folder.
class TempCatalogue {
  public:
    TempCatalogue() {
        // A constructor cannot use gtest's ASSERT macros, so a failure is recorded and
        // construction goes on.
        EXPECT_TRUE(dir.isValid());
        const QString error = Schema::createEmptyDatabase(path());
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    }
    QString folder() const { return dir.path(); }
    QString path() const { return QDir(dir.path()).filePath("DataVQ.mdb"); }
    QByteArray bytes() const {
        QFile f(path());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Its destructor removes the folder, database included.
    QTemporaryDir dir;
};
