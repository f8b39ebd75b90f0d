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

QVariantMap newDatabaseReceiptRow(int N, int currentYear) {
    // The person's block takes five lines and the service block up to thirteen (its blank lines and
    // the annulment banner included): a left column of blocks, the amounts in a column on the right.
    return {
        {QStringLiteral("InizioRicevute"), N},
        {QStringLiteral("ultimaricevuta"), restartedLastReceipt(N, currentYear)},
        {QStringLiteral("TipoDocumento_x"), 20},
        {QStringLiteral("TipoDocumento_y"), 20},
        {QStringLiteral("NumeroRicevuta_x"), 140},
        {QStringLiteral("NumeroRicevuta_y"), 20},
        {QStringLiteral("DataRicevuta_x"), 140},
        {QStringLiteral("DataRicevuta_y"), 28},
        {QStringLiteral("Emittente_x"), 20},
        {QStringLiteral("Emittente_y"), 30},
        {QStringLiteral("Intestatario_x"), 20},
        {QStringLiteral("Intestatario_y"), 42},
        {QStringLiteral("Servizio_x"), 20},
        {QStringLiteral("Servizio_y"), 75},
        {QStringLiteral("Importo_x"), 160},
        {QStringLiteral("Importo_y"), 75},
        {QStringLiteral("Dovuto_x"), 160},
        {QStringLiteral("Dovuto_y"), 85},
        {QStringLiteral("NonPagato_x"), 160},
        {QStringLiteral("NonPagato_y"), 95},
        {QStringLiteral("Pagato_x"), 160},
        {QStringLiteral("Pagato_y"), 105},
        {QStringLiteral("MargineStampa_x"), 0},
        {QStringLiteral("MargineStampa_y"), 0},
        {QStringLiteral("SecondaRicevuta_y"), 0},
    };
}

} // namespace app
