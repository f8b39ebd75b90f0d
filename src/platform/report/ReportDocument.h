#pragma once
// A report laid out in bands and pages. The same pages are painted on the preview's printer and
// on a PDF file, and written out as text (the dump) so that a report can be checked by what it
// shows.
#include "ReportData.h"
#include "ReportTemplate.h"
#include "platform/Money.h"

#include <QHash>
#include <QPageLayout>

class QPainter;
class QPagedPaintDevice;

namespace platform::report {

// Painting helpers of ReportDocument.cpp.
class TextPainter;
struct Fonts;

QString formatValue(const QVariant& value, ColumnFormat format);

struct Band {
    enum Kind { GroupHeader, Detail, GroupFooter, Totals, Chart } kind = Detail;
    double heightMm = 0;
    QString label;     // group header / footer / totals text
    QStringList cells; // sums under their columns (footers, totals)
    int level = 0;     // group level of a header or footer
    int row = -1;      // a detail band's row, formatted when the band is shown
};

struct ChartData {
    QString title;
    QStringList categories;
    std::vector<Money> values;
};

class ReportDocument {
public:
    // formulas: the values passed by the program, by name in lower case. The document keeps the
    // rows and formats a detail line's cells when the line is painted or dumped, so a season's
    // sheet holds its rows once rather than once more as text.
    static ReportDocument build(const ReportTemplate& t, ReportRows rows,
                                const QHash<QString, QString>& formulas);

    QString title() const { return m_title; }
    int pageCount() const { return static_cast<int>(m_pages.size()); }
    QPageLayout pageLayout() const;
    // Rows and totals as printed, page by page.
    QString dump() const;

    // The painting lives with the widget part (ReportPainter.cpp): charts need Qt Widgets.
    // Paints every page on the device, which must already carry pageLayout() (full page, no margins).
    void paint(QPainter& painter, QPagedPaintDevice& device) const;
    // Writes the report as a PDF file. Throws ReportError(OutputFailed).
    void writePdf(const QString& path, const QString& documentTitle) const;

private:
    void paintPage(QPainter& painter, TextPainter& text, const Fonts& fonts, int page, double pxPerMm) const;
    void paintChart(QPainter& painter, const QRectF& rect) const;
    // The text of a band's cell under the column, as it is shown.
    QString cellText(const Band& b, size_t column) const;
    QStringList cellTexts(const Band& b) const;

    std::vector<Column> m_columns;
    std::vector<int> m_columnFields; // each column's position in the rows
    std::vector<Row> m_rows;
    QString m_title;
    QString m_subtitle;
    bool m_landscape = false;
    std::vector<Band> m_bands;
    std::vector<std::vector<int>> m_pages; // indices into m_bands
    ChartData m_chart;
};

} // namespace platform::report
