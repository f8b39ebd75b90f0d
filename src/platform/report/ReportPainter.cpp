#include "ReportDocument.h"

#include "ReportError.h"
#include "ReportLayout.h"
#include "platform/Printer.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QValueAxis>
#include <algorithm>
#include <map>
#include <memory>

namespace platform::report {

using namespace layout;

namespace {

QFont font(double points, bool bold = false) {
    QFont f;
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

bool rightAligned(ColumnFormat f) {
    return f == ColumnFormat::Amount || f == ColumnFormat::Integer;
}

} // namespace

// Draws single lines of text in boxes. Thousands of cells go through here, so it keeps the font
// set on the painter and the metrics of each font instead of asking for them at every cell, and
// remembers how wide each text it had to measure came out (names and subscriptions recur).
class TextPainter {
public:
    explicit TextPainter(QPainter& painter) : m_painter(painter) {}

    // One line vertically centred in its box, cut short with "…" when too wide.
    void draw(const QFont& f, double x, double y, double w, double h, const QString& s,
              bool alignRight = false) {
        if (s.isEmpty())
            return;
        Metrics& m = use(f);
        const QString* shown = &s;
        double width = -1;
        if (alignRight || s.size() * m.average * 1.5 > w) {
            const Fitted& fitted = fit(m, s, w);
            width = fitted.width;
            if (!fitted.elided.isNull())
                shown = &fitted.elided;
        }
        const double baseline = y + (h - m.height) / 2 + m.ascent;
        m_painter.drawText(QPointF(alignRight ? x + w - width : x, baseline), *shown);
    }

private:
    // A text as it fits a width: its width as shown, and the shortened text when it had to be cut.
    struct Fitted {
        double width = 0;
        QString elided;
    };
    struct Metrics {
        explicit Metrics(const QFontMetricsF& metrics)
            : fm(metrics), average(metrics.averageCharWidth()), height(metrics.height()),
              ascent(metrics.ascent()) {}
        QFontMetricsF fm;
        double average, height, ascent;
        QHash<char16_t, double> figures; // advances of the characters of numbers
        std::vector<std::pair<double, QHash<QString, Fitted>>> fitted; // by box width, then text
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

    static const Fitted& fit(Metrics& m, const QString& s, double w) {
        auto box =
            std::find_if(m.fitted.begin(), m.fitted.end(), [w](const auto& b) { return b.first == w; });
        if (box == m.fitted.end())
            box = m.fitted.insert(m.fitted.end(), {w, {}});
        QHash<QString, Fitted>& texts = box->second;
        auto it = texts.constFind(s);
        if (it != texts.constEnd())
            return *it;
        Fitted f;
        f.width = advance(m, s);
        if (f.width > w) {
            f.elided = m.fm.elidedText(s, Qt::ElideRight, w);
            f.width = m.fm.horizontalAdvance(f.elided);
        }
        return *texts.insert(s, f);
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
        for (size_t c = 0; c < m_columns.size(); ++c) // a cell the band has not is empty, and skipped
            text(f, xs[c] + pad, top, m_columns[c].widthMm * k - 2 * pad, h, cellText(b, c),
                 rightAligned(m_columns[c].format));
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
    // The amounts on the axis as the desk reads them: "15.000", not "15000".
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale(QLocale::Italian, QLocale::Italy));
    auto* set = new QBarSet(m_chart.title);
    for (const Money& v : m_chart.values)
        *set << v.toDouble();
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
    // A subscription's name wider than its bar's room would be cut short: the names then stand upright.
    const QFontMetricsF names(categories->labelsFont());
    double widest = 0;
    for (const QString& c : std::as_const(m_chart.categories))
        widest = std::max(widest, names.horizontalAdvance(c));
    if (widest > 0.8 * screen.width() / std::max<qsizetype>(1, m_chart.categories.size()))
        categories->setLabelsAngle(-90);
    chart->setGeometry(QRectF(QPointF(0, 0), screen));
    scene.setSceneRect(QRectF(QPointF(0, 0), screen));
    painter.save();
    scene.render(&painter, rect, scene.sceneRect());
    painter.restore();
}

void ReportDocument::writePdf(const QString& path, const QString& documentTitle) const {
    const bool written = writeWholePdf(
        path,
        [&](QPdfWriter& writer) {
            writer.setResolution(600);
            writer.setPageLayout(pageLayout());
            writer.setTitle(documentTitle.isEmpty() ? m_title : documentTitle);
        },
        [this](QPainter& painter, QPdfWriter& writer) { paint(painter, writer); });
    if (!written)
        throw ReportError(ReportErrorKind::OutputFailed,
                          QStringLiteral("Impossibile scrivere il file %1").arg(path));
}

} // namespace platform::report
