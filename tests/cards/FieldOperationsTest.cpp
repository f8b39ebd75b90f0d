// The chip card's field operations against a simulated reader and card: the bytes each sends, in
// order, what a refusal stops, the password and check-value codes, and the reading view's values.
#include "CardsFixture.h"
#include "SimulatedDevices.h"
#include "cards/CodiciCarta.h"
#include "cards/GateChip.h"
#include "cards/OperazioniChip.h"
#include "common/Settings.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>
#include <functional>

using namespace cards;

namespace {

// Tests the chip card's field operations by running them against a simulated reader whose
// transcript records each payload sent, then checking those payloads, the bytes left on the card,
// the messages shown and the session state. Each fixture test calls ready() first, so the reader's
// transcript holds only what the operation under test sends. Card codes come from the settings
// file, and CardCodesTest checks that leggiCodiciCarta either reads a whole section or refuses it
// with a reason naming the file and the faulty line. A separate check confirms that the generic
// profile reader still reads other sections leniently.
const QString kScritturaFallita = QStringLiteral("Scrittura fallita");

// Holds one simulated ChipReader per test; every helper reads that reader's transcript or memory,
// so tests assert on the card's state rather than on return values alone.
class FieldOperationsTest : public CardsFixture {
protected:
    // The card in the reader, the line open and the card queried; the transcript starts after.
    void ready(const ChipCard& card) {
        reader.insert(card);
        // ASSERT_TRUE inside a void helper returns only from ready() itself, so a failed open or
        // presence check is still reported but the calling test continues.
        ASSERT_TRUE(ApriGate(banco()));
        ASSERT_TRUE(VerificaPresenzaCarta(banco()));
        // Clearing here keeps the opening and presence-check payloads out of every later sent()
        // comparison.
        reader.clearTranscript();
    }
    // Builds a card whose password is already presented. Type 1 gets "FFFF" and any other type
    // "5A9C47", the same passwords the factory codes use for the blank check.
    static ChipCard unlocked(int type = 1) {
        ChipCard c;
        c.type = type;
        c.password = type == 1 ? QStringLiteral("FFFF") : QStringLiteral("5A9C47");
        c.unlocked = true;
        return c;
    }
    // Each call returns the payloads recorded since the last clearTranscript(), one string per
    // command.
    QStringList sent() const { return reader.payloads(); }
    // Both bounds are inclusive, so bytes(0x061, 0x066) yields six values.
    std::vector<int> bytes(int from, int to) const {
        std::vector<int> r;
        for (int a = from; a <= to; ++a)
            r.push_back(reader.byte(a));
        return r;
    }

    ChipReader reader{kPort, 0};
};

} // namespace

