/*
 * Checks the programming of readers against the simulated ones, by the exact payloads they receive
 * and by the recorded banners, waits and boxes. ReaderPayloads pins down the command builders.
 * ProgrammingTest drives Form8 on one reader through reset, code, options and the P and M
 * parameters, including the repeats after silence and the second forms after D.
 * DatabaseProgrammingTest runs ProgrammaLettori over the registered readers, sending options, then
 * clocks, then the badges of the admitted members. Each SetUp opens the main database at the path
 * put in the settings, and the bus on kPort, before any window loads.
 */
#include "HeldLock.h"
#include "ReadersFixture.h"
#include "Rows.h"
#include "common/Schema.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "readers/Form8.h"
#include "readers/ProgrammazioneLettori.h"
#include "readers/ProtocolloLettori.h"

#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace readers;
using Payloads = std::vector<QByteArray>;
using R = LettoriSimulati;

namespace {

class ProgrammingTest : public ReadersFixture {
protected:
    void SetUp() override {
        ReadersFixture::SetUp();
        // Set before opening, so the settings name the same file the fixture writes its rows into.
        common::ImpostazioniProgramma.PercorsoDBPrincipale =
            path(QString::fromLatin1(common::kMainDatabaseFileName));
        db = platform::openDatabase(QString::fromLatin1(common::kMainConnection),
                                    common::ImpostazioniProgramma.PercorsoDBPrincipale,
                                    common::mainMigrations());
        // apriBus gives a value only on failure, so an empty optional means the bus is open.
        ASSERT_FALSE(apriBus(kPort).has_value());
        registraSchermo();
    }
    void TearDown() override {
        ReadersFixture::TearDown();
        // This copy of the handle is dropped before the connection is closed, so none held here is
        // still in use at that point.
        db = QSqlDatabase();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
    }
    void riga(int codice, int indirizzo, int applicazione, int apertura,
              const QString& tipo = QStringLiteral("Orion")) {
        testsupport::insertRow(db, QStringLiteral("Lettori"),
                               {{"Codice", codice},
                                {"Indirizzo", indirizzo},
                                {"Applicazione", applicazione},
                                {"Tempo_apertura", apertura},
                                {"Tipo", tipo},
                                {"Locazione", QStringLiteral("ingresso")}});
        // The simulated reader gets the same address and code as the row, padded the way the
        // frames carry them: 3 and 123 become 03 and 000123.
        peer->aggiungiLettore(QByteArray::number(indirizzo).rightJustified(2, '0'),
                              QByteArray::number(applicazione).rightJustified(6, '0'));
    }
    void socio(int visivo, const QString& badge, bool abilitato, const QString& fine,
               std::initializer_list<int> tornelli) {
        QVariantMap colonne{{"CodiceVisivo", visivo},
                            {"NumeroBadge", badge},
                            {"Abilitato", abilitato ? 1 : 0},
                            {"DataFine", fine}};
        // Each listed turnstile sets its own column: {1, 2} sets Tornello_1 and Tornello_2.
        for (int t : tornelli)
            colonne.insert(QStringLiteral("Tornello_%1").arg(t), 1);
        testsupport::insertRow(db, QStringLiteral("Anagrafica"), colonne);
    }
    Form8* form8() {
        auto* f = platform::Forms::load<Form8>(QLatin1String(Form8::kName));
        f->activate();
        return f;
    }
    // Builds the prefix, then P, then the bytes from da up to 0x89: 0x80 gives the ten-byte first
    // form and 0x81 the nine-byte second form.
    static QByteArray parametriP(const QByteArray& prefisso, int da) {
        QByteArray p = prefisso + "P";
        for (int c = da; c <= 0x89; ++c)
            p += static_cast<char>(c);
        return p;
    }
    QSqlDatabase db;
};

TEST(ReaderPayloads, Builders) {
    const RigaLettore riga{QStringLiteral("3"), QStringLiteral("123"), QStringLiteral("5"),
                           QStringLiteral("Orion")};
    EXPECT_EQ(ComandoReset(riga), QByteArray("W0300"));
    // The code command carries the address 03, the current code 000000, A and the new code 000123,
    // followed by more digits; the true form adds 01 at the end.
    EXPECT_EQ(ComandoImpostaCodice(riga, QStringLiteral("000000"), false),
              QByteArray("03000000A00012300105"));
    EXPECT_EQ(ComandoImpostaCodice(riga, QStringLiteral("000000"), true),
              QByteArray("03000000A0001230010501"));
    // Here only the byte after the option letters tells the type apart: Small gives 1 and Orion
    // gives 0.
    EXPECT_EQ(ComandoOpzioniLettore("03000123", "N10", QStringLiteral("Small")),
              QByteArray("03000123N101000"));
    EXPECT_EQ(ComandoOpzioniLettore("03000123", "N01", QStringLiteral("Orion")),
              QByteArray("03000123N010000"));
    EXPECT_EQ(ComandoParametriM("03000123", true), QByteArray("03000123M999999999"));
    EXPECT_EQ(ComandoParametriP("03000123", true).size(), 18);
    // The clock command packs minute, hour, day, month and two-digit year: QTime(9, 5) with
    // QDate(2024, 3, 7) gives 05 09 07 03 24.
    EXPECT_EQ(ComandoOrologio("03000003", QDateTime(QDate(2024, 3, 7), QTime(9, 5))),
              QByteArray("03000003T0509070324"));
    // Without the flag the badge goes as its last three digits, so 1234 gives 234; with the flag
    // it goes as four digits, so 45 gives 0045.
    EXPECT_EQ(ComandoCaricaBadge("03000003", QStringLiteral("1234"), false),
              QByteArray("03000003B2340000010"));
    EXPECT_EQ(ComandoCaricaBadge("03000003", QStringLiteral("45"), true), QByteArray("03000003B00450000010"));
}

TEST_F(ProgrammingTest, ResetRepeatsTheCodeCommandUntilAnAnswer) {
    riga(3, 3, 123, 5);
    // The first code form gets silence twice, then D. Because the scripted answers leave the
    // reader's code at 000000, the second form, ending in 01, is the one that sets it to 000123.
    peer->copione("03000000A00012300105", {R::silenzio(), R::silenzio(), R::stato('D')});
    Form8* f = form8();
    dialogs.expectMessage(QStringLiteral("Vuoi resettare il lettore ?"), platform::Answer::Yes);
    QTest::mouseClick(f->control(QStringLiteral("Command2")), Qt::LeftButton);
    const QByteArray p = "03000123";
    // After the second form the reader's code is 000123, so options, P and M all carry the prefix
    // 03000123. P and M are sent only in their first forms because they get S.
    EXPECT_EQ(peer->payloads(),
              (Payloads{"W0300", "03000000A00012300105", "03000000A00012300105", "03000000A00012300105",
                        "03000000A0001230010501", p + "N100000", parametriP(p, 0x80), p + "M9999999999"}));
    EXPECT_EQ(log(), (QStringList{"box:Vuoi resettare il lettore ?", "banner:Reset del lettore in  corso",
                                  "banner:Trasferimento dati in  corso", "close banner"}));
    EXPECT_FALSE(f->inCorso());
    EXPECT_NE(f->cursor().shape(), Qt::WaitCursor);
}

TEST_F(ProgrammingTest, NoResetAndCancel) {
    riga(3, 3, 123, 5, QStringLiteral("Small"));
    Form8* f = form8();
    dialogs.expectMessage(QStringLiteral("Vuoi resettare il lettore ?"), platform::Answer::Cancel);
    f->programma();
    EXPECT_TRUE(peer->payloads().empty());
    EXPECT_NE(f->cursor().shape(), Qt::WaitCursor);

    dialogs.expectMessage(QStringLiteral("Vuoi resettare il lettore ?"), platform::Answer::No);
    // The navigator is frozen while the run goes on: every command goes to the reader taken.
    riga(4, 4, 124, 5);
    f->dataLettori()->refresh();
    // The timer fires only when events are processed, which happens inside programma's run, so the
    // navigator moves to reader 4 mid-run.
    QTimer::singleShot(0, f, [f] { f->dataLettori()->moveNext(); });
    f->programma();
    const QByteArray p = "03000123";
    // Without a reset the code command goes out at once with the reader's own code 000123, and the
    // Small row gives N101000.
    EXPECT_EQ(peer->payloads(),
              (Payloads{"03000123A00012300105", p + "N101000", parametriP(p, 0x80), p + "M9999999999"}));
}

TEST_F(ProgrammingTest, SecondFormsAfterD) {
    riga(3, 3, 123, 5);
    const QByteArray p = "03000123";
    // A D to the first forms of P and M brings out their second forms: 0x81 for P, and nine 9s
    // instead of ten for M.
    peer->copione(parametriP(p, 0x80), {R::stato('D')});
    peer->copione(p + "M9999999999", {R::stato('D')});
    Form8* f = form8();
    dialogs.expectMessage(QStringLiteral("Vuoi resettare il lettore ?"), platform::Answer::No);
    f->programma();
    EXPECT_EQ(peer->payloads(), (Payloads{"03000123A00012300105", p + "N100000", parametriP(p, 0x80),
                                          parametriP(p, 0x81), p + "M9999999999", p + "M999999999"}));

    // "D" to a second form ends the run.
    peer->clearTranscript();
    // D is scripted for both code forms, so the second refusal ends the run with the error box and
    // nothing more is sent.
    peer->copione("03000123A00012300105", {R::stato('D')});
    peer->copione("03000123A0001230010501", {R::stato('D')});
    dialogs.expectMessage(QStringLiteral("Vuoi resettare il lettore ?"), platform::Answer::No);
    dialogs.expectMessage(QStringLiteral("Si è verificato un errore nella trasmissione"));
    f->programma();
    EXPECT_EQ(peer->payloads(), (Payloads{"03000123A00012300105", "03000123A0001230010501"}));
}

TEST_F(ProgrammingTest, RefusedWithThePortNotWorking) {
    riga(3, 3, 123, 5);
    common::ImpostazioniProgramma.PortaLettoriFunzionante = false;
    Form8* f = form8();
    dialogs.expectMessage(
        QStringLiteral("Impossibile programmare il lettore. Porta seriale non funzionante."));
    f->programma();
    EXPECT_TRUE(peer->payloads().empty());
}

class DatabaseProgrammingTest : public ProgrammingTest {
protected:
    void SetUp() override {
        ProgrammingTest::SetUp();
        fixedClock->set(QDateTime(QDate(2024, 3, 7), QTime(9, 5)));
    }
};

TEST_F(DatabaseProgrammingTest, BadgesOfTheAdmittedMembers) {
    lettore(1, "03", "000003", "  piscina ");
    // The reader's number becomes 3, which is the Tornello column the members are chosen by.
    common::ImpostazioniProgramma.ElencoLettori[1].Codice = 3;
    // Only members 1 and 6 get through. Member 1 ends on the clock's day, 2 ended the day before,
    // 3 is disabled, 4 has only turnstile 2 and 5 has no end date.
    socio(1, "0045", true, "2024-03-07", {3});
    socio(2, "0046", true, "2024-03-06", {3});
    socio(3, "0047", false, "2024-03-20", {3});
    socio(4, "0048", true, "2024-03-20", {2});
    socio(5, "0049", true, "", {3});
    socio(6, "1234", true, "2024-12-31", {3});
    dialogs.expectMessage(QStringLiteral("Programmazione effettuata."));
    ProgrammaLettori(impianto());
    // The reader gets options, then clock, then one B per admitted member, and badge 0045 goes as
    // 045.
    EXPECT_EQ(peer->payloads(), (Payloads{"03000003N010000", "03000003T0509070324", "03000003B0450000010",
                                          "03000003B2340000010"}));
    EXPECT_TRUE(log().contains(QStringLiteral("wait: Tornello 3     BADGE 045")));
    EXPECT_EQ(log().mid(log().size() - 4), (QStringList{"close wait", "enable console", "show console",
                                                        "box:Programmazione effettuata."}));
}

TEST_F(DatabaseProgrammingTest, TwoReadersInOrderAndAFailedClock) {
    lettore(1, "01", "000001", "ingresso");
    lettore(2, "02", "000002", " palestra ");
    for (int v = 1; v <= 3; ++v)
        socio(v, QStringLiteral("000%1").arg(v), true, "2024-04-01", {1, 2});
    dialogs.expectMessage(QStringLiteral("Programmazione effettuata."));
    ProgrammaLettori(impianto());
    const Payloads tutti = peer->payloads();
    // The first four payloads are both readers' options and clocks, so the badges start at index 4
    // and follow reader by reader.
    const Payloads badge(tutti.begin() + 4, tutti.end());
    EXPECT_EQ(badge, (Payloads{"01000001B0010000010", "01000001B0020000010", "01000001B0030000010",
                               "02000002B0010000010", "02000002B0020000010", "02000002B0030000010"}));

    peer->clearTranscript();
    // Reader 2 refuses its clock with C. The boxes then name its location trimmed, and no badge is
    // sent to either reader.
    peer->copione("02000002T0509070324", {R::stato('C')});
    dialogs.expectMessage(QStringLiteral("Codice impianto errato"));
    dialogs.expectMessage(QStringLiteral("Problemi di programmazione con il lettore situato presso palestra. "
                                         "La procedura è stata interrotta."));
    ProgrammaLettori(impianto());
    EXPECT_EQ(peer->payloads(),
              (Payloads{"01000001N010000", "02000002N010000", "01000001T0509070324", "02000002T0509070324"}));
}

// A reader that refuses a badge stops the programming with the operator's boxes: while they wait,
// another desk writes the register at once.
TEST_F(DatabaseProgrammingTest, AFailureBoxHoldsNoLockOnTheRegister) {
    lettore(1, "01", "000001", "ingresso");
    for (int v = 1; v <= 3; ++v)
        socio(v, QStringLiteral("000%1").arg(v), true, "2024-04-01", {1});
    // The second member's badge is refused, so the third is never sent and the last payload is the
    // refused one.
    peer->copione("01000001B0020000010", {R::stato('C')});
    // Runs from each box's whileOpen, so the register is tried while the box is still up.
    const auto writable = [&] { EXPECT_TRUE(writableAtOnce(db)) << "while the box waits"; };
    dialogs.expectMessage(QStringLiteral("Codice impianto errato")).whileOpen(writable);
    dialogs
        .expectMessage(QStringLiteral("Problemi di programmazione con il lettore situato presso ingresso. "
                                      "La procedura è stata interrotta."))
        .whileOpen(writable);
    ProgrammaLettori(impianto());
    EXPECT_EQ(peer->payloads().back(), QByteArray("01000001B0020000010"));
}

} // namespace
