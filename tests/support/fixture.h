#pragma once

#include "core/app_context.h"
#include "platform/scripted_platform.h"
#include "support/catalogue.h"
#include "window_factories.h"

#include <memory>

// A program context on a fresh catalogue, with the scripted platform seam.
class ContextTest : public ::testing::Test {
  protected:
    void SetUp() override { openContext(); }

    void openContext() {
        ctx.reset();
        ctx = std::make_unique<AppContext>(platform, windowFactories());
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
        while (sqlite3_step(st.get()) == SQLITE_ROW)
            out << st.columnText(0);
        return out;
    }

    TempCatalogue catalogue;
    ScriptedPlatform platform;
    std::unique_ptr<AppContext> ctx;
};
