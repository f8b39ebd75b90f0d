/*
 * Implements the chip-card field operations as fixed lists of address and value pairs that go
 * through scriviInOrdine, and reads that build their results from single bytes. Several fields
 * depend on one another: the derived password and the control code are both computed from bytes
 * that other writers set, such as the badge, the subscription date, the passages, the days and the
 * site identifier. Those fields must therefore be written before ImpostaPasswordCarta and
 * ScriviCodiceControlloCarta, and rewritten fields need both recomputed. A missing site code or
 * unreadable card codes throw OperazioneInterrotta after the operator is told, and
 * verificaCodiceChip turns that throw into false.
 */
#include "OperazioniChip.h"

#include "CodiciCarta.h"
#include "GateChip.h"
#include "ProtocolloGate.h"
#include "Titoli.h"
#include "common/Settings.h"
#include "platform/Clock.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace cards {

namespace {

using Scrittura = std::pair<int, int>; // address, value

void scritturaFallita(const Banco& banco, const QString& titolo = kErrore) {
    banco.messaggio(QStringLiteral("Scrittura fallita"), platform::Icon::Critical, titolo);
}

// Builds the address and value text of one byte from two helpers, and returns whatever
// ScriviByteChip reports for it.
bool scriviByte(const Banco& banco, int addr, int valore) {
    return ScriviByteChip(banco, indirizzo(addr) + ConvertiByteHex(valore));
}

// Stops at the first refused byte; the message is shown once, with the title the byte asks for.
bool scriviInOrdine(const Banco& banco, const std::vector<Scrittura>& scritture,
                    const std::vector<QString>& titoli = {}) {
    for (std::size_t i = 0; i < scritture.size(); ++i) {
        if (!scriviByte(banco, scritture[i].first, scritture[i].second)) {
            // A shorter titoli list is allowed: a byte past its end falls back to kErrore.
            scritturaFallita(banco, i < titoli.size() ? titoli[i] : kErrore);
            return false;
        }
    }
    return true;
}

// Pairs every address with the same value, keeping the order given, so the bytes are written in
// that order.
std::vector<Scrittura> tutti(std::initializer_list<int> indirizzi, int valore) {
    std::vector<Scrittura> r;
    for (const int a : indirizzi)
        r.emplace_back(a, valore);
    return r;
}

// Covers the twelve band bytes from 0x044 to 0x04F, the same span that MostraFasceOrarieChip reads
// back as three bands of four.
std::vector<Scrittura> bandeFF() {
    std::vector<Scrittura> r;
    for (int a = 0x044; a <= 0x04F; ++a)
        r.emplace_back(a, 0xFF);
    return r;
}

// Reads each address in array order; a read that fails throws out of the loop, so no partial array
// is returned.
template <std::size_t N>
std::array<int, N> leggiTutti(const Banco& banco, const std::array<int, N>& indirizzi) {
    std::array<int, N> r{};
    for (std::size_t i = 0; i < N; ++i)
        r[i] = leggiByte(banco, indirizzi[i]);
    return r;
}

QString hex(int valore) {
    return ConvertiByteHex(valore);
}

QString passwordIniziale(const Banco& banco, const CodiciCarta& c) {
    // Any TipoCarta other than 1, including 0, takes the type 2 password.
    return banco.stato.TipoCarta == 1 ? c.passwordInizialeTipo1 : c.passwordInizialeTipo2;
}

// PasswordCartaDerivata as sent: four hex digits, and the fixed byte on type 2.
QString passwordDerivata(const Banco& banco) {
    // Reads the badge bytes (0x062, 0x063) and one subscription-date byte (0x064), so rewriting
    // either field changes the password that PresentaPasswordCarta presents next.
    const auto bytes = leggiTutti<7>(banco, {0x062, 0x063, 0x064, 0x03A, 0x03B, 0x0AD, 0x0AE});
    const CodiciCarta c = codiciRichiesti(banco);
    const auto pw = derivaPasswordCarta(bytes, c.chiave);
    QString testo = hex(pw[0]) + hex(pw[1]);
    if (banco.stato.TipoCarta != 1)
        testo += hex(c.byteFissoTipo2);
    return testo;
}

QString comandoCambio(const Banco& banco, const QString& nuova, const CodiciCarta& c) {
    // For a type 1 card, a new password "ABCD" gives "P0000NABCD"; other types put the fixed byte
    // between "P0000" and 'N'.
    QString comando = QStringLiteral("P0000");
    if (banco.stato.TipoCarta != 1)
        comando += hex(c.byteFissoTipo2);
    return comando + QLatin1Char('N') + nuova;
}

std::array<int, 7> codiceControlloDaCarta(const Banco& banco) {
    // The nine inputs are the identifier (0x05D, 0x05E), the badge, the subscription date, the
    // passages and the days byte, so a later rewrite of any of them makes
    // VerificaCodiceControlloCarta fail until the code is written again.
    const auto bytes = leggiTutti<9>(banco, {0x05D, 0x05E, 0x062, 0x063, 0x064, 0x065, 0x040, 0x041, 0x042});
    return derivaCodiceControllo(bytes, codiciRichiesti(banco).chiave);
}

// The badge as four digits; a badge that is not digits ends the operation before it is written.
QString badgeQuattroCifre(const Banco& banco, const QString& numeroBadge) {
    // Pads with zeros in front and keeps the last four characters: "12" becomes "0012", "123456"
    // becomes "3456", and an empty badge becomes "0000".
    const QString quattro = (QStringLiteral("0000") + numeroBadge.trimmed()).right(4);
    for (const QChar c : quattro) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            fineConErrore(banco, QStringLiteral("Numero badge non valido"), true,
                          QStringLiteral("Attenzione"));
            throw OperazioneInterrotta();
        }
    }
    return quattro;
}