// Runs a full initialisation in the order the production flow would, then checks the card can be
// presented, verified and displayed with the values it was given.
TEST_F(FieldOperationsTest, BlankCardWrittenThenPresentedCheckedAndShown) {
    // The fixed clock supplies the subscription date, so 064-066 end up as 05 03 24 and the view
    // shows 05/03/2024.
    fixedClock->set(QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    ChipCard card;
    card.type = 2;
    card.password = QStringLiteral("5A9C47");
    // These four bytes are inputs to derivaPasswordCarta below; without them the expected password
    // would not match the one the card ends up with.
    card.memory[0x03A] = 0x11;
    card.memory[0x03B] = 0x22;
    card.memory[0x0AD] = 0x33;
    card.memory[0x0AE] = 0x44;
    ready(card);
    // Number "0042" becomes the six BCD digits 00 00 42 in 061-063, shown back as "000042". The
    // true flag makes the certificate date get written.
    const SocioCarta socio{QStringLiteral("0042"), true, QDate(2025, 1, 31)};

    // The card is still blank, so the type-2 factory password is accepted and the call succeeds.
    ASSERT_TRUE(VerificaCartaVergine(banco()));
    EXPECT_EQ(sent(), (QStringList{"060E", "H5A9C47"}));
    // The order matters. AzzeraPrepagatoChip writes 00 to 0B0 and ScriviIdentificatoreChip later
    // writes FF there, which is why 0B0 ends as FF. ImpostaPasswordCarta runs last because it
    // derives from 062-064.
    for (const auto& passo : std::vector<std::function<bool(const Banco&)>>{
             CancellaCifreBadgeChip, [&](const Banco& b) { return ScriviNumeroCartaChip(b, socio); },
             ScriviDataAbbonamentoChip, [&](const Banco& b) { return ScriviDataCertificatoChip(b, socio); },
             CancellaBloccoRiservatoChip, ScriviPassaggiChip, ScriviGiorniFasceChip, PreparaBloccoPrepagato,
             AzzeraPrepagatoChip, ScriviIdentificatoreChip,
             [&](const Banco& b) { return ScriviCifreBadgeChip(b, socio); }, SegnaCartaInizializzata,
             ScriviCodiceControlloCarta, ImpostaPasswordCarta})
        ASSERT_TRUE(passo(banco()));
    // No step showed a message, so none of the writes was refused.
    EXPECT_TRUE(dialogs.messages().empty());

    EXPECT_EQ(bytes(0x061, 0x066), (std::vector<int>{0x00, 0x00, 0x42, 0x05, 0x03, 0x24}));
    EXPECT_EQ(reader.byte(0x0A9), 0x20);
    // The certificate date 31/01/2025 is stored as day 31, month 01, then 25 and 20 for the year.
    EXPECT_EQ(bytes(0x030, 0x033), (std::vector<int>{0x31, 0x01, 0x25, 0x20}));
    // 040-041 hold the passage count shown as "0001". 042 = 7F sets the seven low bits, so all
    // seven days read as enabled.
    EXPECT_EQ(bytes(0x040, 0x042), (std::vector<int>{0x00, 0x01, 0x7F}));
    // 05F is left FF by CancellaCifreBadgeChip. 060 = 00 is the initialised mark, the opposite of
    // the FF that RipristinaPasswordCarta writes.
    EXPECT_EQ(bytes(0x05D, 0x060), (std::vector<int>{0x21, 0x43, 0xFF, 0x00}));
    // The badge digits hold one decimal digit per byte. CancellaCifreBadgeChip had set all ten to
    // FF before ScriviCifreBadgeChip wrote them.
    EXPECT_EQ(bytes(0x0B4, 0x0BD), (std::vector<int>{0, 0, 4, 2, 0, 0, 4, 6, 6, 0}));
    // 0C3-0C5 come from PreparaBloccoPrepagato, and 0C6-0C9 are zeroed by AzzeraPrepagatoChip, so
    // the credit reads "0,00".
    EXPECT_EQ(bytes(0x0C3, 0x0C9), (std::vector<int>{0x00, 0x12, 0x34, 0, 0, 0, 0}));
    EXPECT_EQ(reader.byte(0x0B0), 0xFF);
    // The new password: two derived bytes and the fixed byte, set after 062-064 hold their values.
    const CodiciCarta codici;
    // The inputs are 062-064 (00 42 05) followed by the four bytes seeded at 03A, 03B, 0AD and
    // 0AE. The expected password is the two derived bytes plus byteFissoTipo2, as upper-case hex.
    const auto pw = derivaPasswordCarta({0x00, 0x42, 0x05, 0x11, 0x22, 0x33, 0x44}, codici.chiave);
    EXPECT_EQ(reader.card().password, QStringLiteral("%1%2%3")
                                          .arg(pw[0], 2, 16, QLatin1Char('0'))
                                          .arg(pw[1], 2, 16, QLatin1Char('0'))
                                          .arg(codici.byteFissoTipo2, 2, 16, QLatin1Char('0'))
                                          .toUpper());

    // From here the card is used as a written card, with the password the initialisation set.
    reader.clearTranscript();
    EXPECT_TRUE(PresentaPasswordCarta(banco()));
    EXPECT_TRUE(VerificaCodiceControlloCarta(banco()));
    EXPECT_TRUE(VerificaIdentificatoreChip(banco()));
    EXPECT_TRUE(VerificaProprietarioCarta(banco(), QStringLiteral("42")));
    // The 060 mark is no longer FF, so the blank check fails without presenting a password.
    EXPECT_FALSE(VerificaCartaVergine(banco()));
    EXPECT_EQ(sent().last(), QStringLiteral("060E")); // a written card is not presented the blank password
    EXPECT_EQ(MostraNumeroCartaChip(banco()).testo, QStringLiteral("000042"));
    // The subscription date comes from the clock, not from the member's record.
    EXPECT_EQ(MostraDataAbbonamentoChip(banco()).testo, QStringLiteral("05/03/2024"));
    EXPECT_EQ(MostraDataCertificatoChip(banco()).testo, QStringLiteral("31/01/2025"));
    EXPECT_EQ(MostraPassaggiChip(banco()).testo, QStringLiteral("0001"));
    EXPECT_EQ(MostraGiorniAbilitatiChip(banco()),
              (std::array<bool, 7>{true, true, true, true, true, true, true}));
    EXPECT_EQ(MostraCreditoPrepagato(banco()).testo, QStringLiteral("0,00"));
}

TEST_F(FieldOperationsTest, WritersSendTheirBytesInOrder) {
    const SocioCarta senzaCertificato{QStringLiteral("7"), false, QDate(2025, 1, 31)};
    // Each entry runs one writer on the same unlocked card and lists every payload it must send,
    // in order. A payload reads as three hex address digits, two data digits and a trailing F.
    const struct {
        const char* name;
        std::function<bool(const Banco&)> run;
        QStringList payloads;
    } cases[] = {
        {"passages", ScriviPassaggiChip, {"04000F", "04101F"}},
        {"no certificate",
         [&](const Banco& b) { return ScriviDataCertificatoChip(b, senzaCertificato); },
         {"033FFF", "032FFF", "031FFF", "030FFF"}},
        {"card number",
         [&](const Banco& b) { return ScriviNumeroCartaChip(b, senzaCertificato); },
         {"06100F", "06200F", "06307F"}},
        {"credit 12,34",
         [](const Banco& b) { return ScriviCreditoPrepagato(b, platform::Money::fromCents(1234)); },
         {"0C600F", "0C704F", "0C8D2F"}},
        {"tries", [](const Banco& b) { return ScriviTentativiPrepagato(b, 0x13F); }, {"0AB3FF"}},
        {"credit cleared", AzzeraPrepagatoChip, {"0C600F", "0C700F", "0C800F", "0C900F", "0B000F"}},
        {"badge digits erased",
         CancellaCifreBadgeChip,
         {"0B4FFF", "0B5FFF", "0B6FFF", "0B7FFF", "0B8FFF", "0B9FFF", "0BAFFF", "0BBFFF", "0BCFFF", "0BDFFF",
          "05FFFF", "0AAFFF"}},
        {"subscription date erased", CancellaDataAbbonamentoChip, {"0A9FFF", "066FFF", "065FFF", "064FFF"}},
    };
    // Every case reuses this one card, so later cases see the bytes that earlier ones wrote.
    ready(unlocked());
    for (const auto& c : cases) {
        reader.clearTranscript();
        EXPECT_TRUE(c.run(banco())) << c.name;
        // The credit case traces as follows: 1234 cents is 0x0004D2, so 0C6, 0C7 and 0C8 receive
        // 00, 04 and D2. In the tries case, 0x13F yields a single byte 3F at 0AB.
        EXPECT_EQ(sent(), c.payloads) << c.name;
    }
    EXPECT_TRUE(dialogs.messages().empty());
}

// A refusal ends the writer at once: the refused byte is the last payload, and the "Errore" box is
// critical.
TEST_F(FieldOperationsTest, WriterStopsAtTheFirstRefusedByte) {
    ready(unlocked());
    reader.refuse(0x051);
    dialogs.expectMessage(kScritturaFallita);
    EXPECT_FALSE(ScriviCodiceControlloCarta(banco()));
    const QStringList s = sent();
    // Nine payloads precede 050, then 050 is sent, then the refused 051; nothing follows it.
    ASSERT_EQ(s.size(), 11);
    EXPECT_TRUE(s[9].startsWith(QStringLiteral("050")));
    EXPECT_TRUE(s[10].startsWith(QStringLiteral("051")));
    // The data digits of the 050 payload match what the card holds, so bytes written before a
    // refusal stay written.
    EXPECT_EQ(reader.byte(0x050), s[9].mid(3, 2).toInt(nullptr, 16)); // 050 was written
    EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Errore"));
    EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Critical);
}

