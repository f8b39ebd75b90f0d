/*
 * Holds the card's rules without a window: a fixed table of what each screen mode enables, the
 * field values of a new card, the two saves and a member's load. Saves take the card's fields as a
 * map, pad the badge to four digits and call the record layer. They turn its outcome or any
 * std::exception into a Salvataggio, so no throw reaches the card from a save. caricaSocio points
 * the subscriptions control at the member and reduces read failures to a count and a message.
 */
#include "CardRules.h"

#include "BadgeCatalogue.h"
#include "MemberRecord.h"
#include "platform/DataControl.h"
#include "platform/Database.h"

namespace members {

namespace {

const QString kNuovoIscritto = QStringLiteral("Nuovo Iscritto");
const QString kAnnullaIscrizione = QStringLiteral("Annulla Iscrizione");
const QString kAnnullaModifica = QStringLiteral("Annulla Modifica");
const QString kModificaDati = QStringLiteral("Modifica Dati");
const QString kSalvaDati = QStringLiteral("Salva Dati");

// Keys are matched ignoring case, so "cognome" finds "Cognome"; an absent field gives an invalid
// QVariant, which reads as empty text.
QVariant campo(const QVariantMap& campi, const QString& nome) {
    for (auto it = campi.cbegin(); it != campi.cend(); ++it)
        if (it.key().compare(nome, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

// The badge is written as four digits, however it was typed.
void formattaNumeroBadge(QVariantMap& campi) {
    const QString numero = QStringLiteral("NumeroBadge");
    // A missing or blank badge becomes "0000"; a typed " 7 " becomes "0007".
    campi.insert(numero, formattaBadge(campo(campi, numero).toString().trimmed()));
}

Salvataggio fallito(const std::exception& e) {
    // The key is 0, and the text is whatever errorText draws from the exception.
    return {EsitoSalvataggio::Fallito, 0, platform::errorText(e)};
}

} // namespace

// ---- Screen modes -------------------------------------------------------------------------------

const AspettoModo& aspettoModo(ModoScheda modo) {
    // clang-format off
    static const AspettoModo tabella[] = {
        //                                                       modifica salvaNuovo socio  generali navig. menu   bloccate quote  selezione
        {"Consultazione", kNuovoIscritto,     kModificaDati, true,    false,     true,  true,    true,  true,  true,    false, false},
        {"Vuota",         kNuovoIscritto,     kModificaDati, false,   false,     false, true,    false, true,  true,    false, false},
        {"NuovoIscritto", kAnnullaIscrizione, kModificaDati, false,   true,      false, false,   false, false, false,   true,  false},
        {"Modifica",      kAnnullaModifica,   kSalvaDati,    true,    false,     false, false,   false, false, false,   true,  true},
    };
    // clang-format on
    return tabella[static_cast<int>(modo)];
}

// A count of zero or less gives Vuota.
ModoScheda modoConsultazione(int soci) {
    return soci > 0 ? ModoScheda::Consultazione : ModoScheda::Vuota;
}

// ---- A new card ---------------------------------------------------------------------------------

QVariantMap valoriNuovaScheda(qint32 codiceVisivo, int numeroBadge, const QDate& oggi,
                              const QSqlRecord& predefiniti) {
    const QString data = oggi.toString(QStringLiteral("yyyy-MM-dd"));
    QVariantMap v;
    v.insert(QStringLiteral("CodiceVisivo"), codiceVisivo);
    // Badge 7 is stored as "0007", badge 0 as "0000".
    v.insert(QStringLiteral("NumeroBadge"), formattaBadge(QString::number(numeroBadge)));
    for (const char* vuoto : {"Cognome", "Nome", "Indirizzo", "Telefono", "CF", "NoteParticolari",
                              "Tesseramento", "Professione", "Sesso", "DesCertificato"})
        v.insert(QLatin1String(vuoto), QString());
    // An invalid QVariant rather than an empty string, so the birth date stays unset instead of
    // becoming blank text.
    v.insert(QStringLiteral("DataNascita"), QVariant());
    for (const char* oggiCampo : {"DataInizioIscrizione", "DataFineIscrizione", "DataFineCer"})
        v.insert(QLatin1String(oggiCampo), data);
    for (const char* zero : {"IngressiConsentitiPeriodo", "IngressiEffettuatiPeriodo", "giornitolleranza"})
        v.insert(QLatin1String(zero), QStringLiteral("0"));
    for (const char* spento : {"OkCertificato", "Is_personale", "Flag_tesseramento"})
        v.insert(QLatin1String(spento), 0);
    v.insert(QStringLiteral("Abilitato"), 1);

    // A default is shown followed by one blank. An empty one (as a new database holds) leaves the
    // box empty: a lone blank would take a place of the five the postcode box holds, so a postcode
    // typed after it would lose its last digit.
    const auto predefinito = [&predefiniti](const char* nome) {
        const QString valore = predefiniti.value(QLatin1String(nome)).toString();
        // A default "X" is shown as "X "; a default of only blanks gives an empty box.
        return valore.trimmed().isEmpty() ? QString() : valore + u' ';
    };
    // predefiniti.isEmpty() is true for a record with no fields, the case of no defaults row. Only
    // then does the birthplace get a single blank; the postcode and town read the absent field as
    // empty.
    v.insert(QStringLiteral("CittaNascita"),
             predefiniti.isEmpty() ? QStringLiteral(" ") : predefinito("CittaNascita"));
    v.insert(QStringLiteral("Cap"), predefinito("Cap"));
    v.insert(QStringLiteral("Citta"), predefinito("Citta"));
    return v;
}

// ---- Saves --------------------------------------------------------------------------------------

Salvataggio salvaSchedaNuova(const QSqlDatabase& db, QVariantMap campi, bool duplicatoAccettato) {
    try {
        // Runs before anything is written, and compares the trimmed surname and name with the
        // birth date as given. It is skipped once the operator has accepted a duplicate.
        if (!duplicatoAccettato &&
            cercaSocio(db, campo(campi, QStringLiteral("Cognome")).toString().trimmed(),
                       campo(campi, QStringLiteral("Nome")).toString().trimmed(),
                       campo(campi, QStringLiteral("DataNascita"))))
            return {EsitoSalvataggio::Duplicato, 0, {}};
        formattaNumeroBadge(campi);
        const NuovoSocio salvato = salvaNuovoSocio(db, campi);
        // A badge already held returns code 0, as no row was added.
        if (salvato.esito == Esito::BadgeAssegnato)
            return {EsitoSalvataggio::BadgeAssegnato, 0, {}};
        return {EsitoSalvataggio::Salvato, salvato.codice, {}};
    } catch (const std::exception& e) {
        return fallito(e);
    }
}

Salvataggio salvaSchedaModificata(const QSqlDatabase& db, qint64 codice, QVariantMap campi,
                                  int badgePrecedente) {
    try {
        formattaNumeroBadge(campi);
        // The member's key comes back with BadgeAssegnato as well as with Salvato.
        if (salvaModificheSocio(db, codice, campi, badgePrecedente) == Esito::BadgeAssegnato)
            return {EsitoSalvataggio::BadgeAssegnato, codice, {}};
        return {EsitoSalvataggio::Salvato, codice, {}};
    } catch (const std::exception& e) {
        return fallito(e);
    }
}

// ---- A member's load ----------------------------------------------------------------------------

SocioCaricato caricaSocio(const platform::DataControl& anagrafica, platform::DataControl& abbonamenti) {
    SocioCaricato caricato;
    // These reads stand outside the try, so a failure reading the member's own row goes to the
    // caller.
    caricato.socio.Codice = anagrafica.value(QStringLiteral("Codice")).toInt();
    caricato.socio.CodiceVisivo = anagrafica.value(QStringLiteral("CodiceVisivo")).toInt();
    caricato.socio.NumeroBadge = anagrafica.value(QStringLiteral("NumeroBadge")).toString();
    try {
        abbonamenti.setRecordSource(
            QStringLiteral(
                "select * from AbbonamentiClienti where CodiceCliente = ? order by upper(NomeAbbonamento)"),
            {caricato.socio.Codice});
        abbonamenti.refresh();
        // With three subscriptions, NumeroAbbonamenti is 3 and nothing is preselected; with
        // exactly one, its CodiceAbbonamento is taken from the current row.
        caricato.socio.NumeroAbbonamenti = static_cast<qint16>(abbonamenti.recordCount());
        if (abbonamenti.recordCount() == 1)
            caricato.abbonamentoSelezionato = abbonamenti.value(QStringLiteral("CodiceAbbonamento")).toInt();
    } catch (const platform::DatabaseError& e) {
        // A card without its subscriptions still shows the member.
        caricato.socio.NumeroAbbonamenti = 0;
        caricato.abbonamentoSelezionato = -1;
        // A table that is not there is no error: the member counts no subscriptions,
        // abbonamentiLetti stays true and errore stays empty. Any other failure clears
        // abbonamentiLetti and keeps the reason.
        if (!e.notThere()) {
            caricato.abbonamentiLetti = false;
            caricato.errore = platform::errorText(e);
        }
    }
    return caricato;
}

} // namespace members
