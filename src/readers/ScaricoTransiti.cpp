#include "ScaricoTransiti.h"

#include "BusLettori.h"
#include "ProtocolloLettori.h"
#include "common/Schema.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DirectRead.h"
#include "platform/NumberedError.h"
#include "platform/Values.h"

#include <QSqlError>
#include <QSqlQuery>
#include <tuple>

namespace readers {

namespace {

// Two digits of the answer from 1-based position `da`; nothing when they are not digits.
std::optional<int> dueCifreScarico(const QByteArray& risposta, int da) {
    if (risposta.size() < da + 1)
        return std::nullopt;
    const QString testo = QString::fromLatin1(risposta.mid(da - 1, 2));
    if (!platform::allDigits(testo))
        return std::nullopt;
    return testo.toInt();
}

void avvisoLettore(const Impianto& impianto, const QString& testo, int numero,
                   const common::Lettore& lettore) {
    platform::msgBox(impianto.operatore, testo, platform::Buttons::Ok, platform::Icon::Exclamation,
                     titoloLettore(numero, lettore));
}

// The opening and closing passes: an empty answer, "D" or "C" is a failed exchange.
void passoSemplice(const Impianto& impianto, const QByteArray& comando, const std::vector<int>& lettori) {
    const auto& elenco = impianto.impostazioni.ElencoLettori;
    for (int n : lettori) {
        const QByteArray risposta = InviaComandoLettore(PrefissoLettore(elenco[n]) + comando);
        const char stato = statoRisposta(risposta);
        if (risposta.isEmpty() || stato == 'D' || stato == 'C')
            avvisoLettore(impianto, kErroreComunicazione, n, elenco[n]);
    }
}

// A number in `cifre` digits, zeros in front, written from `dove` on.
void scriviCifre(QChar* dove, int valore, int cifre) {
    for (int i = cifre - 1; i >= 0; --i, valore /= 10)
        dove[i] = QLatin1Char(static_cast<char>('0' + valore % 10));
}

// The stored texts of a passage's day ("yyyy-MM-dd") and time ("HH:mm"), written digit by digit: a
// download writes one of each for every passage, and a format read at every row costs more than the
// row's own statements.
QString testoData(const QDate& data) {
    QString testo(10, QLatin1Char('-'));
    scriviCifre(testo.data(), data.year(), 4);
    scriviCifre(testo.data() + 5, data.month(), 2);
    scriviCifre(testo.data() + 8, data.day(), 2);
    return testo;
}

QString testoOra(int ora, int minuto) {
    QString testo(5, QLatin1Char(':'));
    scriviCifre(testo.data(), ora, 2);
    scriviCifre(testo.data() + 3, minuto, 2);
    return testo;
}

// The statements of the fetch, prepared once for the whole run and stepped straight through the engine
// (through the driver only when a value needs it): the driver's building of every run would cost the
// download more than the row's own look-up and insert.
class ScritturaTransiti {
public:
    explicit ScritturaTransiti(const QSqlDatabase& db) : m_socio(db), m_riga(db) {
        prepara(m_socio, QStringLiteral("SELECT Cognome, Nome, CodiceVisivo FROM Anagrafica "
                                        "WHERE NumeroBadge = ? ORDER BY Codice LIMIT 1"));
        prepara(m_riga, QStringLiteral("INSERT INTO Transiti (NumeroBadge, Cognome, Nome, Codice, "
                                       "PosizioneLettore, Data, Ora, nota) "
                                       "VALUES (?, COALESCE(?, ''), COALESCE(?, ''), ?, ?, ?, ?, ' ')"));
    }