// Unlike the check-value writer, PreparaBloccoPrepagato keeps going after a refused byte and
// reports failure only at the end.
TEST_F(FieldOperationsTest, PrepaidBlockTriesEveryByte) {
    ready(unlocked());
    reader.refuse(0x0C1);
    dialogs.expectMessage(kScritturaFallita);
    EXPECT_FALSE(PreparaBloccoPrepagato(banco()));
    // All seven payloads go out even though the first of them is refused.
    EXPECT_EQ(sent().size(), 7);
    const CodiciCarta codici;
    // The refused 0C1 keeps its previous FF, while the bytes after it are written as shown on the
    // next line.
    EXPECT_EQ(reader.byte(0x0C1), 0xFF);
    EXPECT_EQ(bytes(0x0C2, 0x0C5), (std::vector<int>{codici.campoFisso[2], 0x00, 0x12, 0x34}));
    EXPECT_EQ(reader.byte(0x0AB), 0xFF);
}

// The title depends on which byte is refused: a refusal at 061 shows an untitled box after one
// payload, and a refusal at 062 shows "Errore" after two.
TEST_F(FieldOperationsTest, CardNumberEraseTitlesItsFailure) {
    const struct {
        int refused;
        QString title;
        int sentCount;
    } cases[] = {{0x061, QString(), 1}, {0x062, QStringLiteral("Errore"), 2}};
    for (const auto& c : cases) {
        ChipCard card = unlocked();
        card.refused.insert(c.refused);
        ready(card);
        // The log is reset for each case because ready() only clears the transcript.
        resetLog();
        dialogs.expectMessage(kScritturaFallita);
        EXPECT_FALSE(CancellaNumeroCartaChip(banco()));
        EXPECT_EQ(dialogs.messages()[0].title, c.title);
        EXPECT_EQ(sent().size(), c.sentCount);
    }
}

