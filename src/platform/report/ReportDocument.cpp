/*
 * Turns the rows read for a template into a paged report. Builder walks the rows in their stored
 * order. It opens and closes group bands whenever a group field's value changes, and adds exact
 * Money sums for each group and for the whole report. It also collects one chart bar each time the
 * chart's group closes. build then keeps the rows, lays the bands out on pages by height, and
 * leaves detail cells to be formatted on demand by cellText. dump writes the same pages out as
 * plain text.
 */
#include "ReportDocument.h"

#include "ReportError.h"
#include "ReportLayout.h"
#include "platform/Dates.h"
#include "platform/ItalianNumbers.h"
#include "platform/Money.h"
#include "platform/Values.h"

#include <QDate>
#include <QRectF>
#include <QSizeF>
#include <cmath>

namespace platform::report {

using namespace layout;

// A null value always gives an empty string. Each format tries its own conversion first and falls
// back to the value's plain text. For example, Integer turns 2.6 into "3" through llround.
QString formatValue(const QVariant& value, ColumnFormat format) {
    if (isNullValue(value))
        return {};
    switch (format) {
    case ColumnFormat::Text:
        return value.toString();
    case ColumnFormat::Date: {
        // A string that isoDayFirst recognises is shown as it returns it. Any other value goes
        // through dateOf, and a value that gives no valid date is shown as raw text.
        if (value.typeId() == QMetaType::QString)
            if (const auto shown = isoDayFirst(*static_cast<const QString*>(value.constData())))
                return *shown;
        const QDate d = dateOf(value);
        return d.isValid() ? showDate(d) : value.toString();
    }
    case ColumnFormat::Amount:
        if (const auto amount = Money::fromDatabase(value))
            return amount->toString();
        return value.toString();
    case ColumnFormat::Integer:
        if (const auto d = numberOf(value))
            return QString::number(std::llround(*d));
        return value.toString();
    case ColumnFormat::Boolean:
        return truthOf(value) ? QStringLiteral("Sì") : QStringLiteral("No");
    }
    return value.toString();
}

namespace {

// A count as the desk reads it: "1.234 pagamenti". Codes in integer columns stay as stored.
QString countText(qint64 n) {
    // The sign is taken off so that groupThousands sees only digits, then put back in front: -1234
    // gives "1234", which is grouped and then prefixed with '-'.
    const QString digits = platform::groupThousands(QString::number(n < 0 ? -n : n));
    return n < 0 ? QLatin1Char('-') + digits : digits;
}

// Holds references to the template, rows and formulas, so it must not outlive them. run appends to
// its state and never resets it, so each Builder runs once.
class Builder {
public:
    Builder(const ReportTemplate& t, const ReportRows& rows, const QHash<QString, QString>& formulas)
        : m_t(t), m_rows(rows), m_formulas(formulas) {}