// Reads the two decimal digits as hex, packing them one per nibble: "12" gives 0x12, which shows
// again as "12" when printed in hex.
int valoreBcd(const QString& dueCifre) {
    return dueCifre.toInt(nullptr, 16);
}

CampoVista dataVista(const std::array<int, 4>& giornoMeseSecoloAnno) {
    const auto& b = giornoMeseSecoloAnno;
    // An erased date has all four bytes at 0xFF; any other mix is shown as text.
    if (b[0] == 0xFF && b[1] == 0xFF && b[2] == 0xFF && b[3] == 0xFF)
        return {QStringLiteral("Not present"), false};
    return {hex(b[0]) + QLatin1Char('/') + hex(b[1]) + QLatin1Char('/') + hex(b[2]) + hex(b[3]), true};
}

} // namespace

QString codiceChipRichiesto(const Banco& banco) {
    // codiceChipValido gives no value for an unusable code, and only then is the operator told and
    // the throw raised.
    if (const auto c = codiceChipValido(banco.impostazioni.CodiceChip))
        return *c;
    fineConErrore(
        banco,
        QStringLiteral(
            "Il Numero ID non è impostato. Per impostarlo riavviare il programma e, nella finestra di avvio, "
            "premere \"Numero ID\" prima che si apra la scheda soci (oppure \"Passaggi\" e, nella "
            "console, \"Configurazione\" > \"Numero Id\"). Poi ripetere l'operazione."),
        true, QStringLiteral("Attenzione"));
    throw OperazioneInterrotta();
}

CodiciCarta codiciRichiesti(const Banco& banco) {
    QString errore;
    if (auto c = leggiCodiciCarta(banco.fileImpostazioni, &errore))
        return *c;
    fineConErrore(banco, errore, false, QStringLiteral("Attenzione"));
    throw OperazioneInterrotta();
}

bool verificaCodiceChip(const Banco& banco) {
    // Checks the site code before the card codes, so when both are unusable the operator sees only
    // the site code message.
    try {
        codiceChipRichiesto(banco);
        codiciRichiesti(banco);
        return true;
    } catch (const OperazioneInterrotta&) {
        return false;
    }
}

QString messaggioPasswordSbagliata(int contatore) {
    int tentativi = 0;
    // The reader's values each have one more low bit set than the next, so 0x0F maps to 4 and 0x01
    // maps to 1.
    switch (contatore) {
    case 0x7F:
        tentativi = 7;
        break;
    case 0x3F:
        tentativi = 6;
        break;
    case 0x1F:
        tentativi = 5;
        break;
    case 0x0F:
        tentativi = 4;
        break;
    case 0x07:
        tentativi = 3;
        break;
    case 0x03:
        tentativi = 2;
        break;
    case 0x01:
        tentativi = 1;
        break;
    default:
        tentativi = contatore & 0x0F; // not one of the reader's values: its second digit
        break;
    }
    QString testo = QStringLiteral("Password sbagliata. ");
    // A counter of 0x00, or any other value whose low digit is 0 such as 0x20, reports that no
    // tries are left.
    if (tentativi == 0)
        return testo + QStringLiteral("I tentativi sono finiti. Carta non più utilizzabile");
    return testo + QStringLiteral("Sono rimasti %1 tentativi").arg(tentativi);
}