// Resetting the password first writes FF to 060, marking the card blank, then sends the
// type-specific reset command.
TEST_F(FieldOperationsTest, PasswordResetMarksTheCardBlankFirst) {
    ready(unlocked(1));
    EXPECT_TRUE(RipristinaPasswordCarta(banco()));
    EXPECT_EQ(sent(), (QStringList{"060FFF", "Y3177YTMTM"}));

    ready(unlocked(2));
    EXPECT_TRUE(RipristinaPasswordCarta(banco()));
    // For type 2 the reset leaves the card with the factory password 5A9C47.
    EXPECT_EQ(sent(), (QStringList{"060FFF", "P00003CN5A9C47"}));
    EXPECT_EQ(reader.card().password, QStringLiteral("5A9C47"));

    // Stopped between the two: the card keeps its password, marked blank.
    ready(unlocked(1));
    // When the reset command gets "N", the call fails without a message, but 060 has already been
    // marked FF.
    reader.overrideReply("Y3177YTMTM", "N");
    EXPECT_FALSE(RipristinaPasswordCarta(banco()));
    EXPECT_EQ(reader.byte(0x060), 0xFF);
    EXPECT_TRUE(dialogs.messages().empty());

    // The mark refused: nothing else is sent.
    ChipCard card = unlocked(1);
    // A refused mark sends nothing after "060FFF" and shows the write-failure message.
    card.refused.insert(0x060);
    ready(card);
    dialogs.expectMessage(kScritturaFallita);
    EXPECT_FALSE(RipristinaPasswordCarta(banco()));
    EXPECT_EQ(sent(), QStringList{"060FFF"});
}

// A wrong password closes the card session and shows a box naming the tries left, or saying that
// none are left.
TEST_F(FieldOperationsTest, RefusedPasswordTellsTheTriesLeft) {
    const struct {
        int counter;
        const char* message;
    } cases[] = {{0x0F, "Password sbagliata. Sono rimasti 3 tentativi"},
                 {0x01, "Password sbagliata. I tentativi sono finiti. Carta non più utilizzabile"}};
    for (const auto& c : cases) {
        ChipCard card;
        card.password = QStringLiteral("ABCD");
        // Counter 0F leads to "3 tentativi", while 01 leads to the message that the card can no
        // longer be used.
        card.counter = c.counter;
        ready(card);
        resetLog();
        // The session is set open so that the test can show it is closed by the refusal.
        statoCarte().SessioneCarta = true;
        dialogs.expectMessage(QString::fromUtf8(c.message));
        EXPECT_FALSE(PresentaPasswordCarta(banco()));
        EXPECT_FALSE(statoCarte().SessioneCarta);
        // The session is closed before the box is shown.
        EXPECT_EQ(log(), (QStringList{"close", QStringLiteral("box:") + QString::fromUtf8(c.message)}));
        EXPECT_EQ(dialogs.messages()[0].title, QStringLiteral("Errore"));
    }
}

// A check-value mismatch always returns false, but it closes the session and shows a box only
// while SessioneCarta is true.
TEST_F(FieldOperationsTest, CheckValueMismatchIsToldOnlyInACardSession) {
    ready(unlocked());
    ASSERT_TRUE(ScriviCodiceControlloCarta(banco()));
    EXPECT_TRUE(VerificaCodiceControlloCarta(banco()));
    // Flipping one bit of 053, one of the check-value bytes, is enough to make the verification
    // fail.
    reader.setByte(0x053, reader.byte(0x053) ^ 0x01);
    EXPECT_FALSE(VerificaCodiceControlloCarta(banco()));
    // Outside a session the mismatch is silent: nothing is closed and nothing is shown.
    EXPECT_TRUE(log().isEmpty());

    statoCarte().SessioneCarta = true;
    dialogs.expectMessage(QStringLiteral("Password Sbagliata !"));
    EXPECT_FALSE(VerificaCodiceControlloCarta(banco()));
    EXPECT_EQ(log(), (QStringList{"close", "box:Password Sbagliata !"}));
    EXPECT_EQ(dialogs.messages()[0].icon, platform::Icon::Critical);
}

// The prepaid block counts as empty only when both 05F and 0AA are FF; any 00 in either byte makes
// it non-empty.
TEST_F(FieldOperationsTest, PrepaidPinAndEmptyBlock) {
    ready(unlocked());
    const struct {
        int first, second;
        bool empty;
    } cases[] = {{0xFF, 0xFF, true}, {0xFF, 0x00, false}, {0x00, 0x00, false}, {0x00, 0xFF, false}};
    for (const auto& c : cases) {
        reader.setByte(0x05F, c.first);
        reader.setByte(0x0AA, c.second);
        EXPECT_EQ(VerificaPrepagatoVuoto(banco()), c.empty) << c.first << ' ' << c.second;
    }
    ASSERT_TRUE(ScriviPasswordPrepagato(banco(), QStringLiteral("123")));
    EXPECT_FALSE(VerificaPrepagatoVuoto(banco()));
    // The stored PIN "123" matches "00123", so the comparison uses five digits padded with leading
    // zeros.
    EXPECT_TRUE(VerificaPasswordPrepagato(banco(), QStringLiteral("00123")));
    EXPECT_FALSE(VerificaPasswordPrepagato(banco(), QStringLiteral("00124")));
    // An empty PIN is never accepted.
    EXPECT_FALSE(VerificaPasswordPrepagato(banco(), QStringLiteral("")));
}

