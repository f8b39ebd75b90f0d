#include "Printer.h"

#include <QBuffer>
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

bool writeWholePdf(const QString& path, const std::function<void(QPdfWriter&)>& setUp,
                   const std::function<void(QPainter&, QPdfWriter&)>& draw) {
    // A file write stopped part way by a full disk returns the bytes it wrote and sets no error, and
    // the PDF writer takes no notice of what its writes return: so the document is drawn in memory
    // and reaches the file in one write whose count is checked.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        setUp(writer);
        QPainter painter;
        if (!painter.begin(&writer))
            return false;
        draw(painter, writer);
        if (!painter.end())
            return false;
    }
    // Unbuffered, so the count is what reached the file; a file not committed is discarded.
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && file.write(pdf) == pdf.size() &&
           file.commit();
}

void PdfPrintDevice::sendPage(const std::vector<PrintedText>& texts) {
    const bool written = writeWholePdf(
        m_path,
        [](QPdfWriter& writer) {
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        },
        [&texts](QPainter& painter, QPdfWriter& writer) {
            paintPrintedTexts(painter, writer.resolution(), texts);
        });
    if (!written)
        throw PrinterError(printerr::SendFailed, QStringLiteral("Impossibile scrivere il file ") + m_path);
}

void setPrintDevice(PrintDevice* device) {
    g_installed = device;
}

PrintDevice* installedPrintDevice() {
    return g_installed;
}

} // namespace platform
