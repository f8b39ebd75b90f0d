// The printer's document: positions, line breaks and the page sent whole at its end.
#include "platform/Printer.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <stdexcept>

using platform::PrintedText;
using platform::Printer;
using platform::RecordingPrintDevice;

namespace {

constexpr double riga = RecordingPrintDevice::kLineHeight;

QByteArray contents(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Printer, EachPrintGoesToTheNextLineAndABreakInsideStartsOne) {
    RecordingPrintDevice device;
    Printer p(device);
    EXPECT_DOUBLE_EQ(Printer::millimetres(25.4), 1440);
    p.setCurrentX(100);
    p.setCurrentY(200);
    p.print(QStringLiteral("uno\r\ndue\rtre\n"));
    EXPECT_DOUBLE_EQ(p.currentX(), 0);
    EXPECT_DOUBLE_EQ(p.currentY(), 200 + 4 * riga);
    p.setCurrentX(-50); // outside the printable area: kept as it is
    p.print(QStringLiteral("quattro"));
    EXPECT_TRUE(device.pages.empty()); // nothing leaves before the end
    p.endDoc();
    ASSERT_EQ(device.pages.size(), 1u);
    const std::vector<PrintedText> attesi = {{100, 200, QStringLiteral("uno")},
                                             {0, 200 + riga, QStringLiteral("due")},
                                             {0, 200 + 2 * riga, QStringLiteral("tre")},
                                             {-50, 200 + 4 * riga, QStringLiteral("quattro")}};
    EXPECT_EQ(device.pages.front(), attesi);
    p.endDoc(); // an empty document is still a page
    ASSERT_EQ(device.pages.size(), 2u);
    EXPECT_TRUE(device.pages.back().empty());
}

TEST(Printer, AnInterruptedDocumentSendsNothing) {
    RecordingPrintDevice device;
    try {
        Printer p(device);
        p.print(QStringLiteral("mezza ricevuta"));
        throw std::runtime_error("campo illeggibile");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(device.pages.empty());

    device.failNextPage = true;
    Printer p(device);
    p.print(QStringLiteral("x"));
    EXPECT_THROW(p.endDoc(), platform::PrinterError);
    EXPECT_TRUE(device.pages.empty());
}

// A page the disk had no room for is a failure, not a file reported written, and the file written
// before it is still there whole.
TEST(Printer, APdfCutShortByAFullDiskIsAFailureAndKeepsTheEarlierFile) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("ricevuta.pdf"));
    platform::PdfPrintDevice pdf(file);
    pdf.sendPage({{0, 0, QStringLiteral("prima ricevuta")}});
    const QByteArray before = contents(file);
    ASSERT_TRUE(before.startsWith("%PDF-"));
    try {
        const FileSizeLimit full(64);
        ASSERT_TRUE(full.set());
        pdf.sendPage({{0, 0, QStringLiteral("seconda ricevuta")}});
        ADD_FAILURE() << "a page cut short was reported written";
    } catch (const platform::PrinterError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("Impossibile scrivere il file ") + file);
    }
    EXPECT_EQ(contents(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ricevuta.pdf")});
}
