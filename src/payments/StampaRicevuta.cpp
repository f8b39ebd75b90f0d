/*
 * Prints receipts at the positions stored in the first row of Varie, and loads and saves those
 * positions for the layout boxes. leggiLayoutRicevuta hands each column to layoutDaValori, which
 * turns positions into Posizione through posizione and raises numbered ErroreRicevuta failures.
 * disegnaRicevuta builds the texts from a Pagamenti_1 record and draws them through dueCopie and
 * Copia. testoCasella and numeroCasella convert between stored values and box text, and
 * leggiValoriLayout and salvaLayoutRicevuta read and write the kCampiLayout columns.
 */
#include "StampaRicevuta.h"

#include "Ricevute.h"
#include "platform/Database.h"
#include "platform/Dates.h"
#include "platform/Money.h"
#include "platform/Values.h"

#include <QSqlQuery>

namespace payments {

namespace {

// Null gives error 94, a non-number 13, and a value outside 16 bits after half-even rounding 6.
int posizione(const QVariant& v) {
    if (platform::isNullValue(v))
        throw ErroreRicevuta(kErroreUsoNull, QStringLiteral("Uso non valido di Null"));
    const std::optional<double> n = platform::numberOf(v);
    if (!n)
        throw ErroreRicevuta(kErroreTipoNonCorrispondente, QStringLiteral("Tipo non corrispondente"));
    const std::optional<qint16> intero = platform::int16HalfEven(*n);
    if (!intero)
        throw ErroreRicevuta(kErroreOverflow, QStringLiteral("Overflow"));
    return *intero;
}

// Draws one copy's items, each at its place: x less the left margin, y less `alto`.
class Copia {
public:
    // `alto` is subtracted from every y: with margineY 10 an item at y 30 lands at 20, and with
    // SecondaRicevuta_y 140 the second copy, built with alto −130, puts it at 160.
    Copia(platform::Printer& p, const LayoutRicevuta& l, double alto) : m_p(p), m_l(l), m_alto(alto) {}