// Each value below is set directly in card memory, then read back through the check and display
// functions.
TEST_F(FieldOperationsTest, OwnerCreditAndViewFromCardBytes) {
    ChipCard card = unlocked();
    // The owner number is stored as BCD 00 12 34, which VerificaProprietarioCarta compares with
    // "1234".
    card.memory[0x061] = 0x00;
    card.memory[0x062] = 0x12;
    card.memory[0x063] = 0x34;
    // 0x40 alone enables only the first of the seven days.
    card.memory[0x042] = 0x40;
    // 044-047 hold two time bands as hour/minute pairs, 08:30 and 12:00. The third band is shown
    // as "##:##" and disabled.
    const int bands[] = {0x08, 0x30, 0x12, 0x00};
    for (int i = 0; i < 4; ++i)
        card.memory[static_cast<std::size_t>(0x044 + i)] = bands[i];
    // 0x002710 is 10000 cents, which reads as 100 units and displays as "100,00".
    card.memory[0x0C6] = 0x00;
    card.memory[0x0C7] = 0x27;
    card.memory[0x0C8] = 0x10;
    ready(card);
    EXPECT_TRUE(VerificaProprietarioCarta(banco(), QStringLiteral("1234")));
    EXPECT_FALSE(VerificaProprietarioCarta(banco(), QStringLiteral("1235")));
    // A number with a non-digit character never matches.
    EXPECT_FALSE(VerificaProprietarioCarta(banco(), QStringLiteral("12a4")));
    EXPECT_EQ(LeggiCreditoPrepagato(banco()), platform::Money::fromUnits(100));
    EXPECT_EQ(MostraCreditoPrepagato(banco()).testo, QStringLiteral("100,00"));
    EXPECT_EQ(MostraGiorniAbilitatiChip(banco()),
              (std::array<bool, 7>{true, false, false, false, false, false, false}));
    const auto f = MostraFasceOrarieChip(banco());
    EXPECT_EQ(f[0].testo, QStringLiteral("08:30"));
    EXPECT_EQ(f[1].testo, QStringLiteral("12:00"));
    EXPECT_EQ(f[2].testo, QStringLiteral("##:##"));
    EXPECT_FALSE(f[2].abilitato);
    const auto passaggi = MostraPassaggiChip(banco());
    // With no passage bytes written, the passages view shows "Not Present" and is disabled; the
    // subscription view uses a lower-case "p".
    EXPECT_EQ(passaggi.testo, QStringLiteral("Not Present"));
    EXPECT_FALSE(passaggi.abilitato);
    EXPECT_EQ(MostraDataAbbonamentoChip(banco()).testo, QStringLiteral("Not present"));
    // Every read goes to the card again.
    reader.clearTranscript();
    LeggiCreditoPrepagato(banco());
    LeggiCreditoPrepagato(banco());
    // Each LeggiCreditoPrepagato sends three reads, one per credit byte, so two calls send six;
    // nothing is cached.
    EXPECT_EQ(sent().size(), 6);

    reader.setByte(0x0C6, 0xFF);
    reader.setByte(0x0C7, 0xFF);
    reader.setByte(0x0C8, 0xFF);
    // An erased credit, FF FF FF, reads as an empty Money rather than as 0xFFFFFF cents.
    EXPECT_EQ(LeggiCreditoPrepagato(banco()), platform::Money());
}

