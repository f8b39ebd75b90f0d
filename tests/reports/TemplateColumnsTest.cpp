// Every template's columns against the longest texts the program itself puts in them: the captions,
// the dates, and the fields it fills with its own words (fee kinds, months, days, receipt numbers).
// Names the operator types are theirs to keep short; these are ours, and must not print cut short.
#include "activities/ModAttivita.h"
#include "payments/RegolePagamento.h"
#include "platform/report/ReportTemplate.h"

#include <QDir>
#include <QFont>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>

namespace {

// The texts the program writes into a field, by the field's name in the templates.
std::map<QString, QStringList> programTexts() {
    QStringList kinds{payments::kIscrizione, QStringLiteral("Rata 12")};
    for (const payments::TipoQuota& t : payments::tipiQuotaVersamento())
        kinds << QString::fromUtf8(t.testo);
    QStringList months = payments::nomiMesi();
    months << payments::kIscrizione;
    activities::Pianificazione p;
    activities::InizializzaDatiAttività(p);
    const QStringList days(p.NomiGiorni.begin(), p.NomiGiorni.end());
    const QStringList time{QStringLiteral("23:59")};
    return {{QStringLiteral("tipo_rata"), kinds},
            {QStringLiteral("rata"), months},
            {QStringLiteral("numeroricevuta"), {QStringLiteral("99999/2026")}},
            {QStringLiteral("GiornoTesto"), days},
            {QStringLiteral("Ora"), time},
            {QStringLiteral("InizioTurnoAscii"), time},
            {QStringLiteral("FineTurnoAscii"), time},
            {QStringLiteral("ore"), {QStringLiteral("incompleto")}}};
}

TEST(TemplateColumnsTest, TheProgramsOwnTextsFitTheirColumns) {
    // The painter's fonts (9 points, bold for the captions) and its 1 mm of air on each side.
    QTemporaryDir dir;
    QPdfWriter device(dir.filePath(QStringLiteral("measure.pdf")));
    device.setResolution(1200);
    const double unitsPerMm = device.resolution() / 25.4;
    QFont detail;
    detail.setPointSizeF(9);
    QFont caption = detail;
    caption.setBold(true);
    const QFontMetricsF detailMetrics(detail, &device), captionMetrics(caption, &device);
    const auto needs = [&](const QFontMetricsF& m, const QString& s) {
        return m.horizontalAdvance(s) / unitsPerMm + 2;
    };

    const auto texts = programTexts();
    const QDir templates(QStringLiteral(TEMPLATES_DIR));
    const QStringList files = templates.entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        const platform::report::ReportTemplate t = platform::report::loadTemplate(templates.filePath(file));
        for (const platform::report::Column& c : t.columns) {
            std::vector<std::pair<QString, double>> wanted{{c.caption, needs(captionMetrics, c.caption)}};
            if (c.format == platform::report::ColumnFormat::Date)
                wanted.emplace_back(QStringLiteral("28/12/2026"),
                                    needs(detailMetrics, QStringLiteral("28/12/2026")));
            if (const auto found = texts.find(c.field); found != texts.end())
                for (const QString& s : found->second)
                    wanted.emplace_back(s, needs(detailMetrics, s));
            for (const auto& [text, mm] : wanted)
                EXPECT_LE(mm, c.widthMm) << file.toStdString() << ", column " << c.field.toStdString()
                                         << ": \"" << text.toStdString() << "\" needs " << mm << " mm";
        }
    }
}

} // namespace