    // Stores one record; throws DatabaseError, or NumberedError for a record no date can hold.
    void scrivi(const RecordTransito& r, const QString& posizione, const QDateTime& adesso) {
        const QDate data(annoTransito(r.mese, r.giorno, r.ora, r.minuto, adesso), r.mese, r.giorno);
        if (!data.isValid() || r.ora > 23 || r.minuto > 59)
            throw platform::NumberedError(13, QStringLiteral("Data o ora del passaggio non valida"));
        const QVariant badge(r.badge);
        QVariantList titolare = socio(badge);
        titolare.resize(3); // no holder: Null names (stored empty by the statement) and no Codice
        const QVariantList riga{badge,
                                titolare[0],
                                titolare[1],
                                titolare[2],
                                QVariant(posizione),
                                QVariant(testoData(data)),
                                QVariant(testoOra(r.ora, r.minuto))};
        if (!platform::direct::write(m_riga, riga))
            esegui(m_riga, riga);
    }

private:
    // Surname, name and visible number of the badge's holder; nothing without one.
    QVariantList socio(const QVariant& badge) {
        if (const auto letto = platform::direct::read(m_socio, {badge}, 1))
            return letto->rows.empty() ? QVariantList() : letto->rows.front().second;
        esegui(m_socio, {badge});
        QVariantList valori;
        if (m_socio.next())
            valori = {m_socio.value(0), m_socio.value(1), m_socio.value(2)};
        m_socio.finish();
        return valori;
    }
    void prepara(QSqlQuery& q, const QString& sql) {
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            throw platform::statementFailure(q.lastError(), sql, true);
    }
    static void esegui(QSqlQuery& q, const QVariantList& valori) {
        if (!platform::execAgain(q, valori))
            throw platform::statementFailure(q.lastError(), q.lastQuery(), true);
    }
    QSqlQuery m_socio;
    QSqlQuery m_riga;
};

// One reader's fetch: "S" until "F". Each row is committed on its own before the next "S": the
// reader may let a passage go once it is asked for the next, so a crash or a failure later loses
// nothing already received. A failed row ends the fetch with its own cause and commits nothing.
void scaricaLettore(const Impianto& impianto, ScritturaTransiti& scrittura, int n) {
    const common::Impostazioni& s = impianto.impostazioni;
    const QSqlDatabase& db = impianto.db;
    const common::Lettore& lettore = s.ElencoLettori[n];
    const QString posizione = lettore.Locazione.trimmed();
    const QByteArray comando = PrefissoLettore(lettore) + kComandoScaricaTransito;
    QString messaggio;
    for (;;) {
        const QByteArray risposta = InviaComandoLettore(comando);
        const char stato = statoRisposta(risposta);
        if (stato == 'F')
            break;
        if (stato != 'Z') {
            messaggio = kErroreComunicazione;
            break;
        }
        const auto record = leggiRecordTransito(risposta, s.BadgeQuattroCifre);
        if (!record) {
            messaggio = platform::failureMessage(
                QStringLiteral("la registrazione di un passaggio"),
                platform::NumberedError(13, QStringLiteral("Passaggio ricevuto non leggibile")));
            break;
        }
        try {
            platform::Transaction t(db);
            scrittura.scrivi(*record, posizione, platform::clock().now());
            t.commit();
        } catch (const std::exception& e) {
            messaggio = platform::failureMessage(
                QStringLiteral("la registrazione del passaggio del badge ") + record->badge, e);
            break;
        }
    }
    if (!messaggio.isEmpty())
        avvisoLettore(impianto, messaggio, n, lettore);
}

} // namespace

std::optional<RecordTransito> leggiRecordTransito(const QByteArray& risposta, bool badgeQuattroCifre) {
    if (statoRisposta(risposta) != 'Z')
        return std::nullopt;
    const int cifre = badgeQuattroCifre ? 4 : 3;
    const int dopo = 5 + cifre; // the hour's position
    const auto ora = dueCifreScarico(risposta, dopo);
    const auto minuto = dueCifreScarico(risposta, dopo + 2);
    const auto giorno = dueCifreScarico(risposta, dopo + 4);
    const auto mese = dueCifreScarico(risposta, dopo + 6);
    if (!ora || !minuto || !giorno || !mese)
        return std::nullopt;
    const QString badge = QString::fromLatin1(risposta.mid(4, cifre));
    return RecordTransito{badgeQuattroCifre ? badge : QStringLiteral("0") + badge, *ora, *minuto, *giorno,
                          *mese};
}

int annoTransito(int mese, int giorno, int ora, int minuto, const QDateTime& adesso) {
    // Two-digit texts compared character by character order as their numbers do.
    const QDate oggi = adesso.date();
    const QTime oraAdesso = adesso.time();
    const auto record = std::tuple(mese, giorno, ora, minuto);
    const auto oraCorrente = std::tuple(oggi.month(), oggi.day(), oraAdesso.hour(), oraAdesso.minute());
    return record <= oraCorrente ? oggi.year() : oggi.year() - 1;
}

QString titoloLettore(int numero, const common::Lettore& lettore) {
    return QStringLiteral("Lettore %1 situato presso %2").arg(numero).arg(lettore.Locazione.trimmed());
}

QString rigaComboLettore(int numero, const common::Lettore& lettore) {
    return QStringLiteral("Lettore %1 - situato presso : %2").arg(numero).arg(lettore.Locazione.trimmed());
}

int lettoreDaRigaCombo(const QString& riga) {
    const double valore = common::settings_text::leadingNumber(riga.mid(8, 2));
    return static_cast<int>(common::settings_text::roundHalfEven(valore));
}

void ScaricaTransiti(const Impianto& impianto, const std::vector<int>& lettori) {
    const SchermoLettori& schermo = impianto.schermo;
    chiama(schermo.mostraAttesa, 0);
    passoSemplice(impianto, kComandoApertura, lettori);
    if (!lettori.empty()) {
        std::optional<ScritturaTransiti> scrittura;
        try {
            scrittura.emplace(impianto.db);
        } catch (const std::exception& e) {
            platform::showFailure(impianto.operatore, QStringLiteral("la registrazione dei passaggi"), e);
        }
        if (scrittura)
            for (int n : lettori)
                scaricaLettore(impianto, *scrittura, n);
    }
    passoSemplice(impianto, kComandoChiusura, lettori);
    chiama(schermo.chiudiAttesa);
    platform::msgBox(impianto.operatore, kOperazioneCompletata, platform::Buttons::Ok,
                     platform::Icon::Information, QStringLiteral("Messaggio"));
}

} // namespace readers
