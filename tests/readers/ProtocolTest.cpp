/*
 * Checks the reader protocol at three levels. The first is the frame builders and the acceptance
 * of answers by their check. The second is whole exchanges through InviaComandoLettore against the
 * simulated readers, covering pieces, gaps, refused answers, stale bytes and a closed port. The
 * third is VerificaRispostaLettore's verdict on each status letter, together with the banners,
 * waits and boxes it leaves. ReaderExchange registers reader 01 with code 000001 and opens the
 * bus, and q is a payload addressed to that reader.
 */
#include "ReadersFixture.h"
#include "readers/BusLettori.h"
#include "readers/ProtocolloLettori.h"

using namespace readers;
using Forma = LettoriSimulati::Risposta::Forma;

namespace {

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

TEST(ReaderFrame, WorkedExample) {
    // The address is padded to two digits, and the code is trimmed and padded to six.
    EXPECT_EQ(PrefissoLettore(QStringLiteral("1"), QStringLiteral(" 1 ")), QByteArray("01000001"));
    // Longer values keep only their last digits: 123 gives 23 and 12345678 gives 345678.
    EXPECT_EQ(PrefissoLettore(QStringLiteral("123"), QStringLiteral("12345678")), QByteArray("23345678"));
    // The check 0x55 is 5 XORed with SOH and every payload byte: 5 ^ 0x01 = 0x04, the digits
    // 01000001 bring it back to 0x04, and Q (0x51) makes it 0x55.
    EXPECT_EQ(TramaLettore(PrefissoLettore(QStringLiteral("01"), QStringLiteral("000001")) + "Q"),
              hex("01 30 31 30 30 30 30 30 31 51 05 55"));
}

// A request's value 1 goes as 2 and 5 as 6; an answer's 2 as 3 and 5 as 6, its 1 as it is.
TEST(ReaderFrame, CheckCharacters) {
    const struct {
        QByteArray payload;
        QByteArray frame;
    } requests[] = {
        {"AE", hex("01 41 45 05 00")}, // value 0
        {"AD", hex("01 41 44 05 02")}, // value 1
        {"A@", hex("01 41 40 05 06")}, // value 5
        {"AF", hex("01 41 46 05 03")}, // value 3
    };
    for (const auto& r : requests)
        EXPECT_EQ(TramaLettore(r.payload), r.frame) << r.payload.toStdString();

    // Header SOH "01", status "S" and one data byte chosen for the value.
    const struct {
        char dato;
        int valore;
        char giusto;
        char sbagliato;
    } answers[] = {{'W', 1, 0x01, 0x02}, {'T', 2, 0x03, 0x02}, {'S', 5, 0x06, 0x05}, {'P', 6, 0x06, 0x07}};
    for (const auto& a : answers) {
        // The literal is split after \x01 because a hex escape takes every hex digit that follows
        // it, and 01 would otherwise be read into the escape.
        const QByteArray corpo = QByteArray("\x01"
                                            "01S") +
                                 a.dato + kENQ;
        // Asserted first, so that each data byte really gives the value its row is about.
        ASSERT_EQ(valoreControllo(corpo), a.valore);
        EXPECT_EQ(rispostaAccettata(corpo + a.giusto), corpo + a.giusto) << a.valore;
        EXPECT_TRUE(rispostaAccettata(corpo + a.sbagliato).isEmpty()) << a.valore;
    }
}

TEST(ReaderFrame, AcceptanceRules) {
    // A bare final ENQ only over a value of 0.
    const QByteArray zero = QByteArray("\x01"
                                       "01S") +
                            static_cast<char>(0x56) + kENQ;
    // 5 ^ SOH ^ '0' ^ '1' ^ 'S' is 0x56, so the data byte 0x56 brings the value to 0. With W
    // (0x57) in its place, as below, the value is 1 and the bare ENQ is refused.
    ASSERT_EQ(valoreControllo(zero), 0);
    EXPECT_EQ(rispostaAccettata(zero), zero);
    EXPECT_TRUE(rispostaAccettata(QByteArray("\x01"
                                             "01SW") +
                                  kENQ)
                    .isEmpty());
    EXPECT_TRUE(rispostaAccettata(QByteArray(1, kENQ)).isEmpty());
    EXPECT_TRUE(rispostaAccettata(QByteArray("\x01"
                                             "01S"))
                    .isEmpty());
    EXPECT_TRUE(rispostaAccettata({}).isEmpty());
    // Completeness only decides when collection ends: a lone ENQ counts as complete even though it
    // is refused, while SOH 01S ENQ still waits for its check byte.
    EXPECT_TRUE(rispostaCompleta(QByteArray(1, kENQ)));
    EXPECT_TRUE(rispostaCompleta(QByteArray("\x01"
                                            "01S\x05") +
                                 'x'));
    EXPECT_FALSE(rispostaCompleta(QByteArray("\x01"
                                             "01S\x05")));
}

class ReaderExchange : public ReadersFixture {
protected:
    void SetUp() override {
        ReadersFixture::SetUp();
        lettore(1, "01", "000001");
        ASSERT_FALSE(apriBus(kPort).has_value());
    }
    const QByteArray q = "01000001Q";
};

TEST_F(ReaderExchange, CompleteAnswerEndsAtOnce) {
    // Another answer follows at the program's next look: an exchange that waited on after the
    // complete one, however briefly, would take it as well.
    const QByteArray intera = LettoriSimulati::trama("01", LettoriSimulati::stato('S'));
    // One raw send of two whole answers split into 2 pieces: passo = (2n + 1) / 2 = n, so the
    // first piece is exactly one answer and the second follows at the next look.
    peer->copione(q, {{Forma::Grezza, 'S', {}, 2, 0, intera + intera}});
    EXPECT_EQ(InviaComandoLettore(q, 2000, 500), intera);
}

TEST_F(ReaderExchange, PiecesJoinedWhileTheGapsAreShort) {
    LettoriSimulati::Risposta pezzi = LettoriSimulati::stato('Z');
    pezzi.dati = "0123456789";
    pezzi.pezzi = 4; // one at each look of the program
    peer->copione(q, {pezzi});
    // The frame is 16 bytes (SOH, 01, Z, ten data bytes, ENQ and the check), so 4 pieces give
    // passo 4 and four pieces of 4 bytes.
    EXPECT_EQ(InviaComandoLettore(q, 1000, 400), LettoriSimulati::trama("01", pezzi));

    // A gap as long as the extension ends the collection: the half answer is refused.
    pezzi.pezzi = 2;
    pezzi.intervalloMs = 100;
    peer->copione(q, {pezzi});
    EXPECT_TRUE(InviaComandoLettore(q, 1000, 100).isEmpty());
}

TEST_F(ReaderExchange, RefusedAnswers) {
    // trama adds six bytes around the data (SOH, two address bytes, the status, ENQ and the
    // check), so kRispostaMassima - 6 data bytes make a frame exactly kRispostaMassima long. The
    // 406-byte frame goes in pieces of (406 + 39) / 40 = 11, which is 37 pieces.
    const struct {
        const char* caso;
        LettoriSimulati::Risposta risposta;
        bool accettata;
    } casi[] = {
        {"silence", LettoriSimulati::silenzio(), false},
        {"wrong check", {Forma::ControlloErrato, 'S', {}, 1, 0, {}}, false},
        {"bare ENQ, value 0", {Forma::EnqNudoZero, 'S', {}, 1, 0, {}}, true},
        {"bare ENQ, value not 0", {Forma::EnqNudo, 'S', "W", 1, 0, {}}, false},
        {"lone ENQ", {Forma::Grezza, 'S', {}, 1, 0, QByteArray(1, kENQ)}, false},
        {"the longest answer",
         {Forma::Intera, 'Z', QByteArray(devices::kRispostaMassima - 6, '7'), 1, 0, {}},
         true},
        // Last: a reader that goes on sending, piece after piece, is cut short and not answering.
        {"longer than any answer", {Forma::Intera, 'Z', QByteArray(400, '7'), 40, 0, {}}, false},
    };
    for (const auto& c : casi) {
        // One scripted answer per case, consumed by that case's single exchange.
        peer->copione(q, {c.risposta});
        const QByteArray risposta = InviaComandoLettore(q);
        if (c.accettata)
            EXPECT_EQ(risposta, LettoriSimulati::trama("01", c.risposta)) << c.caso;
        else
            EXPECT_TRUE(risposta.isEmpty()) << c.caso;
    }
}

TEST_F(ReaderExchange, StaleBytesThrownAwayAndHighBytesSentAsTheyAre) {
    // A complete answer is already waiting on the line. Its check x differs from the right one
    // (0x56), so getting the expected result shows this answer was discarded.
    peer->inject(QByteArray("\x01"
                            "01S") +
                 kENQ + 'x');
    QByteArray parametri = "01000001P";
    for (int c = 0x80; c <= 0x89; ++c)
        parametri += static_cast<char>(c);
    EXPECT_EQ(InviaComandoLettore(parametri), LettoriSimulati::trama("01", LettoriSimulati::stato('S')));
    // The payload recorded equals the one built, so the bytes 0x80 to 0x89 crossed the line
    // unchanged.
    EXPECT_EQ(peer->payloads(), std::vector<QByteArray>{parametri});
}

TEST_F(ReaderExchange, ClosedPortWritesNothing) {
    statoLettori().bus.chiudi();
    EXPECT_TRUE(InviaComandoLettore(q).isEmpty());
    EXPECT_TRUE(peer->transcript().empty());
}

class StatusCheck : public ReadersFixture {};

TEST_F(StatusCheck, Table) {
    registraSchermo();
    const auto stato = [](char lettera) {
        // Every frame ends in x rather than the right check, and only the status letter, or its
        // absence, sets the outcome the table expects.
        return QByteArray("\x01"
                          "01") +
               lettera + kENQ + 'x';
    };
    const struct {
        QByteArray risposta;
        int valore;
        QStringList eventi;
    } casi[] = {
        {stato('S'), 0, {}},
        {stato('Z'), 0, {}},
        {stato('F'), 0, {}},
        {stato('X'), 0, {}},
        {{}, -1, {"close banner", "box:La periferica non risponde"}},
        {stato('D'), -1, {"close banner", "close wait", "box:Si è verificato un errore nella trasmissione"}},
        {stato('C'), -1, {"close banner", "close wait", "box:Codice impianto errato"}},
    };
    for (const auto& c : casi) {
        events.clear();
        // The box text is the last event with its box: prefix removed.
        if (c.valore != 0)
            dialogs.expectMessage(c.eventi.back().mid(4));
        EXPECT_EQ(VerificaRispostaLettore(impianto(), c.risposta), c.valore) << c.risposta.toStdString();
        EXPECT_EQ(log(), c.eventi);
        if (c.valore != 0) {
            EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Critical);
            EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Messaggio"));
        }
    }
}

} // namespace
