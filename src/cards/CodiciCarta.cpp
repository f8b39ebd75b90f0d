/*
 * Reads the card codes from one section of the settings file and turns card data into bytes. The
 * section is checked line by line: a second header, a line that is neither a setting nor a
 * comment, an unknown key, a key given twice or a value that is too long refuses it. Each value is
 * then checked for its format, and any bad value refuses them all. The codes written to a card are
 * derived with HMAC-SHA-256 under the configured key, each kind under its own label. Small helpers
 * convert chip codes, credit in cents and dates to and from the byte forms the card uses.
 */
#include "CodiciCarta.h"

#include "platform/ProfileFile.h"
#include "platform/Values.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QMessageAuthenticationCode>
#include <algorithm>

namespace cards {

namespace {

// The keys of the section, as the record's names in upper camel case.
constexpr std::array<const char*, 6> kChiavi = {"PasswordInizialeTipo1",
                                                "PasswordInizialeTipo2",
                                                "RipristinoTipo1",
                                                "ByteFissoTipo2",
                                                "CampoFisso",
                                                "Chiave"};

// Joins the six key names with ", " for the message that names an unknown key.
QString elencoChiavi() {
    QStringList nomi;
    for (const char* chiave : kChiavi)
        nomi << QLatin1String(chiave);
    return nomi.join(QStringLiteral(", "));
}

// Needs exactly `cifre` digits, upper case only: callers upper-case first, so "1a2b" becomes
// "1A2B" and passes at 4 digits.
bool esadecimale(const QString& testo, int cifre) {
    if (testo.size() != cifre)
        return false;
    for (const QChar c : testo)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    return true;
}

// One derivation for the three codes: HMAC-SHA-256 under the key, over a label that keeps the three
// apart and the input bytes, cut to what the card holds.
QByteArray firma(const char* etichetta, const QByteArray& dati, const QByteArray& chiave) {
    QByteArray messaggio(etichetta);
    // The zero byte keeps the label apart from the data, so two different labels never give the
    // same message for any data.
    messaggio += '\0';
    messaggio += dati;
    return QMessageAuthenticationCode::hash(messaggio, chiave, QCryptographicHash::Sha256);
}

// Keeps only the low 8 bits of each value: 256 gives 0x00 and -1 gives 0xFF.
template <std::size_t N> QByteArray comeByte(const std::array<int, N>& valori) {
    QByteArray b;
    for (const int v : valori)
        b += static_cast<char>(v & 0xFF);
    return b;
}

std::array<int, 2> coppiaNonFF(const QByteArray& firmato) {
    // The first pair of the digest that is not FF FF; a 32-byte digest of FF alone does not occur.
    for (qsizetype i = 0; i + 1 < firmato.size(); i += 2) {
        const int a = static_cast<unsigned char>(firmato[i]);
        const int b = static_cast<unsigned char>(firmato[i + 1]);
        if (a != 0xFF || b != 0xFF)
            return {a, b};
    }
    return {0, 0};
}

} // namespace

std::optional<CodiciCarta> leggiCodiciCarta(const QString& fileImpostazioni, QString* errore) {
    const QString percorso = QDir::toNativeSeparators(fileImpostazioni);
    const QString sezione = QString::fromLatin1(kSezioneCodici);
    // Each refusal sets `errore` (when given) and returns nullopt; nothing read so far is
    // returned.
    const auto rifiuta = [&](const QString& motivo) {
        if (errore)
            *errore = motivo + QStringLiteral(" Correggere il file prima di usare la carta.");
        return std::nullopt;
    };
    const auto file = platform::ProfileContents::load(fileImpostazioni);
    if (file.damaged())
        return rifiuta(QStringLiteral("Il file delle impostazioni %1 non può essere letto: i codici della "
                                      "carta non sono disponibili.")
                           .arg(percorso));
    if (const QString riga = file.brokenHeader(sezione); !riga.isNull())
        return rifiuta(QStringLiteral("Nel file delle impostazioni %1 la riga \"%2\" non è un'intestazione "
                                      "di sezione valida: i codici della carta non sono disponibili.")
                           .arg(percorso, riga));
    // The section is read whole, as its codes are the site's or none. A second header, a line that
    // gives nothing, a key that is none of the section's (a name misspelt, or with an invisible
    // character in it), a key given twice and a value that does not fit are refused by the line's
    // number; the line is not shown, as a key whose "=" is missing holds a code.
    QHash<QString, QString> valori; // by the key's name as kChiavi spells it
    // Line number by key, to name the first line of a duplicate; value() gives 0 for a key not yet
    // seen, so this relies on line numbers that are not 0.
    QHash<QString, int> righe;
    int intestazione = 0;
    int rigaDifettosa = 0;
    QString difetto;
    file.readSection(sezione, [&](const platform::ProfileContents::SectionLine& riga) {
        using Riga = platform::ProfileContents::SectionLine;
        // Records the faulty line and what is wrong, and returns false to readSection.
        const auto ferma = [&](const QString& cosa) {
            rigaDifettosa = riga.number;
            difetto = cosa;
            return false;
        };
        if (riga.kind == Riga::Header) {
            if (intestazione)
                return ferma(QStringLiteral("apre di nuovo la sezione [%1], già aperta alla riga %2")
                                 .arg(sezione, QString::number(intestazione)));
            intestazione = riga.number;
            return true;
        }
        if (riga.kind == Riga::Other)
            return ferma(QStringLiteral("della sezione [%1] non è né un'impostazione (chiave=valore) né un "
                                        "commento")
                             .arg(sezione));
        const auto nota = std::find_if(kChiavi.cbegin(), kChiavi.cend(), [&](const char* chiave) {
            return platform::sameName(riga.name, QLatin1String(chiave));
        });
        if (nota == kChiavi.cend())
            return ferma(QStringLiteral("della sezione [%1] dà un'impostazione che la sezione non ha, forse "
                                        "un nome scritto male o con un carattere invisibile (le sue sono %2)")
                             .arg(sezione, elencoChiavi()));
        // The value is stored under kChiavi's spelling, not the file's, so letto below finds it by
        // that spelling.
        const QString nome = QLatin1String(*nota);
        if (const int prima = righe.value(nome))
            return ferma(
                QStringLiteral("della sezione [%1] dà di nuovo l'impostazione %2, già data alla riga %3")
                    .arg(sezione, nome, QString::number(prima)));
        if (riga.value.size() > platform::kMaxProfileValueLength)
            return ferma(QStringLiteral("della sezione [%1] dà a %2 un valore più lungo di %3 caratteri")
                             .arg(sezione, nome, QString::number(platform::kMaxProfileValueLength)));
        righe.insert(nome, riga.number);
        valori.insert(nome, riga.value);
        return true;
    });
    if (rigaDifettosa)
        return rifiuta(
            QStringLiteral("Nel file delle impostazioni %1 la riga %2 %3: i codici della carta non "
                           "sono disponibili.")
                .arg(percorso, QString::number(rigaDifettosa), difetto));

    // A field whose key is missing or empty keeps the value CodiciCarta starts with.
    CodiciCarta c;
    // segnala keeps only the first bad key, in the order of the checks below: with both
    // PasswordInizialeTipo1 and CampoFisso bad, only PasswordInizialeTipo1 is named.
    QString sbagliata; // the first key whose value does not fit, and what it should hold
    QString attesa;
    // The value of a key that is there and not empty, else nothing (the factory value stays).
    const auto letto = [&](const char* chiave) -> std::optional<QString> {
        const QString v = valori.value(QLatin1String(chiave));
        return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
    };
    const auto segnala = [&](const char* chiave, const QString& cosa) {
        if (sbagliata.isEmpty()) {
            sbagliata = QLatin1String(chiave);
            attesa = cosa;
        }
    };
    // Gives the upper-cased value when it is exactly `cifre` hex digits, for example "ab12" at 4
    // gives "AB12"; otherwise it records the key and gives nothing.
    const auto esa = [&](const char* chiave, int cifre) -> std::optional<QString> {
        const auto v = letto(chiave);
        if (!v)
            return std::nullopt;
        if (esadecimale(v->toUpper(), cifre))
            return v->toUpper();
        segnala(chiave, QStringLiteral("%1 cifre esadecimali").arg(cifre));
        return std::nullopt;
    };
    if (const auto v = esa("PasswordInizialeTipo1", 4))
        c.passwordInizialeTipo1 = *v;
    if (const auto v = esa("PasswordInizialeTipo2", 6))
        c.passwordInizialeTipo2 = *v;
    // Only characters 0x20 to 0x7E pass; the value is then upper-cased.
    if (const auto v = letto("RipristinoTipo1")) {
        // Sent whole in the reader's frame: printable ASCII only.
        if (std::all_of(v->cbegin(), v->cend(),
                        [](QChar ch) { return ch.unicode() >= 0x20 && ch.unicode() < 0x7F; }))
            c.ripristinoTipo1 = v->toUpper();
        else
            segnala("RipristinoTipo1", QStringLiteral("lettere, cifre e segni senza accenti"));
    }
    // Two hex digits give 0 to 255: "7f" becomes "7F" and then 127.
    if (const auto v = esa("ByteFissoTipo2", 2))
        c.byteFissoTipo2 = v->toInt(nullptr, 16);
    // Six hex digits give three bytes, two digits each: "0A0B0C" gives 10, 11 and 12.
    if (const auto v = esa("CampoFisso", 6))
        for (int i = 0; i < 3; ++i)
            c.campoFisso[static_cast<std::size_t>(i)] = v->mid(i * 2, 2).toInt(nullptr, 16);
    // Taken as its UTF-8 bytes with no format check; it is the HMAC key of the derivations below.
    if (const auto v = letto("Chiave"))
        c.chiave = v->toUtf8();
    // Any bad value refuses the whole set, even when the other values were valid.
    if (!sbagliata.isEmpty())
        return rifiuta(
            QStringLiteral("Nel file delle impostazioni %1 il valore di %2 nella sezione [%3] non è "
                           "valido (servono %4): i codici della carta non sono disponibili.")
                .arg(percorso, sbagliata, sezione, attesa));
    return c;
}

// The card's two password bytes: the first pair of the digest, over the 7 bytes under the label
// "password", that is not FF FF.
std::array<int, 2> derivaPasswordCarta(const std::array<int, 7>& bytes, const QByteArray& chiave) {
    return coppiaNonFF(firma("password", comeByte(bytes), chiave));
}

// The first 7 bytes of the digest, over the 9 bytes under the label "controllo".
std::array<int, 7> derivaCodiceControllo(const std::array<int, 9>& bytes, const QByteArray& chiave) {
    const QByteArray f = firma("controllo", comeByte(bytes), chiave);
    std::array<int, 7> r{};
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = static_cast<unsigned char>(f[static_cast<qsizetype>(i)]);
    return r;
}

// The PIN's five digits (values 0 to 9) go in as five bytes under the label "prepagato"; the
// result is the first pair that is not FF FF.
std::array<int, 2> derivaControlloPrepagato(const std::array<int, 5>& cifre, const QByteArray& chiave) {
    return coppiaNonFF(firma("prepagato", comeByte(cifre), chiave));
}

std::optional<std::array<int, 5>> cifrePin(const QString& pin) {
    // Left-pads with zeros and keeps the last five: "123" gives {0,0,1,2,3}, "1234567" keeps
    // "34567", and an empty PIN gives all zeros; the dropped characters are not checked.
    const QString cinque = (QStringLiteral("00000") + pin).right(5);
    std::array<int, 5> r{};
    for (int i = 0; i < 5; ++i) {
        const QChar c = cinque[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        r[static_cast<std::size_t>(i)] = c.unicode() - '0';
    }
    return r;
}

QString CalcolaCodiceChip(quint16 numeroId) {
    // Four upper-case hex digits with the two digits of each byte swapped: 0x1234 gives "1234" and
    // then "2143".
    const QString h = QStringLiteral("%1").arg(numeroId, 4, 16, QLatin1Char('0')).toUpper();
    return QString() + h[1] + h[0] + h[3] + h[2];
}

// Accepts lower case and returns the upper-case form; anything other than four hex digits gives
// nullopt.
std::optional<QString> codiceChipValido(const QString& codiceChip) {
    const QString c = codiceChip.toUpper();
    if (!esadecimale(c, 4))
        return std::nullopt;
    return c;
}

std::optional<quint16> CalcolaNumeroID(const QString& codiceChip) {
    const auto c = codiceChipValido(codiceChip);
    if (!c)
        return std::nullopt;
    int d[4];
    for (int i = 0; i < 4; ++i)
        d[i] = c->mid(i, 1).toInt(nullptr, 16);
    // The reverse of CalcolaCodiceChip: "2143" gives digits 2,1,4,3, so 1*4096 + 2*256 + 3*16 + 4
    // = 4660, that is 0x1234.
    return static_cast<quint16>(d[1] * 4096 + d[0] * 256 + d[3] * 16 + d[2]);
}

// Takes 0 to 16,777,215 cents as three bytes, high byte first: 70000 cents (0x011170) gives {1,
// 17, 112}.
std::optional<std::array<int, 3>> byteCredito(qint64 centesimi) {
    if (centesimi < 0 || centesimi > 0xFFFFFF)
        return std::nullopt;
    return std::array<int, 3>{static_cast<int>((centesimi >> 16) & 0xFF),
                              static_cast<int>((centesimi >> 8) & 0xFF), static_cast<int>(centesimi & 0xFF)};
}

qint64 centesimiDaByte(const std::array<int, 3>& b) {
    // Three FF bytes read as 0 credit.
    if (b[0] == 0xFF && b[1] == 0xFF && b[2] == 0xFF)
        return 0;
    return (qint64{b[0]} << 16) | (qint64{b[1]} << 8) | qint64{b[2]};
}

// Packs the last two decimal digits as BCD: 24 gives 0x24, and 123 gives 0x23 because the hundreds
// are dropped.
int bcd(int valore) {
    return (valore / 10 % 10) * 16 + valore % 10;
}

// Century, year in the century, month and day, each in BCD: 15 March 2024 gives 0x20, 0x24, 0x03,
// 0x15.
std::array<int, 4> byteData(const QDate& data) {
    const int anno = data.year();
    return {bcd(anno / 100), bcd(anno % 100), bcd(data.month()), bcd(data.day())};
}

} // namespace cards
