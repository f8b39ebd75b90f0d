// The system's default printer behind platform::printDevice(). Printing support needs the widget
// modules, so this file belongs to the platform's windows part.
#include "Printer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace platform {

namespace {

QPrinterInfo defaultPrinter() {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        throw PrinterError(printerr::NoPrinter, QStringLiteral("Nessuna stampante predefinita"));
    return info;
}

class SystemPrintDevice : public PrintDevice {
public:
    double lineHeight() override {
        QPrinter printer(defaultPrinter(), QPrinter::HighResolution);
        return QFontMetricsF(QFont(), &printer).lineSpacing() * 1440.0 / printer.resolution();
    }

    void sendPage(const std::vector<PrintedText>& texts) override {
        // The printer's own margins stay: the origin is the printable area's, as the layout expects.
        QPrinter printer(defaultPrinter(), QPrinter::HighResolution);
        printer.setFullPage(false);
        QPainter painter;
        if (!painter.begin(&printer))
            throw PrinterError(printerr::NoPrinter,
                               QStringLiteral("Impossibile aprire la stampante ") + printer.printerName());
        paintPrintedTexts(painter, printer.resolution(), texts);
        if (!painter.end())
            throw PrinterError(printerr::SendFailed, QStringLiteral("Stampa non riuscita"));
    }
};

} // namespace

PrintDevice& printDevice() {
    static SystemPrintDevice system;
    if (PrintDevice* installed = installedPrintDevice())
        return *installed;
    return system;
}

} // namespace platform
