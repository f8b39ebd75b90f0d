#pragma once
// A fresh main database for the receipts, a recording printer in place of the system's, and the
// settings of the receipt numbering at hand.
#include "Fixture.h"
#include "platform/Printer.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVariantMap>

class QWidget;

class PaymentsFixture : public Fixture {
protected:
    void SetUp() override;
    void TearDown() override;

    QSqlDatabase db() const;
    QVariant value(const QString& sql, const QVariantList& params = {}) const;
    void exec(const QString& sql, const QVariantList& params = {}) const;

    // A payment row: a monthly fee of Rossi Mario unless `columns` says otherwise; its key.
    qint64 addPayment(const QVariantMap& columns = {}) const;
    // Sets fields of the receipt settings row.
    void setVarie(const QVariantMap& columns) const;
    // Every layout field at 0, then the ones given.
    void setLayout(const QVariantMap& columns) const;

    // Saved when SCREENSHOT_DIR is set (a run under Xvfb), to look at the windows and pages as drawn.
    static void screenshot(QWidget* w, const char* name);
    static void savePdf(const std::vector<platform::PrintedText>& page, const char* name);

    platform::RecordingPrintDevice printer;
};
