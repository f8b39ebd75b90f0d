/*
 * Finds the members with no running subscription at a date and disables them.
 * selezionaNonFrequentanti reads the register joined with subscriptions in key order. It judges
 * each member once that member's last row has passed, keeping one flag across the rows.
 * domandaDisabilitazione words the confirmation from the two counts. disabilitaSoci takes the
 * selected keys and runs three prepared statements per member, then one recount, all in a single
 * transaction.
 */
#include "Disabilitazione.h"

#include "common/ConteggioIscritti.h"
#include "platform/Database.h"
#include "platform/Dates.h"

#include <QSqlQuery>

namespace queries {

// The first ten characters are tried as ISO, so "2024-05-10 08:30" reads as 10 May. Only text with
// exactly two slashes is then tried day first. An empty or unreadable end leaves an invalid QDate,
// which never runs.
bool abbonamentoInCorso(const QVariant& dataFine, const QDate& data) {
    const QString testo = dataFine.toString().trimmed();
    QDate fine = QDate::fromString(testo.left(10), Qt::ISODate);
    if (!fine.isValid() && testo.count(QLatin1Char('/')) == 2)
        fine = platform::readDayFirstDate(testo).value_or(QDate());
    return fine.isValid() && fine >= data;
}

bool abbonamentoInCorso(QByteArrayView dataFine, const QDate& data) {
    // An end as the program stores it, "2024-05-10", read by hand: a whole register is judged at
    // once. The rest goes the general way.
    const auto cifra = [dataFine](int i) { return dataFine[i] >= '0' && dataFine[i] <= '9'; };
    // All ten places are checked before any is read. For example, "2024-05-10" gives year 2024,
    // month 5 and day 10. A well-shaped but impossible date such as "2024-13-01" falls through to
    // the general reading.
    if (dataFine.size() >= 10 && dataFine[4] == '-' && dataFine[7] == '-' && cifra(0) && cifra(1) &&
        cifra(2) && cifra(3) && cifra(5) && cifra(6) && cifra(8) && cifra(9)) {
        const auto numero = [dataFine](int da, int cifre) {
            int n = 0;
            for (int i = da; i < da + cifre; ++i)
                n = n * 10 + (dataFine[i] - '0');
            return n;
        };
        const QDate fine(numero(0, 4), numero(5, 2), numero(8, 2));
        if (fine.isValid())
            return fine >= data;
    }
    return abbonamentoInCorso(QVariant(QString::fromUtf8(dataFine)), data);
}

SelezioneNonFrequentanti selezionaNonFrequentanti(const QSqlDatabase& principale, const QDate& data) {
    SelezioneNonFrequentanti esito;
    std::optional<qint64> socio;
    bool inCorso = false;
    // Closes the member just read: counts it, and selects it when none of its rows ran. It is
    // called at each key change and once after the loop, so the last member is not lost. With no
    // rows at all socio stays empty and nothing is counted.
    const auto chiudi = [&] {
        if (!socio)
            return;
        ++esito.esaminati;
        if (!inCorso)
            esito.selezionati << *socio;
    };
    // The whole register with its subscriptions, each row judged where it stands.
    platform::forEachRow(principale,
                         QStringLiteral("SELECT a.Codice, s.DataFineAbbonamento FROM Anagrafica a "
                                        "LEFT JOIN AbbonamentiClienti s ON a.Codice = s.CodiceCliente "
                                        "WHERE a.Is_personale = 0 ORDER BY a.Codice"),
                         {}, [&](const platform::RowView& riga) {
                             const qint64 codice = riga.integer(0);
                             if (socio != codice) {
                                 chiudi();
                                 socio = codice;
                                 inCorso = false;
                             }
                             // A member with no subscription gets one row with a null end. That
                             // leaves inCorso false, so the member is selected.
                             inCorso = inCorso || (!riga.isNull(1) && abbonamentoInCorso(riga.utf8(1), data));
                         });
    chiudi();
    return esito;
}

QString domandaDisabilitazione(int selezionati, int esaminati) {
    return QStringLiteral("Verrano Disabilitati ") + QString::number(selezionati) +
           QStringLiteral(" utenti su ") + QString::number(esaminati) +
           QStringLiteral(" Disabilitazione Confernata ?");
}

namespace {

// The three statements of a member's disabling, prepared once for the whole list.
class StatementiDisabilitazione {
public:
    // Each statement is prepared once and reused for every key in the list.
    explicit StatementiDisabilitazione(const QSqlDatabase& principale)
        : m_socio(principale, QStringLiteral("UPDATE Anagrafica SET Abilitato = 0 WHERE Codice = ?")),
          m_iscrizioni(principale,
                       QString::fromUtf8("DELETE FROM \"IscrizioniAttività\" WHERE IdUtente = ?")),
          m_iscrizioniFuture(principale,
                             QString::fromUtf8("DELETE FROM \"IscrizioniAttivitàNew\" WHERE IdUtente = ?")) {}
    // All three run for every key, including a member already disabled.
    void operator()(qint64 codice) {
        m_socio.exec({codice});
        m_iscrizioni.exec({codice});
        m_iscrizioniFuture.exec({codice});
    }

private:
    platform::PreparedStatement m_socio;
    platform::PreparedStatement m_iscrizioni;
    platform::PreparedStatement m_iscrizioniFuture;
};

} // namespace

// Opens no transaction and recounts right away, so it recounts once per call. disabilitaSoci
// recounts only once for a whole list.
void DisabilitaUtente(const QSqlDatabase& principale, qint64 codice) {
    StatementiDisabilitazione{principale}(codice);
    common::ricontaIscrittiPianificazioni(principale);
}

// A throw before the commit leaves unità to undo every update in the list.
void disabilitaSoci(const QSqlDatabase& principale, const QList<qint64>& codici) {
    platform::Transaction unità(principale);
    StatementiDisabilitazione disabilita(principale);
    for (const qint64 codice : codici)
        disabilita(codice);
    // The places they held, free again: one recount once every member is out.
    common::ricontaIscrittiPianificazioni(principale);
    unità.commit();
}

} // namespace queries
