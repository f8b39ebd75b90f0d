/*
 * Decides what becomes of a payment's receipt, works out the next "n/yyyy" number from the stored
 * last one, and writes that number back. decidiRicevuta and prossimoNumeroRicevuta touch no
 * database; leggiUltimaRicevuta and assegnaNumeroRicevuta both address the first row of Varie by
 * min(rowid), so the read and the later write hit the same row. The expected order is to read the
 * last number, compute the next, then assign it, with any failure surfacing as a DatabaseError or
 * a filled-in ProssimoNumero.
 */
#include "Ricevute.h"

#include "common/Settings.h"
#include "platform/Database.h"
#include "platform/Values.h"

namespace payments {

namespace {

const QString kSalvati = QStringLiteral("I dati sono stati salvati. ");

// Zero-padded to four digits so the year compares as text with the stored one: 999 gives "0999",
// and "2023" < "2024" holds character by character.
QString anno4(int anno) {
    return QString::number(anno).rightJustified(4, QLatin1Char('0'));
}

// Exactly one row must change; zero rows, or more than one, raises RowMissing with "<cosa> non
// trovato".
void unaRigaScritta(const QSqlQuery& q, const QString& cosa) {
    if (q.numRowsAffected() != 1)
        throw platform::DatabaseError(platform::dberr::RowMissing, cosa + QStringLiteral(" non trovato"));
}

} // namespace

DecisioneRicevuta decidiRicevuta(qint16 stampa, qint16 prepara, bool differita,
                                 const std::function<bool(const QString&)>& chiedi) {
    const QString inStampa = differita ? QStringLiteral("Ricevuta preparata per stampa successiva.")
                                       : QStringLiteral("Ricevuta in stampa.");
    const QString prodotta = kSalvati + QStringLiteral("Ricevuta prodotta ma non stampata.");
    const QString nonProdotta = kSalvati + QStringLiteral("Ricevuta non prodotta e non stampata.");

    // The short-circuit means `chiedi` is asked the print question only when Stamparicevuta is
    // Chiedi. Under deferred printing the receipt is produced but stampaOra stays false.
    if (stampa == common::RicevutaSempre ||
        (stampa == common::RicevutaChiedi && chiedi(QLatin1String(kDomandaStampa))))
        return {true, !differita, kSalvati + inStampa};

    // Not printed now: the second setting says whether it is still numbered.
    if (prepara == common::RicevutaSempre)
        return {true, false, prodotta};
    // With both settings Mai the message omits "e non stampata", since printing was never on.
    if (prepara == common::RicevutaMai)
        return {false, false,
                stampa == common::RicevutaMai ? kSalvati + QStringLiteral("Ricevuta non prodotta.")
                                              : nonProdotta};
    // Any other value of Prepararicevuta puts the second question; the operator's No leaves the
    // receipt unnumbered.
    if (chiedi(QLatin1String(kDomandaPrepara)))
        return {true, false, prodotta};
    return {false, false, nonProdotta};
}

ProssimoNumero prossimoNumeroRicevuta(const QString& ultimaRicevuta, int inizioRicevute, int anno) {
    ProssimoNumero r;
    // With no slash the text has no year, so this is step 1, error 9.
    const qsizetype barra = ultimaRicevuta.indexOf(QLatin1Char('/'));
    if (barra < 0) {
        r.esito = ProssimoNumero::Esito::Errore;
        r.passo = 1;
        r.errore = kErroreIndice;
        r.descrizione = QStringLiteral("Indice non compreso nell'intervallo");
        return r;
    }
    const QString annoCorrente = anno4(anno);
    const QString annoStored = ultimaRicevuta.mid(barra + 1);
    QString parteNumero = ultimaRicevuta.left(barra);
    // Text comparison of the years. An earlier stored year restarts the count: stored "57/2023",
    // anno 2024, inizioRicevute 1 gives "0", then "1/2024"; the same year "57/2024" gives
    // "58/2024".
    if (annoStored < annoCorrente) {
        parteNumero = QString::number(inizioRicevute - 1);
    } else if (annoStored > annoCorrente) {
        // Numbering on would issue numbers of a year that has already been numbered further.
        r.esito = ProssimoNumero::Esito::AnnoFuturo;
        return r;
    }

    const QString cifre = parteNumero.trimmed();
    // Only digits with an optional leading minus, after trimming, are accepted; toLongLong also
    // clears `ok` when the value overflows 64 bits, which lands in step 2, error 13.
    bool ok = !cifre.isEmpty() && (platform::allDigits(cifre) ||
                                   (cifre.startsWith(QLatin1Char('-')) && platform::allDigits(cifre.mid(1))));
    const qint64 n = ok ? cifre.toLongLong(&ok) : 0;
    if (!ok) {
        r.esito = ProssimoNumero::Esito::Errore;
        r.passo = 2;
        r.errore = kErroreTipoNonCorrispondente;
        r.descrizione = QStringLiteral("Tipo non corrispondente");
        return r;
    }
    r.numero = QString::number(n + 1) + QLatin1Char('/') + annoCorrente;
    return r;
}

QString messaggioErrorePredisponi(int errore, const QString& descrizione, int passo) {
    return QStringLiteral("Errore %1 ").arg(errore) + descrizione +
           QStringLiteral("in predisponi ricevuta passo %1").arg(passo);
}

QString messaggioAnnoFuturo(const QString& ultimaRicevuta) {
    return kSalvati +
           QStringLiteral("Ricevuta non prodotta: la data del computer è anteriore all'anno dell'ultima "
                          "ricevuta (") +
           ultimaRicevuta + QStringLiteral(").");
}

QString leggiUltimaRicevuta(const QSqlDatabase& db) {
    QSqlQuery q = platform::exec(
        db, QStringLiteral("SELECT ultimaricevuta FROM Varie WHERE rowid = (SELECT min(rowid) FROM Varie)"));
    if (!q.next())
        throw platform::DatabaseError(platform::dberr::RowMissing,
                                      QStringLiteral("Impostazioni delle ricevute non trovate"));
    return q.value(0).toString();
}

void assegnaNumeroRicevuta(const QSqlDatabase& db, qint64 idPagamento, const QString& numero,
                           bool differita) {
    // The unit commits only at the end, so a throw from either update skips commit() and neither
    // number is committed by this call.
    platform::Transaction unità(db);
    unaRigaScritta(platform::exec(db,
                                  QStringLiteral("UPDATE Varie SET ultimaricevuta = ? "
                                                 "WHERE rowid = (SELECT min(rowid) FROM Varie)"),
                                  {numero}),
                   QStringLiteral("Impostazioni delle ricevute"));
    // Only one of these two fixed column names is ever placed into the statement text.
    const QString flag =
        differita ? QStringLiteral("stampadifferitaricevuta") : QStringLiteral("stamparicevuta");
    unaRigaScritta(
        platform::exec(
            db, QStringLiteral("UPDATE Pagamenti_1 SET numeroricevuta = ?, %1 = 1 WHERE Id = ?").arg(flag),
            {numero, idPagamento}),
        QStringLiteral("Pagamento"));
    unità.commit();
}

} // namespace payments
