// The card's rules without the card: a new card's values, the outcomes of a save, a member's load.
#include "members/CardRules.h"
#include "EngineWords.h"
#include "MembersFixture.h"
#include "common/Schema.h"
#include "platform/DataControl.h"
#include "platform/Database.h"

#include <QSqlField>
#include <array>

using namespace members;

namespace {

// Adds helpers over MembersFixture: one builds a new member's field map, and two read the
// register's row count and the last code recorded in numero_codice, so a test can show that a
// refused save wrote nothing.
class CardRulesTest : public MembersFixture {
protected:
    // A new member's fields as the card collects them.
    QVariantMap nuovo(const char* cognome, const char* nascita, const char* badge) const {
        // Every map carries CodiceVisivo 42 and Nome Mario, so two calls with the same three
        // arguments describe the same person. 42 is one past the 41 that numero_codice holds after
        // seed(). The badge goes in as typed and is not padded.
        return {{"CodiceVisivo", 42},
                {"Cognome", QString::fromUtf8(cognome)},
                {"Nome", QStringLiteral("Mario")},
                {"DataNascita", QString::fromUtf8(nascita)},
                {"NumeroBadge", QString::fromUtf8(badge)},
                {"Abilitato", 1}};
    }
    qint64 members() const { return count(QStringLiteral("SELECT COUNT(*) FROM Anagrafica")); }
    // A missing row reads as 0, because an invalid QVariant converts to 0.
    qint32 lastIssued() const { return value(QStringLiteral("SELECT Codice FROM numero_codice")).toInt(); }
};

// What the front desk sees in each mode; the card is checked against the table in CardTest.
TEST(CardModes, EachModeCaptionsAndEnablesWhatTheDeskExpects) {
    // One line of the mode table: the two captions expected on CmdIscrizione and CmdModificaDati,
    // then nine flags in the order the comment lists.
    struct Row {
        ModoScheda modo;
        const char* iscrizione;
        const char* modifica;
        // modifica, salvaNuovo, socio, generali, navigazione, menu, bloccate, quote, selezione
        std::array<bool, 9> stati;
    };
    // Vuota differs from Consultazione only in modifica, socio and navigazione, the three that
    // need a member to act on.
    const Row rows[] = {
        {ModoScheda::Consultazione, "Nuovo Iscritto", "Modifica Dati", {1, 0, 1, 1, 1, 1, 1, 0, 0}},
        {ModoScheda::Vuota, "Nuovo Iscritto", "Modifica Dati", {0, 0, 0, 1, 0, 1, 1, 0, 0}},
        {ModoScheda::NuovoIscritto, "Annulla Iscrizione", "Modifica Dati", {0, 1, 0, 0, 0, 0, 0, 1, 0}},
        {ModoScheda::Modifica, "Annulla Modifica", "Salva Dati", {1, 0, 0, 0, 0, 0, 0, 1, 1}},
    };
    for (const Row& r : rows) {
        const AspettoModo& a = aspettoModo(r.modo);
        SCOPED_TRACE(a.nome);
        EXPECT_EQ(a.didascaliaIscrizione, QString::fromUtf8(r.iscrizione));
        EXPECT_EQ(a.didascaliaModifica, QString::fromUtf8(r.modifica));
        // Packs the mode's flags in the same order as Row::stati, so one comparison checks all
        // nine and a failure prints both arrays.
        const std::array<bool, 9> stati{a.modificaAttivo,        a.salvaNuovoAttivo,  a.comandiSocioAttivi,
                                        a.comandiGeneraliAttivi, a.navigazioneAttiva, a.menuAttivo,
                                        a.caselleBloccate,       a.quoteAttive,       a.selezioneAttiva};
        EXPECT_EQ(stati, r.stati);
    }
    // The browse mode is chosen from a member count: 0 gives Vuota and any of the seeded 3 gives
    // Consultazione.
    EXPECT_EQ(modoConsultazione(0), ModoScheda::Vuota);
    EXPECT_EQ(modoConsultazione(3), ModoScheda::Consultazione);
}

TEST_F(CardRulesTest, NewCardValuesTakeTheDefaultsRow) {
    // A fixed day keeps the three expected dates stable.
    const QDate oggi(2024, 3, 15);
    // The arguments are the code 42, badge number 3, the day, and an empty record, which leaves
    // every default field absent.
    QVariantMap v = valoriNuovaScheda(42, 3, oggi, QSqlRecord());
    EXPECT_EQ(v.value("CodiceVisivo").toInt(), 42);
    // Badge 3 comes back padded to four digits as "0003".
    EXPECT_EQ(v.value("NumeroBadge").toString(), QStringLiteral("0003"));
    for (const char* data : {"DataInizioIscrizione", "DataFineIscrizione", "DataFineCer"})
        EXPECT_EQ(v.value(data).toString(), QStringLiteral("2024-03-15")) << data;
    EXPECT_TRUE(v.value("DataNascita").isNull());
    EXPECT_EQ(v.value("CF").toString(), QString());
    EXPECT_EQ(v.value("Abilitato").toInt(), 1);
    EXPECT_EQ(v.value("OkCertificato").toInt(), 0);
    // With no defaults row, CittaNascita is a single space while Cap is empty; both values are
    // pinned here.
    EXPECT_EQ(v.value("CittaNascita").toString(), QStringLiteral(" "));
    EXPECT_EQ(v.value("Cap").toString(), QString());

    // Builds a defaults record of three string fields by hand, in the shape the AnagDefault row is
    // read in.
    QSqlRecord predefiniti;
    for (const auto& [campo, valore] :
         {std::pair{"CittaNascita", "Roma"}, std::pair{"Cap", "00100"}, std::pair{"Citta", "Roma"}}) {
        QSqlField f(QLatin1String(campo), QMetaType(QMetaType::QString));
        f.setValue(QLatin1String(valore));
        predefiniti.append(f);
    }
    v = valoriNuovaScheda(42, 0, oggi, predefiniti);
    EXPECT_EQ(v.value("NumeroBadge").toString(), QStringLiteral("0000"));
    // A default value comes back with a trailing space added: "Roma" gives "Roma " and "00100"
    // gives "00100 ". CardTest checks that the save trims it.
    EXPECT_EQ(v.value("CittaNascita").toString(), QStringLiteral("Roma "));
    EXPECT_EQ(v.value("Cap").toString(), QStringLiteral("00100 "));

    // The empty defaults of a new database leave the boxes empty.
    for (const char* campo : {"CittaNascita", "Cap", "Citta"})
        predefiniti.setValue(QLatin1String(campo), QString());
    // An empty default gives an empty box, not the single space seen without a record.
    v = valoriNuovaScheda(42, 0, oggi, predefiniti);
    for (const char* campo : {"CittaNascita", "Cap", "Citta"})
        EXPECT_EQ(v.value(campo).toString(), QString()) << campo;
}

TEST_F(CardRulesTest, NewMemberSaveOutcomes) {
    seed();
    // Rossi Mario, born 1980-05-10, is on the register: a duplicate until the operator accepts it.
    const QVariantMap doppio = nuovo("ROSSI", "1980-05-10", "7");
    // With the third argument false, a match on surname, name and birth date is Duplicato and
    // nothing is written. The uppercase "ROSSI" still matches the stored Rossi.
    EXPECT_EQ(salvaSchedaNuova(db(), doppio, false).esito, EsitoSalvataggio::Duplicato);
    EXPECT_EQ(members(), 3);

    // The badge is checked once, inside the save: a taken one writes nothing.
    EXPECT_EQ(salvaSchedaNuova(db(), nuovo("Verdi", "1985-02-01", "12"), false).esito,
              EsitoSalvataggio::BadgeAssegnato);
    EXPECT_EQ(members(), 3);
    EXPECT_EQ(lastIssued(), 41);

    // Passing true accepts the duplicate. Badge "7" is stored as "0007", numero_codice moves from
    // 41 to 42, and the catalogue gains the number.
    const Salvataggio salvato = salvaSchedaNuova(db(), doppio, true);
    ASSERT_EQ(salvato.esito, EsitoSalvataggio::Salvato);
    EXPECT_EQ(value(QStringLiteral("SELECT NumeroBadge FROM Anagrafica WHERE Codice = ?"), {salvato.codice}),
              QStringLiteral("0007"));
    EXPECT_EQ(lastIssued(), 42);
    EXPECT_TRUE(catalogue().contains(QStringLiteral("0007")));

    // A refusal of the database is reported, with nothing written.
    platform::exec(db(), QStringLiteral("CREATE TRIGGER guasto BEFORE INSERT ON Anagrafica "
                                        "BEGIN SELECT RAISE(ABORT, 'guasto'); END"));
    QVariantMap altro = nuovo("Bianchi", "1970-01-01", "8");
    // 42 was issued by the save above, so this member takes the next code.
    altro.insert("CodiceVisivo", 43);
    const Salvataggio fallito = salvaSchedaNuova(db(), altro, false);
    EXPECT_EQ(fallito.esito, EsitoSalvataggio::Fallito);
    // The message joins the engine's error code, dberr::Constraint, with the engine's reason,
    // words::kRefusedData.
    EXPECT_EQ(fallito.errore, QStringLiteral("Errore %1 Il database ha rifiutato i dati: %2")
                                  .arg(platform::dberr::Constraint)
                                  .arg(words::kRefusedData));
    // Four is the three seeded members plus the accepted duplicate. The refused insert adds no
    // row, issues no code and adds no badge.
    EXPECT_EQ(members(), 4);
    EXPECT_EQ(lastIssued(), 42);
    EXPECT_FALSE(catalogue().contains(QStringLiteral("0008")));
}

TEST_F(CardRulesTest, EditSaveOutcomes) {
    seed();
    QVariantMap campi{{"Cognome", QStringLiteral("D'Amico")}, {"NumeroBadge", QStringLiteral("1")}};
    // The last argument is the badge the member holds now. Badge 1 belongs to someone else as
    // 0001, so the save is refused and D'Amico keeps 0012 in the catalogue.
    EXPECT_EQ(salvaSchedaModificata(db(), damico, campi, 12).esito, EsitoSalvataggio::BadgeAssegnato);
    EXPECT_EQ(catalogue(), (QStringList{"0001", "0002", "0012"}));

    campi.insert("NumeroBadge", QStringLiteral("34"));
    // A free number replaces the old one in the catalogue: 0012 leaves and 0034 comes in.
    EXPECT_EQ(salvaSchedaModificata(db(), damico, campi, 12).esito, EsitoSalvataggio::Salvato);
    EXPECT_EQ(catalogue(), (QStringList{"0001", "0002", "0034"}));

    campi.insert("NonEsiste", 1); // a field the table does not have never reaches the statement
    // 34 is now the held badge, because the save above stored it.
    const Salvataggio fallito = salvaSchedaModificata(db(), damico, campi, 34);
    EXPECT_EQ(fallito.esito, EsitoSalvataggio::Fallito);
    // Only the "Errore " prefix is checked here, and the catalogue still holds 0034.
    EXPECT_TRUE(fallito.errore.startsWith(QStringLiteral("Errore "))) << fallito.errore.toStdString();
    EXPECT_EQ(catalogue(), (QStringList{"0001", "0002", "0034"}));
}

TEST_F(CardRulesTest, LoadCountsTheMembersSubscriptions) {
    seed();
    platform::DataControl anagrafica;
    anagrafica.setConnection(QLatin1String(common::kMainConnection));
    anagrafica.setRecordSource(QStringLiteral("Anagrafica"));
    anagrafica.refresh();
    platform::DataControl abbonamenti;
    abbonamenti.setConnection(QLatin1String(common::kMainConnection));

    SocioCaricato c = caricaSocio(anagrafica, abbonamenti);
    EXPECT_EQ(c.socio.Codice, rossi);
    EXPECT_EQ(c.socio.CodiceVisivo, 12);
    EXPECT_EQ(c.socio.NumeroBadge, QStringLiteral("0001"));
    EXPECT_EQ(c.socio.NumeroAbbonamenti, 2);
    // Only a member with exactly one subscription gets it chosen: D'Amico's single one is 7.
    EXPECT_EQ(c.abbonamentoSelezionato, -1); // two: none is chosen for the operator
    EXPECT_EQ(abbonamenti.recordCount(), 2);

    anagrafica.moveNext();
    c = caricaSocio(anagrafica, abbonamenti);
    EXPECT_EQ(c.socio.Codice, damico);
    EXPECT_EQ(c.socio.NumeroAbbonamenti, 1);
    EXPECT_EQ(c.abbonamentoSelezionato, 7);

    // With the subscriptions table gone the count cannot be read. The member still loads, with 0
    // subscriptions and none selected.
    platform::exec(db(), QStringLiteral("DROP TABLE AbbonamentiClienti"));
    c = caricaSocio(anagrafica, abbonamenti);
    EXPECT_EQ(c.socio.Codice, damico); // the member is still shown
    EXPECT_EQ(c.socio.NumeroAbbonamenti, 0);
    EXPECT_EQ(c.abbonamentoSelezionato, -1);
}

} // namespace
