#include "Printer.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace platform {

namespace {

PrintDevice* g_installed = nullptr;

} // namespace

void paintPrintedTexts(QPainter& painter, double dpi, const std::vector<PrintedText>& texts) {
    const QFontMetricsF metrics(painter.font(), painter.device());
    const double scale = dpi / 1440.0;
    for (const PrintedText& t : texts)
        painter.drawText(QPointF(t.x * scale, t.y * scale + metrics.ascent()), t.text);
}

void Printer::print(const QString& text) {
    if (m_lineHeight < 0)
        m_lineHeight = m_device.lineHeight();
    // A line break of any kind (CR LF, LF, CR) starts a new line at the left edge.
    QString lines = text;
    lines.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    bool first = true;
    for (const QString& line : lines.split(QLatin1Char('\n'))) {
        if (!first) {
            m_x = 0;
            m_y += m_lineHeight;
        }
        first = false;
        if (!line.isEmpty())
            m_texts.push_back({m_x, m_y, line});
    }
    m_x = 0;
    m_y += m_lineHeight;
}

void Printer::endDoc() {
    std::vector<PrintedText> page;
    page.swap(m_texts);
    m_x = 0;
    m_y = 0;
    m_lineHeight = -1;
    m_device.sendPage(page);
}

double RecordingPrintDevice::lineHeight() {
    if (noPrinter)
        throw PrinterError(printerr::NoPrinter, QStringLiteral("Nessuna stampante disponibile"));
    return kLineHeight;
}

void RecordingPrintDevice::sendPage(const std::vector<PrintedText>& texts) {
    if (noPrinter)
        throw PrinterError(printerr::NoPrinter, QStringLiteral("Nessuna stampante disponibile"));
    if (failNextPage) {
        failNextPage = false;
        throw PrinterError(printerr::SendFailed, QStringLiteral("Stampa non riuscita"));
    }
    pages.push_back(texts);
}

QString RecordingPrintDevice::dump(const std::vector<PrintedText>& page) {
    QString out;
    for (const PrintedText& t : page)
        out += QStringLiteral("%1 %2 %3\n")
                   .arg(t.x / kTwipsPerMillimetre, 0, 'f', 2)
                   .arg(t.y / kTwipsPerMillimetre, 0, 'f', 2)
                   .arg(t.text);
    return out;
}

double PdfPrintDevice::lineHeight() {
    QPdfWriter writer(m_path);
    return QFontMetricsF(QFont(), &writer).lineSpacing() * 1440.0 / writer.resolution();
}

bool endPdf(QPainter& painter, QSaveFile& file) {
    // The last bytes flushed before the commit, which reports a failed write but not a failed flush;
    // a file not committed is discarded.
    return painter.end() && file.flush() && file.commit();
}

void PdfPrintDevice::sendPage(const std::vector<PrintedText>& texts) {
    const auto failed = [this] {
        return PrinterError(printerr::SendFailed, QStringLiteral("Impossibile scrivere il file ") + m_path);
    };
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        throw failed();
    QPdfWriter writer(&file);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer))
        throw failed();
    paintPrintedTexts(painter, writer.resolution(), texts);
    if (!endPdf(painter, file))
        throw failed();
}

void setPrintDevice(PrintDevice* device) {
    g_installed = device;
}

PrintDevice* installedPrintDevice() {
    return g_installed;
}

} // namespace platform