bool VerificaCartaVergine(const Banco& banco) {
    // 0x060 holds the blank mark that RipristinaPasswordCarta sets to 0xFF and
    // SegnaCartaInizializzata clears. Without it the initial password is not even tried.
    if (leggiByte(banco, 0x060) != 0xFF)
        return false;
    const QByteArray r =
        InviaComandoGate(banco, QLatin1Char('H') + passwordIniziale(banco, codiciRichiesti(banco)));
    // Success is the character 'Y' at index 1 of the reply; a reply shorter than two bytes counts
    // as refused.
    return r.size() >= 2 && r[1] == 'Y';
}

bool PresentaPasswordCarta(const Banco& banco) {
    const QByteArray r = InviaComandoGate(banco, QLatin1Char('H') + passwordDerivata(banco));
    if (r.size() >= 2 && r[1] == 'Y')
        return true;
    // The counter comes at positions 3-4; a reply without one is no answer at all.
    const auto contatore = byteDaRisposta(r);
    if (!contatore) {
        fineConErrore(banco, QStringLiteral("La periferica non risponde"), true,
                      QStringLiteral("Attenzione"));
        throw OperazioneInterrotta();
    }
    // Clearing SessioneCarta here keeps VerificaCodiceControlloCarta from showing a second message
    // for the same card.
    banco.stato.SessioneCarta = false;
    banco.schermo.chiudi();
    banco.messaggio(messaggioPasswordSbagliata(*contatore), platform::Icon::Critical, kErrore);
    return false;
}

bool ImpostaPasswordCarta(const Banco& banco) {
    // The new password comes from the bytes now on the card, so it must be set after the badge and
    // subscription date are written.
    const QString nuova = passwordDerivata(banco);
    const QByteArray r = InviaComandoGate(banco, comandoCambio(banco, nuova, codiciRichiesti(banco)));
    return r.size() >= 2 && r[1] == 'Y';
}

bool RipristinaPasswordCarta(const Banco& banco) {
    // The blank mark first: a card stopped between the two steps keeps the password the program
    // derives, which the next write presents again, instead of an initial password nobody presents.
    if (!scriviInOrdine(banco, {{0x060, 0xFF}}))
        return false;
    const CodiciCarta c = codiciRichiesti(banco);
    const QString comando =
        banco.stato.TipoCarta == 1 ? c.ripristinoTipo1 : comandoCambio(banco, passwordIniziale(banco, c), c);
    const QByteArray r = InviaComandoGate(banco, comando);
    return r.size() >= 2 && r[1] == 'Y';
}

bool SegnaCartaInizializzata(const Banco& banco) {
    // Clearing the blank mark makes VerificaCartaVergine return false for this card from now on.
    return scriviInOrdine(banco, {{0x060, 0x00}});
}

bool ScriviCodiceControlloCarta(const Banco& banco) {
    const auto codice = codiceControlloDaCarta(banco);
    std::vector<Scrittura> s;
    // The code takes the seven addresses from 0x050 to 0x056, the same seven that
    // VerificaCodiceControlloCarta compares.
    for (int i = 0; i < 7; ++i)
        s.emplace_back(0x050 + i, codice[static_cast<std::size_t>(i)]);
    return scriviInOrdine(banco, s);
}

bool VerificaCodiceControlloCarta(const Banco& banco) {
    const auto atteso = codiceControlloDaCarta(banco);
    const auto letto = leggiTutti<7>(banco, {0x050, 0x051, 0x052, 0x053, 0x054, 0x055, 0x056});
    if (letto == atteso)
        return true;
    // The message is shown only while a session is open, so a failed check after a refused
    // password stays silent.
    if (banco.stato.SessioneCarta) {
        banco.schermo.chiudi();
        banco.messaggio(QStringLiteral("Password Sbagliata !"), platform::Icon::Critical, kErrore);
    }
    return false;
}

bool ScriviDataAbbonamentoChip(const Banco& banco) {
    // Uses today's date from the platform clock. MostraDataAbbonamentoChip reads these four
    // addresses back, putting the byte from d[3] first and the one from d[0] third.
    const auto d = byteData(platform::clock().today());
    return scriviInOrdine(banco, {{0x0A9, d[0]}, {0x066, d[1]}, {0x065, d[2]}, {0x064, d[3]}});
}