// Three credit bytes hold at most 0xFFFFFF cents, so 0x1000000 is refused before anything is sent.
TEST_F(FieldOperationsTest, CreditBeyondTheCardIsNotWritten) {
    ready(unlocked());
    dialogs.expectMessage(kScritturaFallita);
    EXPECT_FALSE(ScriviCreditoPrepagato(banco(), platform::Money::fromCents(0x1000000)));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(FieldOperationsTest, SiteCodeIsTakenInUpperCaseOrStopsTheOperation) {
    ready(unlocked());
    // The lower-case setting "c904" is written as C9 and 04 in 05D and 05E, followed by FF in 0B0.
    common::ImpostazioniProgramma.CodiceChip = QStringLiteral("c904");
    EXPECT_TRUE(ScriviIdentificatoreChip(banco()));
    EXPECT_EQ(sent(), (QStringList{"05DC9F", "05E04F", "0B0FFF"}));
    EXPECT_TRUE(VerificaIdentificatoreChip(banco()));

    // An empty, too short or non-hex site code stops both operations with the same message and
    // sends nothing.
    for (const char* bad : {"", "C9", "XY12"}) {
        common::ImpostazioniProgramma.CodiceChip = QLatin1String(bad);
        reader.clearTranscript();
        resetLog();
        const QString m = QStringLiteral(
            "Il Numero ID non è impostato. Per impostarlo riavviare il programma e, nella finestra di avvio, "
            "premere \"Numero ID\" prima che si apra la scheda soci (oppure \"Passaggi\" e, nella "
            "console, \"Configurazione\" > \"Numero Id\"). Poi ripetere l'operazione.");
        dialogs.expectMessage(m);
        EXPECT_FALSE(verificaCodiceChip(banco())) << bad;
        dialogs.expectMessage(m);
        // Instead of returning false, PreparaBloccoPrepagato throws OperazioneInterrotta, so the
        // caller's whole operation stops.
        EXPECT_THROW(PreparaBloccoPrepagato(banco()), OperazioneInterrotta) << bad;
        EXPECT_TRUE(sent().isEmpty()) << bad;
    }
}

TEST_F(FieldOperationsTest, CodesComeFromTheSettings) {
    // A value in [CodiciCarta] replaces the factory one, so the blank check presents 112233.
    writeFile(QStringLiteral("RidevoRereruza.ini"), "[CodiciCarta]\r\nPasswordInizialeTipo2=112233\r\n");
    ChipCard card;
    card.type = 2;
    card.password = QStringLiteral("112233");
    ready(card);
    EXPECT_TRUE(VerificaCartaVergine(banco()));
    EXPECT_EQ(sent(), (QStringList{"060E", "H112233"}));
}

// The codes of a damaged section are never replaced by the factory ones: a card written with the
// site's codes would refuse them, each refusal costing one of its tries.
class CardCodesTest : public Fixture {};

// Reads the card codes from the settings file: read, with the first card type's password and the key
// expected (an empty key: the factory one), or refused with a reason that names the file and the
// fault (`error`) and shows no code. The reason, if any.
QString expectCodes(const QString& file, const char* error, const char* tipo1,
                    const QByteArray& chiave = {}) {
    // When reading succeeds, errore may still hold text, and it is returned for the caller to
    // check.
    QString errore;
    const auto codici = leggiCodiciCarta(file, &errore);
    if (!error) {
        EXPECT_TRUE(codici) << errore.toStdString();
        if (codici) {
            EXPECT_EQ(codici->passwordInizialeTipo1, QLatin1String(tipo1));
            // An empty expected key stands for the factory key of a default-built CodiciCarta.
            EXPECT_EQ(codici->chiave, chiave.isEmpty() ? CodiciCarta().chiave : chiave);
            // No case here changes CampoFisso successfully, so it must always equal the factory
            // value.
            EXPECT_EQ(codici->campoFisso, CodiciCarta().campoFisso);
        }
        return errore;
    }
    EXPECT_FALSE(codici);
    EXPECT_TRUE(errore.contains(QString::fromUtf8(error))) << errore.toStdString();
    EXPECT_TRUE(errore.endsWith(QStringLiteral("Correggere il file prima di usare la carta.")));
    // Values from the file, such as "segreto-42", must never appear in the reason.
    EXPECT_FALSE(errore.contains(QStringLiteral("segreto"))) << errore.toStdString();
    // The path is named in native separators, as the user would see it.
    EXPECT_TRUE(errore.contains(QDir::toNativeSeparators(file))) << errore.toStdString();
    return errore;
}

TEST_F(CardCodesTest, DamagedSettingsStopTheCodesMissingOnesKeepTheDefaults) {
    const struct {
        const char* name;
        // A default QByteArray is null while "" is not, so the "no file" case leaves the file
        // absent instead of writing it empty.
        QByteArray content; // nullptr: no file
        const char* error;  // what the reason names; nullptr: the codes are read
        const char* tipo1 = "FFFF";
    } cases[] = {
        {"no file", {}, nullptr},
        {"no section", "[Impostazioni]\r\nChip=Si\r\n", nullptr},
        {"the section's keys, in lower case", "[codicicarta]\r\npasswordinizialetipo1 = ab12\r\n", nullptr,
         "AB12"},
        {"a key left empty", "[CodiciCarta]\r\nPasswordInizialeTipo1=\r\nChiave=\r\n", nullptr},
        {"another section beginning alike", "[CodiciCartaVecchi\r\nx\r\n", nullptr},
        {"header without its ]",
         "[Impostazioni]\r\nChip=Si\r\n[CodiciCarta\r\nPasswordInizialeTipo1=AB12\r\n",
         "la riga \"[CodiciCarta\""},
        {"header without its [", "CodiciCarta]\r\nPasswordInizialeTipo1=AB12\r\n",
         "la riga \"CodiciCarta]\""},
        {"header without its ], a comment after", "[ codicicarta ; sito\r\n",
         "la riga \"[ codicicarta ; sito\""},
        {"a broken header beside a sound one",
         "[CodiciCarta]\r\nPasswordInizialeTipo1=AB12\r\n[CodiciCarta\r\n", "la riga \"[CodiciCarta\""},
        {"a no-break space before the header, 8-bit",
         "[Impostazioni]\r\nChip=Si\r\n\xA0[CodiciCarta]\r\nPasswordInizialeTipo1=AB12\r\n",
         "la riga \"\xC2\xA0[CodiciCarta]\""},
        {"a no-break space before the header, utf-8", "\xC2\xA0[CodiciCarta]\nChiave=\xC3\xA8\n",
         "la riga \"\xC2\xA0[CodiciCarta]\""},
        {"a bracket too many", "[[CodiciCarta]\r\nPasswordInizialeTipo1=AB12\r\n",
         "la riga \"[[CodiciCarta]\""},
        {"round brackets", "(CodiciCarta)\r\nPasswordInizialeTipo1=AB12\r\n", "la riga \"(CodiciCarta)\""},
        {"a key without its =, its value never shown",
         "[CodiciCarta]\r\nPasswordInizialeTipo1=AB12\r\n; chiave del sito\r\nChiave "
         "segreto-42\r\n[Altro]\r\n",
         "la riga 4 della sezione [CodiciCarta]"},
        {"a line of the section with no key before its =", "[CodiciCarta]\n=AB12\n",
         "la riga 2 della sezione [CodiciCarta]"},
        {"comments and blank lines in the section, one a no-break space",
         "[CodiciCarta]\r\n; codici\r\n\r\n \t\r\n\xA0\r\nPasswordInizialeTipo1=AB12\r\n", nullptr, "AB12"},
        {"a line without = in another section, a header naming another one",
         "[Altro]\r\nvoce senza uguale\r\n[CodiciCarta "
         "Vecchi]\r\nx\r\n[CodiciCarta]\r\nPasswordInizialeTipo1=AB12\r\n",
         nullptr, "AB12"},
        {"three hex digits", "[CodiciCarta]\r\nPasswordInizialeTipo1=FFF\r\n",
         "PasswordInizialeTipo1 nella sezione [CodiciCarta] non è valido (servono 4 cifre esadecimali)"},
        {"a letter past F", "[CodiciCarta]\r\nPasswordInizialeTipo2=5A9C4G\r\n", "PasswordInizialeTipo2"},
        {"one digit of a byte", "[CodiciCarta]\r\nByteFissoTipo2=3\r\n", "ByteFissoTipo2"},
        {"four bytes for three", "[CodiciCarta]\r\nCampoFisso=52A719FF\r\n", "CampoFisso"},
        {"an accent in the reset command", "[CodiciCarta]\r\nRipristinoTipo1=Y3177\xC3\x9DTMTM\r\n",
         "RipristinoTipo1"},
        {"two bad keys, the one checked first named",
         "[CodiciCarta]\r\nCampoFisso=1\r\nPasswordInizialeTipo1=1\r\n", "PasswordInizialeTipo1"},
        {"saved as UTF-16", QByteArray("\xFF\xFE[\0C\0", 6), "non può essere letto"},
    };
    // Each case replaces the same settings file, so no case inherits another's content.
    const QString file = common::settingsFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (!c.content.isNull())
            writeFile(QStringLiteral("RidevoRereruza.ini"), c.content);
        expectCodes(file, c.error, c.tipo1);
    }
    // A file that is there but cannot be read: a folder in its place.
    QFile::remove(file);
    // A directory at the file's path makes the file present but unreadable, which gives the "non
    // può essere letto" reason.
    ASSERT_TRUE(QDir().mkpath(file));
    QString errore;
    EXPECT_FALSE(leggiCodiciCarta(file, &errore));
    EXPECT_TRUE(errore.contains(QStringLiteral("non può essere letto"))) << errore.toStdString();
}

