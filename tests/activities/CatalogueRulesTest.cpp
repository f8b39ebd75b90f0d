/*
 * Tests the catalogue rules for resource groups and activities: name keys from chiaveNome,
 * leading-number parsing by valoreIniziale, and the save functions salvaGruppoRisorse and
 * salvaAttività. The fixture tests seed rows with gruppo and attivita, load the names into a
 * Pianificazione, and then check the next free number. They also check the EsitoCatalogo returned
 * by each save and the row written to the database. All cases in a test share one Pianificazione
 * and one database, so a failed save must leave both untouched for the later counts to hold.
 */
#include "ActivitiesFixture.h"
#include "activities/Cataloghi.h"
#include "activities/ModAttivita.h"

using namespace activities;

namespace {

// Each pair is compared through its chiaveNome keys. Outer spaces, letter case and the accent on à
// or è are ignored, but a doubled inner space or an extra " 2" keeps the names apart.
TEST(CatalogueNames, CompareTrimmedInCapitalsWithAccentsFolded) {
    const struct {
        const char* a;
        const char* b;
        bool uguali;
    } casi[] = {
        {"attività", "ATTIVITÀ", true}, {"yoga ", "Yoga", true},   {"  Sala Pesi", "SALA PESI", true},
        {"Caffè", "caffe", true},       {"Yoga", "Yoga 2", false}, {"Sala  Pesi", "Sala Pesi", false},
    };
    for (const auto& c : casi)
        EXPECT_EQ(chiaveNome(QString::fromUtf8(c.a)) == chiaveNome(QString::fromUtf8(c.b)), c.uguali)
            << c.a << " / " << c.b;
}

// Leading spaces are skipped and the leading digits are read. Empty or non-digit text gives 0, and
// "3a" gives 3. The value 32768 comes back unclipped, one past the seats limit.
TEST(CatalogueNames, ABoxNumberIsTheNumberItsTextBeginsWith) {
    const struct {
        const char* testo;
        qint64 valore;
    } casi[] = {{"", 0}, {"0", 0}, {"20", 20}, {"  7", 7}, {"3a", 3}, {"abc", 0}, {"32768", 32768}};
    for (const auto& c : casi)
        EXPECT_EQ(valoreIniziale(QString::fromUtf8(c.testo)), c.valore) << c.testo;
    // A 23-digit number must come back above 32767 instead of wrapping, so an oversized entry
    // still fails the range checks.
    EXPECT_GT(valoreIniziale(QStringLiteral("99999999999999999999999")), 32767) << "large, never wrapped";
}

class CatalogueRules : public ActivitiesFixture {
protected:
    // InizializzaDatiAttività runs after the base SetUp, so p starts from the fixture's prepared
    // state.
    void SetUp() override {
        ActivitiesFixture::SetUp();
        InizializzaDatiAttività(p);
    }
    Pianificazione p;
};

TEST_F(CatalogueRules, GroupChecksRunInOrderAndNumbersAreReusedLowestFirst) {
    gruppo(1, QStringLiteral("Yoga"));
    gruppo(2, QStringLiteral("Sala"));
    gruppo(4, QStringLiteral("Piscina"));
    // An empty result means nothing was reported while loading groups 1, 2 and 4.
    EXPECT_TRUE(caricaNomiGruppi(p, db()).isEmpty());
    // With 1, 2 and 4 taken, the lowest free number is 3.
    EXPECT_EQ(NumeroNuovoGruppo(p), 3);

    const QString nessuno = QStringLiteral(". Nessun nuovo gruppo risorse creato");
    // The cases follow the order in which the checks fire: blank name, duplicate name, missing or
    // zero resources, more than 20 resources, missing or zero seats, more than 32767 seats. Each
    // failure message carries the same suffix. "yoga " clashes with Yoga through the folded key.
    // The limits 20 and 32767 are inclusive, as the last case shows.
    const struct {
        const char* nome;
        const char* risorse;
        const char* posti;
        QString messaggio; // empty: created
    } casi[] = {
        {"   ", "2", "5", QStringLiteral("Nome nuovo gruppo risorse non specificato") + nessuno},
        {"yoga ", "2", "5", QStringLiteral("Gia presente gruppo risorse con lo stesso nome") + nessuno},
        {"Palestra", "", "", QStringLiteral("Specificare numero risorse del gruppo") + nessuno},
        {"Palestra", "0", "5", QStringLiteral("Specificare numero risorse del gruppo") + nessuno},
        {"Palestra", "21", "5",
         QString::fromUtf8("Il numero risorse del gruppo non può essere maggiore di 20") + nessuno},
        {"Palestra", "20", "0",
         QStringLiteral("Specificare numero massimo posti disponibili per il gruppo") + nessuno},
        {"Palestra", "20", "",
         QStringLiteral("Specificare numero massimo posti disponibili per il gruppo") + nessuno},
        {"Palestra", "20", "32768",
         QString::fromUtf8("Il numero posti non può essere maggiore di 32767") + nessuno},
        {" Palestra ", "20", "32767", {}},
    };
    // Each failure must return numero 0, so the one successful case is still given number 3.
    for (const auto& c : casi) {
        const EsitoCatalogo esito = salvaGruppoRisorse(
            p, db(), QString::fromUtf8(c.nome), QString::fromUtf8(c.risorse), QString::fromUtf8(c.posti));
        if (c.messaggio.isEmpty()) {
            EXPECT_EQ(esito.numero, 3);
            EXPECT_EQ(esito.messaggi, QStringList{QStringLiteral("Creata Nuovo Gruppo Risorse Palestra")});
        } else {
            EXPECT_EQ(esito.numero, 0) << c.nome;
            EXPECT_EQ(esito.messaggi, QStringList{c.messaggio}) << c.nome << c.risorse << c.posti;
        }
    }
    // The three seeded rows plus Palestra; no rejected case wrote a row.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM GruppiRisorse")).toInt(), 4);
    EXPECT_EQ(value(QStringLiteral("SELECT NomeGruppo || '/' || NumeroRisorse || '/' || NumeroPosti FROM "
                                   "GruppiRisorse WHERE NumeroGruppo = 3"))
                  .toString(),
              QStringLiteral("Palestra/20/32767"));
    // NumeroPosti is stored as an integer, not as the typed text.
    EXPECT_EQ(value(QStringLiteral("SELECT typeof(NumeroPosti) FROM GruppiRisorse WHERE NumeroGruppo = 3"))
                  .toString(),
              QStringLiteral("integer"));
    EXPECT_EQ(p.NomiGruppiRisorse[3], QStringLiteral("Palestra"));
    // After the save, 3 and 4 are both taken, so the next free number jumps to 5.
    EXPECT_EQ(NumeroNuovoGruppo(p), 5);
}

TEST_F(CatalogueRules, ActivitiesAreNamedOnceAndTakeTheFirstFreeNumber) {
    attivita(1, QString::fromUtf8("Attività motoria"));
    attivita(2, QStringLiteral("Nuoto"));
    attivita(4, QStringLiteral("Yoga"));
    attivita(25, QStringLiteral("Fuori")); // left out, reported
    // Only activity 25, numbered outside the accepted range, is reported.
    EXPECT_EQ(caricaNomiAttività(p, db()).size(), 1);
    EXPECT_EQ(NumeroNuovaAttività(p), 3);

    // The duplicate check folds case, accent and outer spaces, so "ATTIVITÀ MOTORIA " matches
    // "Attività motoria".
    EXPECT_EQ(
        salvaAttività(p, db(), {QString::fromUtf8("ATTIVITÀ MOTORIA "), {}, 1, 1, QStringLiteral("Sala")})
            .messaggi,
        QStringList{
            QString::fromUtf8("Gia presente attività con lo stesso nome. Nessuna nuova attività creata")});
    EXPECT_EQ(
        salvaAttività(p, db(), {QStringLiteral(" "), {}, 1, 1, QStringLiteral("Sala")}).messaggi,
        QStringList{QString::fromUtf8("Nome nuova attività non specificato. Nessuna nuova attività creata")});

    // Name and code are both trimmed before storing. Colour 7, group 2 and its name are written as
    // given.
    const EsitoCatalogo esito = salvaAttività(
        p, db(), {QStringLiteral(" Pilates "), QStringLiteral(" CYo "), 7, 2, QStringLiteral("Sala")});
    EXPECT_EQ(esito.numero, 3);
    EXPECT_EQ(esito.messaggi, QStringList{QString::fromUtf8("Creata Nuova Attività Pilates")});
    EXPECT_EQ(value(QString::fromUtf8(
                        "SELECT \"NomeAttività\" || '|' || \"CodiceAttività\" || '|' || Colore || '|' "
                        "|| GruppoRisorse || '|' || NomeGruppoRisorse FROM \"Attività\" WHERE "
                        "\"NumeroAttività\" = 3"))
                  .toString(),
              QStringLiteral("Pilates|CYo|7|2|Sala"));
    // An empty code, or one already used, is accepted.
    EXPECT_EQ(salvaAttività(p, db(), {QStringLiteral("Danza"), {}, 1, 1, QStringLiteral("Sala")}).numero, 5);
    // Danza took 5 because 3 and 4 are now taken. Boxe then gets 6 even though it reuses the code
    // CYo and has an empty group name.
    EXPECT_EQ(salvaAttività(p, db(), {QStringLiteral("Boxe"), QStringLiteral("CYo"), 1, 1, {}}).numero, 6);
}

} // namespace
