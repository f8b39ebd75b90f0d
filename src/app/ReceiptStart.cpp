#include "ReceiptStart.h"

#include <QFile>
#include <QStringDecoder>

namespace app {

namespace {

// Windows text files of the front desk are usually in the ANSI code page; take UTF-8 when the
// bytes are valid UTF-8, Latin-1 otherwise.
QString decodeLine(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString number(qint64 n) {
    return QString::number(n);
}

} // namespace

std::array<QString, 4> receiptHeaderLines(const QString& filePath) {
    std::array<QString, 4> lines;
    if (!QFile::exists(filePath)) {
        lines.fill(QStringLiteral(" "));
        return lines;
    }
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        lines.fill(QString());
        return lines;
    }
    const QByteArray content = file.readAll();
    qsizetype pos = 0;
    for (auto& line : lines) {
        if (pos >= content.size()) {
            line = QStringLiteral(" ");
            continue;
        }
        qsizetype end = pos;
        while (end < content.size() && content[end] != '\r' && content[end] != '\n')
            ++end;
        line = decodeLine(content.mid(pos, end - pos)).left(kReceiptHeaderWidth);
        // A line ends at CR LF, at a lone LF or at a lone CR.
        if (end < content.size() && content[end] == '\r' && end + 1 < content.size() &&
            content[end + 1] == '\n')
            pos = end + 2;
        else
            pos = end + 1;
    }
    return lines;
}

std::optional<QString> numberingQuestion(int N, std::optional<int> S, const QString& U, int currentYear) {
    if (S && *S == N)
        return std::nullopt;

    const qsizetype slash = U.indexOf(QLatin1Char('/'));
    const QString year = QString::number(currentYear).rightJustified(4, QLatin1Char('0'));
    qint64 L = 0;
    QString text;
    // Years compare as texts, as they are stored; no year at all counts as an earlier one.
    if (slash < 0 || U.mid(slash + 1) < year) {
        text =
            QStringLiteral("Richiesta modifica numero inizio ricevute per l' anno in corso a ") + number(N);
    } else {
        bool ok = false;
        L = U.left(slash).trimmed().toLongLong(&ok);
        if (!ok)
            L = 0;
        text = QStringLiteral("Richiesta di continuare numerazione ricevute a partire da ") + number(N);
    }

    if (L >= N) {
        const qint64 from = (S && *S > N && L >= *S) ? *S : N;
        text += QStringLiteral(". Ciò provocherà riutilizzo delle numerazioni da ") + number(from) +
                QStringLiteral(" a ") + number(L);
    } else {
        text += QStringLiteral(". Ciò provocherà mancato utilizzo delle numerazioni da ") + number(L + 1) +
                QStringLiteral(" a ") + number(qint64(N) - 1);
    }
    return text + QStringLiteral(". Modifica confermata ? ");
}

QString restartedLastReceipt(int N, int currentYear) {
    return QString::number(N - 1) + QLatin1Char('/') +
           QString::number(currentYear).rightJustified(4, QLatin1Char('0'));
}

} // namespace app
