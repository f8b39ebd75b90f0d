#include "ReportDocument.h"

#include "ReportError.h"
#include "platform/ItalianNumbers.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QDate>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QPdfWriter>
#include <QValueAxis>
#include <cmath>
#include <map>
#include <memory>

namespace platform::report {

namespace {

// Page geometry and band heights, in millimetres: fixed, so the preview and the PDF break the
// pages at the same rows whatever the device's resolution.
constexpr double kMargin = 12;
constexpr double kTitleHeight = 9;
constexpr double kSubtitleHeight = 6;
constexpr double kCaptionsHeight = 7;
constexpr double kDetailHeight = 4.6;
constexpr double kGroupHeaderHeight = 7.5;
constexpr double kGroupFooterHeight = 7;
constexpr double kTotalsHeight = 9;
constexpr double kChartHeight = 95;
constexpr double kIndentPerLevel = 3;
constexpr double kCellPadding = 1;

QFont font(double points, bool bold = false) {
    QFont f;
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

bool rightAligned(ColumnFormat f) {
    return f == ColumnFormat::Amount || f == ColumnFormat::Integer;
}

std::optional<double> numberOf(const QVariant& v) {
    if (isNull(v))
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace

// Draws single lines of text in boxes. Thousands of cells go through here, so it keeps the font
// set on the painter and the metrics of each font instead of asking for them at every cell.
class TextPainter {
public:
    explicit TextPainter(QPainter& painter) : m_painter(painter) {}

    // One line vertically centred in its box, cut short with "…" when too wide.
    void draw(const QFont& f, double x, double y, double w, double h, const QString& s,
              bool alignRight = false) {
        if (s.isEmpty())
            return;
        Metrics& m = use(f);
        QString shown = s;
        double width = -1;
        if (alignRight || s.size() * m.average * 1.5 > w) {
            width = advance(m, s);
            if (width > w) {
                shown = m.fm.elidedText(s, Qt::ElideRight, w);
                width = m.fm.horizontalAdvance(shown);
            }
        }
        const double baseline = y + (h - m.height) / 2 + m.ascent;
        m_painter.drawText(QPointF(alignRight ? x + w - width : x, baseline), shown);
    }

private:
    struct Metrics {
        explicit Metrics(const QFontMetricsF& metrics)
            : fm(metrics), average(metrics.averageCharWidth()), height(metrics.height()),
              ascent(metrics.ascent()) {}
        QFontMetricsF fm;
        double average, height, ascent;
        QHash<char16_t, double> figures; // advances of the characters of numbers
    };

    Metrics& use(const QFont& f) {
        if (m_current != &f) {
            m_painter.setFont(f);
            m_current = &f;
        }
        auto it = m_metrics.find(&f);
        if (it == m_metrics.end())
            it = m_metrics.emplace(&f, std::make_unique<Metrics>(m_painter.fontMetrics())).first;
        return *it->second;
    }

    // Numbers are measured by adding their figures' advances, which saves shaping each amount twice.
    static double advance(Metrics& m, const QString& s) {
        static const QString figures = QStringLiteral("0123456789.,-");
        double width = 0;
        for (const QChar c : s) {
            if (!figures.contains(c))
                return m.fm.horizontalAdvance(s);
            auto it = m.figures.find(c.unicode());
            if (it == m.figures.end())
                it = m.figures.insert(c.unicode(), m.fm.horizontalAdvance(c));
            width += *it;
        }
        return width;
    }

    QPainter& m_painter;
    const QFont* m_current = nullptr;
    std::map<const QFont*, std::unique_ptr<Metrics>> m_metrics;
};

struct Fonts {
    QFont title = font(14, true), subtitle = font(10), caption = font(9, true), detail = font(9),
          group = font(10, true), footer = font(9, true), totals = font(10, true);
};

namespace {

QString pageText(int page) {
    return QStringLiteral("Pagina %1").arg(page);
}

} // namespace

QString formatValue(const QVariant& value, ColumnFormat format) {
    if (isNull(value))
        return {};
    switch (format) {
    case ColumnFormat::Text:
        return value.toString();
    case ColumnFormat::Date: {
        const QDate d = dateOf(value);
        return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : value.toString();
    }
    case ColumnFormat::Amount:
        if (const auto d = numberOf(value))
            return formatAmount(*d);
        return value.toString();
    case ColumnFormat::Integer:
        if (const auto d = numberOf(value))
            return QString::number(std::llround(*d));
        return value.toString();
    case ColumnFormat::Boolean: {
        const auto d = numberOf(value);
        const bool truth = d ? *d != 0 : value.toBool();
        return truth ? QStringLiteral("Sì") : QStringLiteral("No");
    }
    }
    return value.toString();
}

namespace {

class Builder {
public:
    Builder(const ReportTemplate& t, const ReportRows& rows, const QHash<QString, QString>& formulas)
        : m_t(t), m_rows(rows), m_formulas(formulas) {}

    void run(std::vector<Band>& bands, ChartData& chart, QString& title, QString& subtitle) {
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
        m_totalValues.assign(m_totalSums.size(), 0);
        // Check the texts' fields before the first row, so an empty report fails alike.
        for (const Group& g : m_t.groups) {
            expand(g.header, nullptr, 0);
            expand(g.footer, nullptr, 0);
        }
        expand(m_t.totals.label, nullptr, 0);

        const Row* previous = nullptr;
        for (const Row& row : m_rows.rows) {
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
                m_groups[level].count = 0;
                m_groups[level].values.assign(m_groups[level].sums.size(), 0);
                Band b;
                b.kind = Band::GroupHeader;
                b.heightMm = kGroupHeaderHeight;
                b.level = static_cast<int>(level);
                b.label = expand(m_t.groups[level].header, &row, 0);
                if (b.label.isEmpty())
                    b.label = formatted(row, m_groups[level].field);
                bands.push_back(b);
            }
            Band d;
            d.kind = Band::Detail;
            d.heightMm = kDetailHeight;
            for (size_t c = 0; c < m_t.columns.size(); ++c)
                d.cells << formatValue(row[idx(m_columnFields[c])], m_t.columns[c].format);
            bands.push_back(std::move(d));
            for (GroupState& g : m_groups) {
                ++g.count;
                accumulate(g.sums, g.values, row);
            }
            ++m_totalCount;
            accumulate(m_totalSums, m_totalValues, row);
            previous = &row;
        }
        if (previous)
            closeGroups(bands, 0, *previous);
        if (m_t.totals.present) {
            Band b;
            b.kind = Band::Totals;
            b.heightMm = kTotalsHeight;
            b.label = expand(m_t.totals.label, nullptr, m_totalCount);
            b.cells = sumCells(m_totalSums, m_totalValues);
            bands.push_back(b);
        }
        if (m_t.chart.present) {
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
    struct GroupState {
        int field = -1;
        std::vector<int> sums; // column positions
        std::vector<double> values;
        int count = 0;
    };

    static size_t idx(int i) { return static_cast<size_t>(i); }

    static bool sameValue(const QVariant& a, const QVariant& b) {
        if (isNull(a) || isNull(b))
            return isNull(a) == isNull(b);
        return a.toString() == b.toString();
    }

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

    void accumulate(const std::vector<int>& columns, std::vector<double>& values, const Row& row) const {
        for (size_t i = 0; i < columns.size(); ++i)
            if (const auto d = numberOf(row[idx(m_columnFields[idx(columns[i])])]))
                values[i] += *d;
    }

    QStringList sumCells(const std::vector<int>& columns, const std::vector<double>& values) const {
        QStringList cells;
        for (size_t c = 0; c < m_t.columns.size(); ++c)
            cells << QString();
        for (size_t i = 0; i < columns.size(); ++i) {
            const ColumnFormat f = m_t.columns[idx(columns[i])].format;
            cells[columns[i]] = formatValue(values[i], f == ColumnFormat::Integer ? f : ColumnFormat::Amount);
        }
        return cells;
    }

    void closeGroups(std::vector<Band>& bands, int downTo, const Row& last) {
        for (int level = static_cast<int>(m_groups.size()) - 1; level >= downTo; --level) {
            GroupState& g = m_groups[idx(level)];
            Band b;
            b.kind = Band::GroupFooter;
            b.heightMm = kGroupFooterHeight;
            b.level = level;
            b.label = expand(m_t.groups[idx(level)].footer, &last, g.count);
            b.cells = sumCells(g.sums, g.values);
            bands.push_back(b);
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
        for (size_t c = 0; c < m_t.columns.size(); ++c)
            if (m_columnFields[c] == field)
                return formatValue(row[idx(field)], m_t.columns[c].format);
        return formatValue(row[idx(field)], ColumnFormat::Text);
    }

    // {Field} is the field's value, {#} the count. A null row only checks the names.
    QString expand(const QString& text, const Row* row, int count) const {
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
                out += QString::number(count);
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
    std::vector<double> m_totalValues;
    int m_totalCount = 0;
    ChartData m_chart;
};

} // namespace

ReportDocument ReportDocument::build(const ReportTemplate& t, const ReportRows& rows,
                                     const QHash<QString, QString>& formulas) {
    ReportDocument doc;
    doc.m_columns = t.columns;
    doc.m_landscape = t.landscape;
    Builder(t, rows, formulas).run(doc.m_bands, doc.m_chart, doc.m_title, doc.m_subtitle);

    // Break into pages: every page opens with the page header; a group header keeps at least one
    // line after it on its page.
    const QSizeF paper = doc.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double top =
        kMargin + kTitleHeight + (doc.m_subtitle.isEmpty() ? 0 : kSubtitleHeight) + kCaptionsHeight;
    const double bottom = paper.height() - kMargin;
    double y = top;
    doc.m_pages.emplace_back();
    for (size_t i = 0; i < doc.m_bands.size(); ++i) {
        const Band& b = doc.m_bands[i];
        double need = b.heightMm;
        if (b.kind == Band::GroupHeader && i + 1 < doc.m_bands.size())
            need += doc.m_bands[i + 1].heightMm;
        if (y + need > bottom && !doc.m_pages.back().empty()) {
            doc.m_pages.emplace_back();
            y = top;
        }
        doc.m_pages.back().push_back(static_cast<int>(i));
        y += b.heightMm;
    }
    return doc;
}

QPageLayout ReportDocument::pageLayout() const {
    return QPageLayout(QPageSize(QPageSize::A4), m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString ReportDocument::dump() const {
    QString out;
    const QString separator = QStringLiteral(" | ");
    QStringList captions;
    for (const Column& c : m_columns)
        captions << c.caption;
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
                out += QStringLiteral("row ") + b.cells.join(separator) + QLatin1Char('\n');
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
                                formatAmount(m_chart.values[static_cast<size_t>(i)]);
                out += bars.join(separator) + QLatin1Char('\n');
                break;
            }
            }
        }
    }
    return out;
}

void ReportDocument::paint(QPainter& painter, QPagedPaintDevice& device) const {
    const double pxPerMm = device.logicalDpiY() / 25.4;
    const Fonts fonts;
    TextPainter text(painter);
    for (size_t p = 0; p < m_pages.size(); ++p) {
        if (p > 0)
            device.newPage();
        paintPage(painter, text, fonts, static_cast<int>(p), pxPerMm);
    }
}

void ReportDocument::paintPage(QPainter& painter, TextPainter& textPainter, const Fonts& fonts, int page,
                               double k) const {
    const QSizeF paper = pageLayout().fullRect(QPageLayout::Millimeter).size();
    const double left = kMargin * k;
    const double right = (paper.width() - kMargin) * k;
    const double pad = kCellPadding * k;

    const QFont &titleFont = fonts.title, &subtitleFont = fonts.subtitle, &captionFont = fonts.caption,
                &detailFont = fonts.detail, &groupFont = fonts.group, &footerFont = fonts.footer,
                &totalsFont = fonts.totals;
    const QPen thin(Qt::black, 0.2 * k), thick(Qt::black, 0.4 * k);
    const auto text = [&textPainter](const QFont& f, double x, double y, double w, double h, const QString& s,
                                     bool alignRight = false) {
        textPainter.draw(f, x, y, w, h, s, alignRight);
    };

    double y = kMargin * k;
    // Page header: title, page number, subtitle, column captions.
    text(titleFont, left, y, right - left - 30 * k, kTitleHeight * k, m_title);
    text(subtitleFont, right - 30 * k, y, 30 * k, kTitleHeight * k, pageText(page + 1), true);
    y += kTitleHeight * k;
    if (!m_subtitle.isEmpty()) {
        text(subtitleFont, left, y, right - left, kSubtitleHeight * k, m_subtitle);
        y += kSubtitleHeight * k;
    }
    std::vector<double> xs;
    double x = left;
    for (const Column& c : m_columns) {
        xs.push_back(x);
        text(captionFont, x + pad, y, c.widthMm * k - 2 * pad, kCaptionsHeight * k, c.caption,
             rightAligned(c.format));
        x += c.widthMm * k;
    }
    const double tableRight = std::min(x, right);
    painter.setPen(thick);
    painter.drawLine(QPointF(left, y + kCaptionsHeight * k - 0.5 * k),
                     QPointF(tableRight, y + kCaptionsHeight * k - 0.5 * k));
    y += kCaptionsHeight * k;

    const auto cells = [&](const QFont& f, const Band& b, double top, double h) {
        for (size_t c = 0; c < m_columns.size() && c < static_cast<size_t>(b.cells.size()); ++c)
            text(f, xs[c] + pad, top, m_columns[c].widthMm * k - 2 * pad, h,
                 b.cells[static_cast<qsizetype>(c)], rightAligned(m_columns[c].format));
    };
    // The label of a footer runs up to its first sum.
    const auto labelWidth = [&](const Band& b, double from) {
        for (qsizetype c = 0; c < b.cells.size(); ++c)
            if (!b.cells[c].isEmpty())
                return std::max(xs[static_cast<size_t>(c)] - from, 10 * k);
        return tableRight - from;
    };

    for (int index : m_pages[static_cast<size_t>(page)]) {
        const Band& b = m_bands[static_cast<size_t>(index)];
        const double h = b.heightMm * k;
        switch (b.kind) {
        case Band::Detail:
            cells(detailFont, b, y, h);
            break;
        case Band::GroupHeader: {
            const double indent = left + b.level * kIndentPerLevel * k;
            // The header sits at the bottom of its band, with some air above it.
            text(groupFont, indent + pad, y + 1.5 * k, tableRight - indent, h - 1.5 * k, b.label);
            break;
        }
        case Band::GroupFooter: {
            const double indent = left + b.level * kIndentPerLevel * k;
            painter.setPen(thin);
            painter.drawLine(QPointF(indent, y + 0.5 * k), QPointF(tableRight, y + 0.5 * k));
            text(footerFont, indent + pad, y + 0.5 * k, labelWidth(b, indent + pad), h - 1.5 * k, b.label);
            cells(footerFont, b, y + 0.5 * k, h - 1.5 * k);
            break;
        }
        case Band::Totals:
            painter.setPen(thick);
            painter.drawLine(QPointF(left, y + 1 * k), QPointF(tableRight, y + 1 * k));
            painter.drawLine(QPointF(left, y + 1.6 * k), QPointF(tableRight, y + 1.6 * k));
            text(totalsFont, left + pad, y + 1.6 * k, labelWidth(b, left + pad), h - 1.6 * k, b.label);
            cells(totalsFont, b, y + 1.6 * k, h - 1.6 * k);
            break;
        case Band::Chart:
            paintChart(painter, QRectF(left, y + 3 * k, right - left, h - 3 * k));
            break;
        }
        painter.setPen(QPen(Qt::black));
        y += h;
    }
}

void ReportDocument::paintChart(QPainter& painter, const QRectF& rect) const {
    // The chart is laid out at screen size and scaled into its place on the page.
    QGraphicsScene scene;
    auto* chart = new QChart(); // owned by the scene
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->setTitle(m_chart.title);
    chart->legend()->hide();
    auto* set = new QBarSet(m_chart.title);
    for (double v : m_chart.values)
        *set << v;
    auto* series = new QBarSeries();
    series->append(set);
    chart->addSeries(series);
    auto* categories = new QBarCategoryAxis();
    categories->append(m_chart.categories);
    chart->addAxis(categories, Qt::AlignBottom);
    series->attachAxis(categories);
    auto* values = new QValueAxis();
    values->setLabelFormat(QStringLiteral("%.0f"));
    chart->addAxis(values, Qt::AlignLeft);
    series->attachAxis(values);
    values->applyNiceNumbers();
    scene.addItem(chart);
    const QSizeF screen(900, 900 * rect.height() / rect.width());
    chart->setGeometry(QRectF(QPointF(0, 0), screen));
    scene.setSceneRect(QRectF(QPointF(0, 0), screen));
    painter.save();
    scene.render(&painter, rect, scene.sceneRect());
    painter.restore();
}

void ReportDocument::writePdf(const QString& path, const QString& documentTitle) const {
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageLayout(pageLayout());
    writer.setTitle(documentTitle.isEmpty() ? m_title : documentTitle);
    QPainter painter;
    if (!painter.begin(&writer))
        throw ReportError(ReportErrorKind::OutputFailed,
                          QStringLiteral("Impossibile scrivere il file %1").arg(path));
    paint(painter, writer);
    painter.end();
}

} // namespace platform::report