    void run(std::vector<Band>& bands, ChartData& chart, QString& title, QString& subtitle) {
        // One entry per template column, giving the column's field position in the rows, or -1
        // when the field is absent.
        for (const Column& c : m_t.columns)
            m_columnFields.push_back(m_rows.indexOf(c.field));
        title = heading(m_t.title);
        subtitle = heading(m_t.subtitle);
        for (const Group& g : m_t.groups) {
            GroupState s;
            s.field = m_rows.indexOf(g.field);
            s.sums = sumColumns(g.sums);
            m_groups.push_back(s);
        }
        m_totalSums = sumColumns(m_t.totals.sums);
        // The running totals start at zero, one entry for each resolved total column.
        m_totalValues.assign(m_totalSums.size(), Money());
        // Check the texts' fields before the first row, so an empty report fails alike.
        for (const Group& g : m_t.groups) {
            // Expanding with a null row only checks field names, so an unknown field throws even
            // when there are no rows.
            expand(g.header, nullptr, 0);
            expand(g.footer, nullptr, 0);
        }
        expand(m_t.totals.label, nullptr, 0);

        const Row* previous = nullptr;
        for (const Row& row : m_rows.rows) {
            // changed is the outermost group level whose value differs from the previous row. When
            // nothing differs it equals the number of groups, so no band opens or closes. On the
            // first row it is 0, which opens every header. With groups Region then City, a row
            // that changes only City gives 1: City's footer closes and a new City header opens.
            int changed = static_cast<int>(m_groups.size());
            if (!previous)
                changed = 0;
            else
                for (size_t level = 0; level < m_groups.size(); ++level)
                    if (!sameValue((*previous)[idx(m_groups[level].field)],
                                   row[idx(m_groups[level].field)])) {
                        changed = static_cast<int>(level);
                        break;
                    }
            if (previous)
                closeGroups(bands, changed, *previous);
            for (size_t level = static_cast<size_t>(changed); level < m_groups.size(); ++level) {
                // Reopened levels start again from a zero count and zero sums.
                m_groups[level].count = 0;
                m_groups[level].values.assign(m_groups[level].sums.size(), Money());
                Band b;
                b.kind = Band::GroupHeader;
                b.heightMm = kGroupHeaderHeight;
                b.level = static_cast<int>(level);
                b.label = expand(m_t.groups[level].header, &row, 0);
                // When the header text gives nothing, the header shows the group field's own
                // value.
                if (b.label.isEmpty())
                    b.label = formatted(row, m_groups[level].field);
                bands.push_back(b);
            }
            if (m_t.details) {
                Band d;
                d.kind = Band::Detail;
                d.heightMm = kDetailHeight;
                // Only the row's index is stored. cellText formats its cells later from the kept
                // rows.
                d.row = static_cast<int>(&row - m_rows.rows.data());
                bands.push_back(std::move(d));
            }
            // Each row counts in every group level, because all levels stay open around it.
            for (GroupState& g : m_groups) {
                ++g.count;
                accumulate(g.sums, g.values, row);
            }
            ++m_totalCount;
            accumulate(m_totalSums, m_totalValues, row);
            previous = &row;
        }
        // Closes every level after the last row. With no rows, no group bands are made at all.
        if (previous)
            closeGroups(bands, 0, *previous);
        if (m_t.totals.present) {
            Band b;
            b.kind = Band::Totals;
            b.heightMm = kTotalsHeight;
            // A null row leaves {Field} parts empty, so only {#}, the total row count, fills in.
            b.label = expand(m_t.totals.label, nullptr, m_totalCount);
            b.cells = sumCells(m_totalSums, m_totalValues);
            bands.push_back(b);
        }
        if (m_t.chart.present) {
            // Categories and values were gathered by closeGroups as each chart group closed.
            chart = m_chart;
            chart.title = m_t.chart.title;
            Band b;
            b.kind = Band::Chart;
            b.heightMm = kChartHeight;
            b.label = chart.title;
            bands.push_back(b);
        }
    }

private:
    // Running state for one open group level. sums and values run in parallel, one entry per
    // summed column.
    struct GroupState {
        int field = -1;
        std::vector<int> sums;     // column positions
        std::vector<Money> values; // exact, so a total does not depend on the order of the rows
        int count = 0;
    };

    static size_t idx(int i) { return static_cast<size_t>(i); }

    // Nulls match only other nulls. Any other values are compared as text, so 1 and "1" count as
    // the same group.
    static bool sameValue(const QVariant& a, const QVariant& b) {
        if (isNullValue(a) || isNullValue(b))
            return isNullValue(a) == isNullValue(b);
        return a.toString() == b.toString();
    }

    // Each name maps to the first column whose field matches it, ignoring case. A name with no
    // column is dropped.
    std::vector<int> sumColumns(const QStringList& fields) const {
        std::vector<int> out;
        for (const QString& f : fields)
            for (size_t c = 0; c < m_t.columns.size(); ++c)
                if (m_t.columns[c].field.compare(f, Qt::CaseInsensitive) == 0) {
                    out.push_back(static_cast<int>(c));
                    break;
                }
        return out;
    }

    // Each value counts as shown, to the cent, so the totals add up what the rows show.
    void accumulate(const std::vector<int>& columns, std::vector<Money>& values, const Row& row) const {
        // Values that Money::fromDatabase cannot read add nothing.
        for (size_t i = 0; i < columns.size(); ++i)
            if (const auto amount = Money::fromDatabase(row[idx(m_columnFields[idx(columns[i])])]))
                values[i] += *amount;
    }

    // Returns one cell per column, empty except for the summed columns. Integer columns show the
    // rounded units with grouping, and others show Money's text.
    QStringList sumCells(const std::vector<int>& columns, const std::vector<Money>& values) const {
        QStringList cells;
        for (size_t c = 0; c < m_t.columns.size(); ++c)
            cells << QString();
        for (size_t i = 0; i < columns.size(); ++i) {
            const bool integer = m_t.columns[idx(columns[i])].format == ColumnFormat::Integer;
            cells[columns[i]] = integer ? countText(values[i].roundedUnits()) : values[i].toString();
        }
        return cells;
    }