bool ScriviDataCertificatoChip(const Banco& banco, const SocioCarta& socio) {
    // A certificate ticked without a readable end date is written as none.
    if (!socio.OkCertificato || !socio.DataFineCer.isValid())
        return scriviInOrdine(banco, tutti({0x033, 0x032, 0x031, 0x030}, 0xFF));
    const auto d = byteData(socio.DataFineCer);
    return scriviInOrdine(banco, {{0x033, d[0]}, {0x032, d[1]}, {0x031, d[2]}, {0x030, d[3]}});
}

bool CancellaBloccoRiservatoChip(const Banco& banco) {
    return scriviInOrdine(banco, tutti({0x034, 0x035, 0x036, 0x037}, 0xFF));
}

bool ScriviPassaggiChip(const Banco& banco) {
    // Writes 0x00 then 0x01. MostraPassaggiChip shows "Not Present" only when both bytes are 0xFF.
    return scriviInOrdine(banco, {{0x040, 0x00}, {0x041, 0x01}});
}

bool ScriviNumeroCartaChip(const Banco& banco, const SocioCarta& socio) {
    const QString b = badgeQuattroCifre(banco, socio.NumeroBadge);
    // Byte 0x061 is set to zero and the four digits fill the next two bytes: badge "0012" writes
    // 0x00 to 0x062 and 0x12 to 0x063.
    return scriviInOrdine(banco,
                          {{0x061, 0x00}, {0x062, valoreBcd(b.left(2))}, {0x063, valoreBcd(b.mid(2, 2))}});
}

bool ScriviGiorniFasceChip(const Banco& banco) {
    // Mask 0x7F sets all seven day bits read by giorniDaMaschera, and the bands are left erased,
    // so they show as "##:##".
    std::vector<Scrittura> s{{0x042, 0x7F}};
    const auto fasce = bandeFF();
    s.insert(s.end(), fasce.begin(), fasce.end());
    return scriviInOrdine(banco, s);
}

bool ScriviIdentificatoreChip(const Banco& banco) {
    const QString c = codiceChipRichiesto(banco);
    // The four hex digits of the site code split into two bytes: "1A2B" writes 0x1A to 0x05D and
    // 0x2B to 0x05E.
    return scriviInOrdine(
        banco,
        {{0x05D, c.left(2).toInt(nullptr, 16)}, {0x05E, c.mid(2, 2).toInt(nullptr, 16)}, {0x0B0, 0xFF}});
}

bool ScriviCifreBadgeChip(const Banco& banco, const SocioCarta& socio) {
    const QString b = badgeQuattroCifre(banco, socio.NumeroBadge);
    // The ID is padded to six digits: 4660 gives "004660", written as the bytes 0, 0, 4, 6, 6, 0
    // at 0x0B8 to 0x0BD.
    const QString id =
        QStringLiteral("%1").arg(*CalcolaNumeroID(codiceChipRichiesto(banco)), 6, 10, QLatin1Char('0'));
    std::vector<Scrittura> s;
    for (int i = 0; i < 4; ++i)
        s.emplace_back(0x0B4 + i, b[i].unicode() - '0');
    for (int i = 0; i < 6; ++i)
        s.emplace_back(0x0B8 + i, id[i].unicode() - '0');
    return scriviInOrdine(banco, s);
}

bool ScriviPasswordPrepagato(const Banco& banco, const QString& pin) {
    const auto cifre = cifrePin(pin);
    // A PIN that cifrePin cannot turn into digits shows the failure message without touching the
    // card.
    if (!cifre) {
        scritturaFallita(banco);
        return false;
    }
    const auto b = derivaControlloPrepagato(*cifre, codiciRichiesti(banco).chiave);
    return scriviInOrdine(banco, {{0x05F, b[0]}, {0x0AA, b[1]}});
}

bool ScriviCreditoPrepagato(const Banco& banco, platform::Money importo) {
    // The card holds 24 bits of cents: an amount beyond them, or below zero, is not written at all.
    const auto b = byteCredito(importo.cents());
    if (!b) {
        scritturaFallita(banco);
        return false;
    }
    return scriviInOrdine(banco, {{0x0C6, (*b)[0]}, {0x0C7, (*b)[1]}, {0x0C8, (*b)[2]}});
}

