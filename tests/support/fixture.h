#pragma once

#include "core/app_context.h"
#include "data/schema.h"
#include "platform/scripted_platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

// A fresh empty catalogue in a temporary folder.
class TempCatalogue {
public:
    TempCatalogue() {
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
    QTemporaryDir dir;
};

// A program context on a fresh catalogue, with the scripted platform seam.
class ContextTest : public ::testing::Test {
protected:
    void SetUp() override { openContext(); }

    void openContext() {
        ctx.reset();
        ctx = std::make_unique<AppContext>(platform);
        const QString error = ctx->openCatalogue(catalogue.folder());
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }

    // Runs SQL directly on the catalogue (to seed rows or read them back).
    void sql(const QString& text) { ctx->db.exec(text); }
    QString scalar(const QString& text) {
        Statement st = ctx->db.prepare(text);
        if (sqlite3_step(st.get()) != SQLITE_ROW) return QStringLiteral("<no row>");
        return st.columnText(0);
    }
    QStringList column(const QString& text) {
        Statement st = ctx->db.prepare(text);
        QStringList out;
        while (sqlite3_step(st.get()) == SQLITE_ROW) out << st.columnText(0);
        return out;
    }

    TempCatalogue catalogue;
    ScriptedPlatform platform;
    std::unique_ptr<AppContext> ctx;
};