    void closeGroups(std::vector<Band>& bands, int downTo, const Row& last) {
        // Closes levels innermost first, down to downTo, so footers nest inside their outer
        // groups.
        for (int level = static_cast<int>(m_groups.size()) - 1; level >= downTo; --level) {
            GroupState& g = m_groups[idx(level)];
            Band b;
            b.kind = Band::GroupFooter;
            b.heightMm = kGroupFooterHeight;
            b.level = level;
            b.label = expand(m_t.groups[idx(level)].footer, &last, g.count);
            b.cells = sumCells(g.sums, g.values);
            bands.push_back(b);
            // When this level groups by the chart's field, the closing group adds one category,
            // formatted from its last row. It also adds the sum whose name matches the chart's
            // sum.
            if (m_t.chart.present &&
                m_t.groups[idx(level)].field.compare(m_t.chart.group, Qt::CaseInsensitive) == 0) {
                m_chart.categories << formatted(last, g.field);
                const auto& sums = m_t.groups[idx(level)].sums;
                for (qsizetype s = 0; s < sums.size(); ++s)
                    if (sums[s].compare(m_t.chart.sum, Qt::CaseInsensitive) == 0)
                        m_chart.values.push_back(g.values[idx(static_cast<int>(s))]);
            }
        }
    }

    // A field's value as its column shows it, or as plain text when it is not a column.
    QString formatted(const Row& row, int field) const {
        // The first column that shows this field decides its format.
        for (size_t c = 0; c < m_t.columns.size(); ++c)
            if (m_columnFields[c] == field)
                return formatValue(row[idx(field)], m_t.columns[c].format);
        return formatValue(row[idx(field)], ColumnFormat::Text);
    }

    // {Field} is the field's value, {#} the count. A null row only checks the names.
    QString expand(const QString& text, const Row* row, int count) const {
        // Copies text between braces as it is. A '{' with no matching '}' ends the scan, and the
        // rest is copied literally. Names are trimmed. For example, "Totale {#}" with a count of
        // 1234 gives "Totale 1.234".
        QString out;
        qsizetype i = 0;
        while (i < text.size()) {
            const qsizetype open = text.indexOf(QLatin1Char('{'), i);
            if (open < 0) {
                out += text.mid(i);
                break;
            }
            const qsizetype close = text.indexOf(QLatin1Char('}'), open);
            if (close < 0) {
                out += text.mid(i);
                break;
            }
            out += text.mid(i, open - i);
            const QString name = text.mid(open + 1, close - open - 1).trimmed();
            if (name == QLatin1String("#")) {
                out += countText(count);
            } else {
                const int field = m_rows.indexOf(name);
                if (field < 0)
                    throw ReportError(ReportErrorKind::UnknownTableOrField,
                                      QStringLiteral("Campo sconosciuto: %1").arg(name));
                if (row)
                    out += formatted(*row, field);
            }
            i = close + 1;
        }
        return out;
    }

    // The first source giving non-blank text wins. Formulas are looked up by their lowercased
    // name, and a field source reads the first row, so it gives nothing when there are no rows.
    QString heading(const std::vector<TextSource>& sources) const {
        for (const TextSource& s : sources) {
            QString text;
            switch (s.kind) {
            case TextSource::Formula:
                text = m_formulas.value(s.value.toLower());
                break;
            case TextSource::Field:
                if (!m_rows.rows.empty())
                    text = formatted(m_rows.rows.front(), m_rows.indexOf(s.value));
                break;
            case TextSource::Fixed:
                text = s.value;
                break;
            }
            if (!text.trimmed().isEmpty())
                return text;
        }
        return {};
    }