bool ScriviTentativiPrepagato(const Banco& banco, int valore) {
    // Only the low eight bits are kept: 256 writes 0x00 and -1 writes 0xFF.
    return scriviInOrdine(banco, {{0x0AB, valore & 0xFF}});
}

bool AzzeraPrepagatoChip(const Banco& banco) {
    return scriviInOrdine(banco, tutti({0x0C6, 0x0C7, 0x0C8, 0x0C9, 0x0B0}, 0x00));
}

bool CancellaIdentificatoreChip(const Banco& banco) {
    return scriviInOrdine(banco, tutti({0x05D, 0x05E, 0x0B0}, 0xFF));
}

bool CancellaDataAbbonamentoChip(const Banco& banco) {
    return scriviInOrdine(banco, tutti({0x0A9, 0x066, 0x065, 0x064}, 0xFF));
}

bool CancellaPassaggiChip(const Banco& banco) {
    return scriviInOrdine(banco, tutti({0x040, 0x041}, 0xFF));
}

bool CancellaNumeroCartaChip(const Banco& banco) {
    // A refusal of the first byte shows the message under the program's own title.
    return scriviInOrdine(banco, tutti({0x061, 0x062, 0x063}, 0xFF), {QString(), kErrore, kErrore});
}

bool CancellaGiorniFasceChip(const Banco& banco) {
    std::vector<Scrittura> s{{0x042, 0xFF}};
    const auto fasce = bandeFF();
    s.insert(s.end(), fasce.begin(), fasce.end());
    return scriviInOrdine(banco, s);
}

bool CancellaCifreBadgeChip(const Banco& banco) {
    std::vector<Scrittura> s;
    // Erases all ten digit bytes written by ScriviCifreBadgeChip, then the two prepaid PIN bytes.
    // Afterwards VerificaPrepagatoVuoto returns true.
    for (int a = 0x0B4; a <= 0x0BD; ++a)
        s.emplace_back(a, 0xFF);
    s.emplace_back(0x05F, 0xFF);
    s.emplace_back(0x0AA, 0xFF);
    return scriviInOrdine(banco, s);
}

bool PreparaBloccoPrepagato(const Banco& banco) {
    const quint16 numeroId = *CalcolaNumeroID(codiceChipRichiesto(banco));
    const CodiciCarta c = codiciRichiesti(banco);
    // The ID is a 16-bit number, so it always fits the three bytes that byteCredito produces and
    // the dereference has a value.
    const auto id = *byteCredito(numeroId);
    const std::vector<Scrittura> s{{0x0AB, 0xFF},
                                   {0x0C0, c.campoFisso[0]},
                                   {0x0C1, c.campoFisso[1]},
                                   {0x0C2, c.campoFisso[2]},
                                   {0x0C3, id[0]},
                                   {0x0C4, id[1]},
                                   {0x0C5, id[2]}};
    bool tuttoScritto = true;
    // Unlike scriviInOrdine, every byte is tried and each refusal shows its own message, so one
    // call can show several.
    for (const auto& [addr, valore] : s) {
        if (!scriviByte(banco, addr, valore)) {
            scritturaFallita(banco);
            tuttoScritto = false;
        }
    }
    return tuttoScritto;
}

platform::Money LeggiCreditoPrepagato(const Banco& banco) {
    return platform::Money::fromCents(centesimiDaByte(leggiTutti<3>(banco, {0x0C6, 0x0C7, 0x0C8})));
}

bool VerificaPrepagatoVuoto(const Banco& banco) {
    const int primo = leggiByte(banco, 0x05F);
    const int secondo = leggiByte(banco, 0x0AA);
    // The two PIN bytes both at 0xFF mean no PIN has been written.
    return primo == 0xFF && secondo == primo;
}

bool VerificaPasswordPrepagato(const Banco& banco, const QString& pin) {
    const auto cifre = cifrePin(pin);
    if (!cifre)
        return false;
    const auto atteso = derivaControlloPrepagato(*cifre, codiciRichiesti(banco).chiave);
    const int primo = leggiByte(banco, 0x05F);
    const int secondo = leggiByte(banco, 0x0AA);
    // Compares against the two bytes that ScriviPasswordPrepagato derives from the same PIN and
    // key.
    return atteso[0] == primo && atteso[1] == secondo;
}