// The section is the program's own and read whole: what would leave a code of the site unread (a
// second header, a key given twice or unknown, a value cut short) stops the codes by its line, as a
// line that gives nothing does. The other sections keep their reading.
TEST_F(CardCodesTest, TheSectionIsReadWholeOrNotAtAll) {
    // At 256 characters this is one past the 255 that a Chiave value may hold.
    const QByteArray lunga(256, 'k');
    // At 400 bytes but 200 characters, this key is within the limit, so the limit counts
    // characters, not bytes.
    const QByteArray accentata = QByteArray("\xC3\xA8").repeated(200); // 400 bytes, 200 characters
    // Duplicate sections, a repeated key, an unknown key and an overlong value appear here only
    // outside [CodiciCarta], where they must not stop the codes.
    const QByteArray altre = "[Impostazioni]\r\nCodiceChip=C904\r\nCodiceChip=\r\nChaive=1\r\nNome=" + lunga +
                             "\r\n[Impostazioni]\r\nCodiceChip=AB12\r\n";
    const struct {
        const char* name;
        QByteArray content;
        const char* error;   // what the reason says; nullptr: the codes are read
        QByteArray chiave{}; // the key read; empty: the factory one
        const char* tipo1 = "FFFF";
    } cases[] = {
        {"an empty section above the one holding the codes",
         "[CodiciCarta]\r\n\r\n[CodiciCarta]\r\nChiave=segreto-42\r\n",
         "la riga 3 apre di nuovo la sezione [CodiciCarta], già aperta alla riga 1"},
        {"a second header in other case, after another section",
         "[CodiciCarta]\nPasswordInizialeTipo1=AB12\n[Impostazioni]\nChip=Si\n"
         " [ codicicarta ]\nChiave=segreto\n",
         "la riga 5 apre di nuovo la sezione [CodiciCarta], già aperta alla riga 1"},
        {"a key given twice, the first copy empty", "[CodiciCarta]\r\nChiave=\r\nChiave=segreto-42\r\n",
         "la riga 3 della sezione [CodiciCarta] dà di nuovo l'impostazione Chiave, già data alla riga 2"},
        {"a key given twice in other case",
         "[CodiciCarta]\r\n; sito\r\nChiave=segreto-1\r\nCHIAVE = segreto-2\r\n",
         "la riga 4 della sezione [CodiciCarta] dà di nuovo l'impostazione Chiave, già data alla riga 3"},
        {"a zero-width space before the name",
         "[CodiciCarta]\r\n\xE2\x80\x8B"
         "Chiave=segreto\r\n",
         "la riga 2 della sezione [CodiciCarta] dà un'impostazione che la sezione non ha"},
        {"a word joiner before the name", "[CodiciCarta]\n\xE2\x81\xA0PasswordInizialeTipo1=AB12\n",
         "la riga 2 della sezione [CodiciCarta] dà un'impostazione che la sezione non ha"},
        {"a left-to-right mark before the name",
         "[CodiciCarta]\r\nPasswordInizialeTipo1=AB12\r\n\xE2\x80\x8E"
         "Chiave=segreto\r\n",
         "la riga 3 della sezione [CodiciCarta] dà un'impostazione che la sezione non ha"},
        {"a soft hyphen inside the name, utf-8",
         "[CodiciCarta]\r\nChi\xC2\xAD"
         "ave=segreto\r\n",
         "la riga 2 della sezione [CodiciCarta] dà un'impostazione che la sezione non ha"},
        {"a soft hyphen inside the name, 8-bit",
         "[CodiciCarta]\r\nChi\xAD"
         "ave=segreto-\xE8\r\n",
         "la riga 2 della sezione [CodiciCarta] dà un'impostazione che la sezione non ha"},
        {"a byte-order mark after the name", "[CodiciCarta]\r\nChiave\xEF\xBB\xBF=segreto\r\n",
         "la riga 2 della sezione [CodiciCarta] dà un'impostazione che la sezione non ha"},
        {"a misspelt key", "[CodiciCarta]\r\nChaive=segreto\r\n",
         "la riga 2 della sezione [CodiciCarta] dà un'impostazione che la sezione non ha, forse un nome "
         "scritto male o con un carattere invisibile (le sue sono PasswordInizialeTipo1, "
         "PasswordInizialeTipo2, RipristinoTipo1, ByteFissoTipo2, CampoFisso, "
         "Chiave)"},
        {"full-width brackets",
         "\xEF\xBC\xBB"
         "CodiciCarta\xEF\xBC\xBD\r\nChiave=segreto\r\n",
         "la riga \"\xEF\xBC\xBB"
         "CodiciCarta\xEF\xBC\xBD\" non è un'intestazione di sezione valida"},
        {"a full-width closing bracket",
         "[Impostazioni]\nChip=Si\n[CodiciCarta\xEF\xBC\xBD\nChiave=segreto\n",
         "la riga \"[CodiciCarta\xEF\xBC\xBD\" non è un'intestazione"},
        {"a key of 256 characters", "[CodiciCarta]\r\nChiave=" + lunga + "\r\n",
         "la riga 2 della sezione [CodiciCarta] dà a Chiave un valore più lungo di 255 caratteri"},
        {"keys missing or left empty keep the factory values",
         "[CodiciCarta]\r\nPasswordInizialeTipo1=\r\n; Chiave=vecchia\r\nCampoFisso=\r\n", nullptr},
        {"names in any case", "[codicicarta]\r\npasswordinizialetipo1 = ab12\r\nCHIAVE=\"segreto\"\r\n",
         nullptr, "segreto", "AB12"},
        {"a key of 255 characters inside quotes, read whole",
         "[CodiciCarta]\r\nChiave=\"" + QByteArray(255, 'k') + "\"\r\n", nullptr, QByteArray(255, 'k')},
        {"a key of 200 accented letters", "[CodiciCarta]\nChiave=" + accentata + "\n", nullptr, accentata},
        {"other sections given twice, with keys twice, unknown or long",
         altre + "[CodiciCarta]\r\nChiave=segreto\r\n", nullptr, "segreto"},
    };
    const QString file = common::settingsFilePath();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(QStringLiteral("RidevoRereruza.ini"), c.content);
        const QString errore = expectCodes(file, c.error, c.tipo1, c.chiave);
        // Every refusal also ends with the sentence saying the card codes are unavailable.
        if (c.error) {
            EXPECT_TRUE(
                errore.endsWith(QStringLiteral("i codici della carta non sono disponibili. Correggere "
                                               "il file prima di usare la carta.")))
                << errore.toStdString();
        }
    }
    // The other sections read as before: the first of a section, the first of a key, a long value cut.
    writeFile(QStringLiteral("RidevoRereruza.ini"), altre);
    // The generic reader takes the first section and the first value of a repeated key, so
    // CodiceChip reads C904, not AB12.
    const auto letto = platform::ProfileContents::load(file);
    EXPECT_EQ(letto.value(QStringLiteral("Impostazioni"), QStringLiteral("CodiceChip")),
              QStringLiteral("C904"));
    // The 256-character Nome is cut to 255 characters rather than refused.
    EXPECT_EQ(letto.value(QStringLiteral("Impostazioni"), QStringLiteral("Nome")), QString(255, u'k'));
}