    const ReportTemplate& m_t;
    const ReportRows& m_rows;
    const QHash<QString, QString>& m_formulas;
    std::vector<int> m_columnFields;
    std::vector<GroupState> m_groups;
    std::vector<int> m_totalSums;
    std::vector<Money> m_totalValues;
    int m_totalCount = 0;
    ChartData m_chart;
};

} // namespace

// The Builder reads rows before they are moved into the document. The column positions are worked
// out again here so cellText can use them after the move.
ReportDocument ReportDocument::build(const ReportTemplate& t, ReportRows rows,
                                     const QHash<QString, QString>& formulas) {
    ReportDocument doc;
    doc.m_columns = t.columns;
    doc.m_landscape = t.landscape;
    Builder(t, rows, formulas).run(doc.m_bands, doc.m_chart, doc.m_title, doc.m_subtitle);
    for (const Column& c : t.columns)
        doc.m_columnFields.push_back(rows.indexOf(c.field));
    doc.m_rows = std::move(rows.rows);

    // Break into pages: every page opens with the page header; a group header keeps at least one
    // line after it on its page.
    const QSizeF paper = doc.pageLayout().fullRect(QPageLayout::Millimeter).size();
    // Each page reserves space for the title, the subtitle only when there is one, and the column
    // captions.
    const double top =
        kMargin + kTitleHeight + (doc.m_subtitle.isEmpty() ? 0 : kSubtitleHeight) + kCaptionsHeight;
    const double bottom = paper.height() - kMargin;
    double y = top;
    doc.m_pages.emplace_back();
    for (size_t i = 0; i < doc.m_bands.size(); ++i) {
        const Band& b = doc.m_bands[i];
        double need = b.heightMm;
        // A group header needs room for the band after it as well, so it never ends a page alone.
        if (b.kind == Band::GroupHeader && i + 1 < doc.m_bands.size())
            need += doc.m_bands[i + 1].heightMm;
        // A new page starts only when the current page already holds a band. A band taller than
        // the free space on an empty page is still placed there, so pages always advance.
        if (y + need > bottom && !doc.m_pages.back().empty()) {
            doc.m_pages.emplace_back();
            y = top;
        }
        doc.m_pages.back().push_back(static_cast<int>(i));
        y += b.heightMm;
    }
    return doc;
}

// Detail bands format from the stored row, and every other band reads its precomputed cells. A
// column beyond those cells is empty.
QString ReportDocument::cellText(const Band& b, size_t column) const {
    if (b.row >= 0)
        return formatValue(m_rows[static_cast<size_t>(b.row)][static_cast<size_t>(m_columnFields[column])],
                           m_columns[column].format);
    return column < static_cast<size_t>(b.cells.size()) ? b.cells[static_cast<qsizetype>(column)] : QString();
}

QStringList ReportDocument::cellTexts(const Band& b) const {
    if (b.row < 0)
        return b.cells;
    QStringList cells;
    for (size_t c = 0; c < m_columns.size(); ++c)
        cells << cellText(b, c);
    return cells;
}

// A4 with zero margins. The kMargin offsets in the page breaking supply the visible margins.
QPageLayout ReportDocument::pageLayout() const {
    return QPageLayout(QPageSize(QPageSize::A4), m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Writes each page as text lines: a page marker, the title with its page text, the optional
// subtitle, the captions, then one line per band.
QString ReportDocument::dump() const {
    QString out;
    const QString separator = QStringLiteral(" | ");
    QStringList captions;
    for (const Column& c : m_columns)
        captions << c.caption;
    // Lists only the non-empty sum cells, each prefixed with its column caption.
    const auto sums = [this](const Band& b) {
        QStringList parts;
        for (qsizetype c = 0; c < b.cells.size(); ++c)
            if (!b.cells[c].isEmpty())
                parts << m_columns[static_cast<size_t>(c)].caption + QLatin1Char(' ') + b.cells[c];
        return parts;
    };
    for (size_t p = 0; p < m_pages.size(); ++p) {
        const int page = static_cast<int>(p) + 1;
        out += QStringLiteral("--- page %1\n").arg(page);
        out += QStringLiteral("title ") + m_title + separator + pageText(page) + QLatin1Char('\n');
        if (!m_subtitle.isEmpty())
            out += QStringLiteral("subtitle ") + m_subtitle + QLatin1Char('\n');
        out += QStringLiteral("columns ") + captions.join(separator) + QLatin1Char('\n');
        for (int index : m_pages[p]) {
            const Band& b = m_bands[static_cast<size_t>(index)];
            switch (b.kind) {
            case Band::GroupHeader:
                out += QStringLiteral("group ") + b.label + QLatin1Char('\n');
                break;
            case Band::Detail:
                out += QStringLiteral("row ") + cellTexts(b).join(separator) + QLatin1Char('\n');
                break;
            case Band::GroupFooter:
                out += (QStringList{QStringLiteral("footer ") + b.label} + sums(b)).join(separator) +
                       QLatin1Char('\n');
                break;
            case Band::Totals:
                out += (QStringList{QStringLiteral("totals ") + b.label} + sums(b)).join(separator) +
                       QLatin1Char('\n');
                break;
            case Band::Chart: {
                QStringList bars{QStringLiteral("chart ") + m_chart.title};
                for (qsizetype i = 0; i < m_chart.categories.size(); ++i)
                    bars << m_chart.categories[i] + QLatin1Char(' ') +
                                m_chart.values[static_cast<size_t>(i)].toString();
                out += bars.join(separator) + QLatin1Char('\n');
                break;
            }
            }
        }
    }
    return out;
}

} // namespace platform::report
