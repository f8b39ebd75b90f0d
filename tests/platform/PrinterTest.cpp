// The printer's document: positions, line breaks and the page sent whole at its end.
#include "platform/Printer.h"

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
// before it is still there whole and alone, wherever the writing stops: before its first byte, part
// way through one of its writes, or one byte before its end.
TEST(Printer, APdfCutShortByAFullDiskIsAFailureAndKeepsTheEarlierFile) {
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QStringLiteral("ricevuta.pdf"));
    platform::PdfPrintDevice pdf(file);
    // A day of receipts on one page: the PDF writer sends its text in one piece larger than a file's
    // own buffer, which goes to the disk at once, and a cut in it sets no error on the file.
    std::vector<PrintedText> receipts;
    for (int i = 0; i < 1000; ++i)
        receipts.push_back(
            {(i % 7) * 300.0, (i % 60) * riga,
             QStringLiteral("Ricevuta %1 Rossi Mario Palestra euro %2,00 àèìòù").arg(i).arg(i % 97)});
    pdf.sendPage(receipts);
    const auto whole = rlim_t(QFileInfo(file).size());

    enum Outcome { ReportedWritten, Refused, OtherMessage };
    for (const FileCut& c : cutsOf(whole)) {
        SCOPED_TRACE(c.name);
        pdf.sendPage({{0, 0, QStringLiteral("prima ricevuta")}});
        const QByteArray before = contents(file);
        ASSERT_TRUE(before.startsWith("%PDF-"));
        const int outcome = inChildLimitedTo(c.limit, [&] {
            try {
                pdf.sendPage(receipts);
                return ReportedWritten;
            } catch (const platform::PrinterError& e) {
                return e.description() == QStringLiteral("Impossibile scrivere il file ") + file
                           ? Refused
                           : OtherMessage;
            }
        });
        EXPECT_EQ(outcome, Refused);
        EXPECT_TRUE(contents(file) == before) << "the earlier file was replaced";
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("ricevuta.pdf")});
    }
}