bool VerificaIdentificatoreChip(const Banco& banco) {
    const QString codice = codiceChipRichiesto(banco);
    const int alto = leggiByte(banco, 0x05D);
    const int basso = leggiByte(banco, 0x05E);
    return hex(alto) + hex(basso) == codice;
}

bool VerificaProprietarioCarta(const Banco& banco, const QString& numeroBadge) {
    const auto b = leggiTutti<3>(banco, {0x061, 0x062, 0x063});
    const QString carta = hex(b[0]) + hex(b[1]) + hex(b[2]);
    bool cartaOk = false;
    bool badgeOk = false;
    // Base-10 parsing fails on erased bytes ("FFFFFF"), and an empty or non-numeric badge also
    // gives false. Leading zeros are ignored, so "000012" matches badge "12".
    const qlonglong numeroCarta = carta.toLongLong(&cartaOk, 10);
    const qlonglong badge = numeroBadge.trimmed().toLongLong(&badgeOk, 10);
    return cartaOk && badgeOk && numeroCarta == badge;
}

CampoVista MostraNumeroCartaChip(const Banco& banco) {
    const auto b = leggiTutti<3>(banco, {0x061, 0x062, 0x063});
    return {hex(b[0]) + hex(b[1]) + hex(b[2]), true};
}

CampoVista MostraDataAbbonamentoChip(const Banco& banco) {
    const auto b = leggiTutti<4>(banco, {0x0A9, 0x066, 0x065, 0x064});
    return dataVista({b[3], b[2], b[0], b[1]});
}

CampoVista MostraDataCertificatoChip(const Banco& banco) {
    const auto b = leggiTutti<4>(banco, {0x033, 0x032, 0x031, 0x030});
    return dataVista({b[3], b[2], b[0], b[1]});
}

CampoVista MostraPassaggiChip(const Banco& banco) {
    const auto b = leggiTutti<2>(banco, {0x040, 0x041});
    if (b[0] == 0xFF && b[1] == 0xFF)
        return {QStringLiteral("Not Present"), false};
    return {hex(b[0]) + hex(b[1]), true};
}

std::array<bool, 7> giorniDaMaschera(int m) {
    // Bit 0x40 is the first day and 0x01 the last, while bit 0x80 is ignored: 0x41 ticks only the
    // first and the last day.
    return {bool(m & 0x40), bool(m & 0x20), bool(m & 0x10), bool(m & 0x08),
            bool(m & 0x04), bool(m & 0x02), bool(m & 0x01)};
}

std::array<bool, 7> MostraGiorniAbilitatiChip(const Banco& banco) {
    return giorniDaMaschera(leggiByte(banco, 0x042));
}

std::array<CampoVista, 6> fasceDaByte(const std::array<int, 12>& b) {
    std::array<CampoVista, 6> r;
    for (std::size_t f = 0; f < 3; ++f) {
        const std::size_t o = f * 4;
        // A band is blank only when all four of its bytes are 0xFF; a partly erased band is still
        // shown as text.
        if (b[o] == 0xFF && b[o + 1] == 0xFF && b[o + 2] == 0xFF && b[o + 3] == 0xFF) {
            r[f * 2] = {QStringLiteral("##:##"), false};
            r[f * 2 + 1] = {QStringLiteral("##:##"), false};
        } else {
            // Bytes o and o+1 are the start, and o+2 and o+3 are the end of band f, so band 1
            // takes addresses 0x048 to 0x04B.
            r[f * 2] = {hex(b[o]) + QLatin1Char(':') + hex(b[o + 1]), true};
            r[f * 2 + 1] = {hex(b[o + 2]) + QLatin1Char(':') + hex(b[o + 3]), true};
        }
    }
    return r;
}

std::array<CampoVista, 6> MostraFasceOrarieChip(const Banco& banco) {
    std::array<int, 12> b{};
    for (int i = 0; i < 12; ++i)
        b[static_cast<std::size_t>(i)] = leggiByte(banco, 0x044 + i);
    return fasceDaByte(b);
}

CampoVista MostraCreditoPrepagato(const Banco& banco) {
    // A card without credit (FF FF FF) shows 0,00.
    const qint64 cent = centesimiDaByte(leggiTutti<3>(banco, {0x0C6, 0x0C7, 0x0C8}));
    // For example, 12345 cents shows as "123,45" and 5 cents shows as "0,05".
    return {QStringLiteral("%1,%2").arg(cent / 100).arg(cent % 100, 2, 10, QLatin1Char('0')), true};
}

} // namespace cards