    // The lines of an item, each back at the item's x; nothing when the item is left out.
    void voce(const Posizione& pos, const QStringList& righe) const {
        if (!pos.stampata())
            return;
        // Every line of the item starts again at the same x.
        const double x = platform::Printer::millimetres(pos.x - m_l.margineX);
        m_p.setCurrentY(platform::Printer::millimetres(pos.y - m_alto));
        for (const QString& riga : righe) {
            m_p.setCurrentX(x);
            m_p.print(riga);
        }
    }

private:
    platform::Printer& m_p;
    const LayoutRicevuta& m_l;
    double m_alto;
};

// Each copy drawn by `copia`, the second lower by SecondaRicevuta_y, then the document ended.
void dueCopie(platform::Printer& printer, const LayoutRicevuta& layout,
              const std::function<void(const Copia&)>& copia) {
    copia(Copia(printer, layout, layout.margineY));
    // Zero or a negative value prints a single copy.
    if (layout.secondaRicevutaY > 0)
        copia(Copia(printer, layout, layout.margineY - layout.secondaRicevutaY));
    // Ending the document only after both copies keeps them on one document.
    printer.endDoc();
}

// A missing or null field prints as empty text.
QString testoCampo(const QSqlRecord& r, const char* campo) {
    return r.value(QLatin1String(campo)).toString();
}

// Amounts are strict, unlike texts: null raises 94 and an unreadable value raises 13.
platform::Money importoCampo(const QSqlRecord& r, const char* campo) {
    const QVariant v = r.value(QLatin1String(campo));
    if (platform::isNullValue(v))
        throw ErroreRicevuta(kErroreUsoNull, QStringLiteral("Uso non valido di Null"));
    const std::optional<platform::Money> m = platform::Money::fromDatabase(v);
    if (!m)
        throw ErroreRicevuta(kErroreTipoNonCorrispondente, QStringLiteral("Tipo non corrispondente"));
    return *m;
}

// Amounts are printed without thousands grouping.
QString cifre(platform::Money m) {
    return m.toString(platform::Money::Grouping::None);
}

} // namespace

LayoutRicevuta layoutDaValori(const std::function<QVariant(const QString& campo)>& valore) {
    // Each item takes two columns, for example Importo_x and Importo_y; a bad value in either one
    // raises its error.
    const auto pos = [&](const char* voce) {
        const QString nome = QLatin1String(voce);
        return Posizione{posizione(valore(nome + QStringLiteral("_x"))),
                         posizione(valore(nome + QStringLiteral("_y")))};
    };
    // Margins are lenient: a missing or non-numeric value counts as 0.
    const auto margine = [&](const char* campo) {
        return platform::numberOf(valore(QLatin1String(campo))).value_or(0.0);
    };
    LayoutRicevuta l;
    l.margineX = margine("MargineStampa_x");
    l.margineY = margine("MargineStampa_y");
    l.tipoDocumento = pos("TipoDocumento");
    l.dataRicevuta = pos("DataRicevuta");
    l.numeroRicevuta = pos("NumeroRicevuta");
    l.emittente = pos("Emittente");
    l.intestatario = pos("Intestatario");
    l.servizio = pos("Servizio");
    l.importo = pos("Importo");
    l.dovuto = pos("Dovuto");
    l.nonPagato = pos("NonPagato");
    l.pagato = pos("Pagato");
    // Strict like the positions, so a null value raises error 94.
    l.secondaRicevutaY = posizione(valore(QStringLiteral("SecondaRicevuta_y")));
    return l;
}

LayoutRicevuta leggiLayoutRicevuta(const QSqlDatabase& db) {
    QSqlQuery q = platform::exec(
        db, QStringLiteral("SELECT * FROM Varie WHERE rowid = (SELECT min(rowid) FROM Varie)"));
    if (!q.next())
        throw platform::DatabaseError(platform::dberr::RowMissing,
                                      QStringLiteral("Impostazioni delle ricevute non trovate"));
    const QSqlRecord r = q.record();
    // Names are matched by scanning every field; an unknown name yields an empty QVariant.
    return layoutDaValori([&](const QString& campo) {
        // Field names are matched without regard to case.
        for (int i = 0; i < r.count(); ++i)
            if (r.fieldName(i).compare(campo, Qt::CaseInsensitive) == 0)
                return r.value(i);
        return QVariant();
    });
}

void disegnaRicevuta(platform::Printer& printer, const LayoutRicevuta& layout, const QSqlRecord& p,
                     const QString& tipo) {
    // An enrolment replaces the subscription type and instalment lines with "Iscrizione fino a"
    // and the period end.
    const bool iscrizione = tipo.toUpper() == QLatin1String("ISCRIZIONE");
    // Both amounts are read before any item is drawn, so a bad amount throws with nothing yet
    // printed.
    const platform::Money normale = importoCampo(p, "ImportoNormale");
    const platform::Money pagato = importoCampo(p, "Importo");
    const QString data = platform::storedDateText(p.value(QStringLiteral("Data")));

    QStringList servizio;
    if (!iscrizione)
        servizio << testoCampo(p, "tipo_abbonamento");
    servizio << (iscrizione ? QStringLiteral("Iscrizione fino a ") +
                                  platform::storedDateText(p.value(QStringLiteral("fineperiodo")))
                            : testoCampo(p, "tipo_rata"));
    // Each "\n" is its own entry, so each one is printed as a separate line.
    servizio << QStringLiteral("\n") << QStringLiteral("\n") << QStringLiteral("       ESENTE IVA")
             << QStringLiteral("   Art. 10 DPR 633/72)");
    // Only annulled receipts get the banner, after two more "\n" entries.
    if (platform::truthOf(p.value(QStringLiteral("Ricevutaannullata"))))
        servizio << QStringLiteral("\n") << QStringLiteral("\n")
                 << QStringLiteral(" R I C E V U T A   A N N U L L A T A ");

    const QStringList intestatario = {
        testoCampo(p, "Cognome") + QLatin1Char(' ') + testoCampo(p, "Nome"),
        QStringLiteral("CF ") + testoCampo(p, "CF") + QLatin1Char('\n'), testoCampo(p, "Indirizzo"),
        testoCampo(p, "CAP") + QLatin1Char(' ') + p.value(QStringLiteral("Città")).toString()};

    dueCopie(printer, layout, [&](const Copia& c) {
        c.voce(layout.tipoDocumento, {QStringLiteral("RICEVUTA")});
        c.voce(layout.dataRicevuta, {data});
        c.voce(layout.numeroRicevuta, {testoCampo(p, "numeroricevuta")});
        c.voce(layout.intestatario, intestatario);
        c.voce(layout.servizio, servizio);
        c.voce(layout.importo, {cifre(normale)});
        c.voce(layout.dovuto, {cifre(normale)});
        // The unpaid part is the normal amount less the paid amount; it prints with a minus when
        // the payment exceeds the normal amount.
        c.voce(layout.nonPagato, {cifre(normale - pagato)});
        c.voce(layout.pagato, {cifre(pagato)});
    });
}

void StampaRicevutaPagamento(const QSqlDatabase& db, qint64 idPagamento, const QString& tipo,
                             platform::PrintDevice& device) {
    // The layout is read first, so a missing Varie row fails before the payment is looked up and
    // before the printer is created.
    const LayoutRicevuta layout = leggiLayoutRicevuta(db);
    QSqlQuery q = platform::exec(db, QStringLiteral("SELECT * FROM Pagamenti_1 WHERE Id = ?"), {idPagamento});
    if (!q.next())
        throw platform::DatabaseError(platform::dberr::RowMissing, QStringLiteral("Pagamento non trovato"));
    platform::Printer printer(device);
    disegnaRicevuta(printer, layout, q.record(), tipo);
}

QString testoCasella(const QVariant& stored) {
    if (platform::isNullValue(stored))
        return QStringLiteral(" ");
    const std::optional<double> n = platform::numberOf(stored);
    if (!n)
        return QLatin1Char(' ') + stored.toString();
    // Whole millimetres as typed; a fraction (stored by an older layout) with the decimal comma.
    QString testo = QString::number(*n, 'f', 6);
    while (testo.contains(QLatin1Char('.')) &&
           (testo.endsWith(QLatin1Char('0')) || testo.endsWith(QLatin1Char('.'))))
        testo.chop(1);
    return QLatin1Char(' ') + testo.replace(QLatin1Char('.'), QLatin1Char(','));
}

// Keeps leading digits and at most one "," or "." and stops at the first other character: "12,5mm"
// reads 12.5, "1.2.3" reads 1.2, and "-5" or "abc" read 0.
double numeroCasella(const QString& testo) {
    QString cifre;
    bool separatore = false;
    for (const QChar c : testo.trimmed()) {
        if (platform::isDigit(c))
            cifre += c;
        else if (!separatore && (c == QLatin1Char(',') || c == QLatin1Char('.')))
            separatore = true, cifre += QLatin1Char('.');
        else
            break;
    }
    bool ok = false;
    const double n = cifre.toDouble(&ok);
    return ok ? n : 0.0;
}

QVariantMap leggiValoriLayout(const QSqlDatabase& db) {
    QSqlQuery q = platform::exec(
        db, QStringLiteral("SELECT * FROM Varie WHERE rowid = (SELECT min(rowid) FROM Varie)"));
    QVariantMap valori;
    // With no row every field is an empty QVariant instead of an error.
    const bool riga = q.next();
    for (const char* campo : kCampiLayout)
        valori.insert(QLatin1String(campo), riga ? q.value(QLatin1String(campo)) : QVariant());
    return valori;
}

// Every kCampiLayout column is written in one update, with names from that fixed list; text that
// cannot be read is stored as 0.
void salvaLayoutRicevuta(const QSqlDatabase& db, const QVariantMap& testi) {
    QStringList assegna;
    QVariantList valori;
    for (const char* campo : kCampiLayout) {
        assegna << QLatin1String(campo) + QStringLiteral(" = ?");
        valori << numeroCasella(testi.value(QLatin1String(campo)).toString());
    }
    const QSqlQuery q =
        platform::exec(db,
                       QStringLiteral("UPDATE Varie SET %1 WHERE rowid = (SELECT min(rowid) FROM Varie)")
                           .arg(assegna.join(QStringLiteral(", "))),
                       valori);
    if (q.numRowsAffected() != 1)
        throw platform::DatabaseError(platform::dberr::RowMissing,
                                      QStringLiteral("Impostazioni delle ricevute non trovate"));
}

void disegnaPaginaProva(platform::Printer& printer, const LayoutRicevuta& layout) {
    // The sample amounts go through the same cifre() formatting as real receipts.
    const auto euro = [](qint64 unità) {
        return QStringLiteral("€ ") + cifre(platform::Money::fromUnits(unità));
    };
    dueCopie(printer, layout, [&](const Copia& c) {
        c.voce(layout.tipoDocumento, {QStringLiteral("Tipo Documento")});
        c.voce(layout.dataRicevuta, {QStringLiteral("12/12/2000")});
        c.voce(layout.numeroRicevuta, {QStringLiteral("111/2000")});
        // The test page also places Emittente, which disegnaRicevuta does not draw.
        c.voce(layout.emittente, {QStringLiteral("Emittente")});
        c.voce(layout.intestatario, {QStringLiteral("Cognome Nome"), QStringLiteral("CF RSSMRA80A01H501U\n"),
                                     QStringLiteral("Indirizzo"), QString::fromUtf8("Città")});
        c.voce(layout.servizio, {QStringLiteral("Servizio riga 1"), QStringLiteral("Servizio riga 2"),
                                 QStringLiteral("Servizio riga 3")});
        c.voce(layout.importo, {euro(100)});
        c.voce(layout.dovuto, {euro(100)});
        c.voce(layout.nonPagato, {euro(20)});
        c.voce(layout.pagato, {euro(80)});
    });
}

} // namespace payments
