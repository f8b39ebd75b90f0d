#pragma once
// The printer as the receipts use it: lengths in millimetres converted to the printer's units
// (twips, 1440 to the inch), a current x and y measured from the origin of the printable area,
// a text printed at the current position (afterwards the position is the start of the next line;
// a line break inside the text starts a new line too), and the end of the document. The default
// font only; no font, size or page is chosen.
//
// A document is collected first and handed to the device whole when it ends: a failure before the
// end (a field that cannot be read, a device that has no line height) leaves nothing printed, and
// a device that fails while sending abandons the page. Tests install a recording device or a PDF
// file in place of the system's default printer.
#include "NumberedError.h"

#include <QString>
#include <functional>
#include <vector>

class QPainter;
class QPdfWriter;

namespace platform {

namespace printerr {
inline constexpr int NoPrinter = 482;  // no default printer, or it cannot be opened
inline constexpr int SendFailed = 483; // the device refused the page
} // namespace printerr

class PrinterError : public NumberedError {
public:
    using NumberedError::NumberedError;
};

// One text of a page, its top left corner in twips from the printable area's origin.
struct PrintedText {
    double x = 0;
    double y = 0;
    QString text;
    bool operator==(const PrintedText&) const = default;
};

constexpr double kTwipsPerMillimetre = 1440.0 / 25.4;

// Where documents go.
class PrintDevice {
public:
    virtual ~PrintDevice() = default;
    // The height of one line of the default font, in twips. Throws PrinterError without a printer.
    virtual double lineHeight() = 0;
    // Prints one page holding these texts. Throws PrinterError; nothing is printed then.
    virtual void sendPage(const std::vector<PrintedText>& texts) = 0;
};

// One print document on a device.
class Printer {
public:
    explicit Printer(PrintDevice& device) : m_device(device) {}

    static double millimetres(double mm) { return mm * kTwipsPerMillimetre; }
    void setCurrentX(double twips) { m_x = twips; }
    void setCurrentY(double twips) { m_y = twips; }
    double currentX() const { return m_x; }
    double currentY() const { return m_y; }
    // Draws the text at the current position, each line of it below the previous one, and moves to
    // the start of the line after the last.
    void print(const QString& text);
    // Sends the page (also when nothing was drawn) and starts a new document.
    void endDoc();

private:
    PrintDevice& m_device;
    std::vector<PrintedText> m_texts;
    double m_x = 0;
    double m_y = 0;
    double m_lineHeight = -1; // asked of the device once per document
};

// A device that keeps what it is sent, for tests: pages, and a failure on demand.
class RecordingPrintDevice : public PrintDevice {
public:
    static constexpr double kLineHeight = 240; // a 12-point line
    double lineHeight() override;
    void sendPage(const std::vector<PrintedText>& texts) override;

    // The next sendPage (or every lineHeight, for `noPrinter`) throws.
    bool failNextPage = false;
    bool noPrinter = false;
    std::vector<std::vector<PrintedText>> pages;
    // A page as text, one item a line: "x y text" with x and y in millimetres, two decimals.
    static QString dump(const std::vector<PrintedText>& page);
};

// A device that writes each page as a PDF file (A4, the page's edge as the printable area's origin).
class PdfPrintDevice : public PrintDevice {
public:
    explicit PdfPrintDevice(QString filePath) : m_path(std::move(filePath)) {}
    double lineHeight() override;
    void sendPage(const std::vector<PrintedText>& texts) override;

private:
    QString m_path;
};

// Draws a PDF and puts it at `path` in place of any earlier file, whole or not at all: false, the
// earlier file left as it was and nothing left beside it, when the painter cannot draw on the writer
// or any byte is not written (a full disk, a file-size limit). `setUp` readies the writer before the
// painter begins on it (pages, resolution, title); `draw` paints with the painter open on the writer,
// and what it throws leaves the file as it was too.
bool writeWholePdf(const QString& path, const std::function<void(QPdfWriter&)>& setUp,
                   const std::function<void(QPainter&, QPdfWriter&)>& draw);

// Draws a page's texts with an open painter on a device of `dpi` dots to the inch, each text's top
// at its y (the painter's origin being the printable area's).
void paintPrintedTexts(QPainter& painter, double dpi, const std::vector<PrintedText>& texts);

// The device documents go to: the one installed, else the system's default printer (its
// implementation lives with the windows' part of the platform).
PrintDevice& printDevice();
void setPrintDevice(PrintDevice* device); // nullptr restores the default printer
PrintDevice* installedPrintDevice();

} // namespace platform
