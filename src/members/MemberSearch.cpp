#include "MemberSearch.h"

#include "BadgeCatalogue.h"
#include "MemberRecord.h"

#include "platform/Database.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace members {

std::optional<RicercaSocio> interpretaRicerca(const QString& risposta) {
    if (risposta.isEmpty())
        return std::nullopt;
    RicercaSocio r;
    if (VerificaTestoNumerico(risposta)) {
        r.perBadge = true;
        r.messaggioNessuno = QStringLiteral("Numero carta inesistente.");
        // Leading zeros aside, more than four digits is no card number, and 0000 means no card.
        QString cifre = risposta;
        while (!cifre.isEmpty() && cifre.front() == QLatin1Char('0'))
            cifre.remove(0, 1);
        if (!cifre.isEmpty() && cifre.size() <= 4)
            r.badge = formattaBadge(cifre);
    } else {
        r.prefisso = risposta;
        r.messaggioNessuno = QStringLiteral("Cognome inesistente.");
    }
    return r;
}

namespace {

// Every character of the Basic Multilingual Plane whose case fold is another character, with that
// fold, ordered by fold: with the fold itself, the characters a searched one stands for.
const std::vector<std::pair<char16_t, char16_t>>& piegatiDa() {
    static const auto tabella = [] {
        std::vector<std::pair<char16_t, char16_t>> t;
        for (char32_t u = 0; u <= 0xFFFF; ++u) {
            const auto c = static_cast<char16_t>(u);
            if (QChar::isSurrogate(c))
                continue;
            if (const char16_t f = QChar::toCaseFolded(c); f != c)
                t.emplace_back(f, c);
        }
        std::sort(t.begin(), t.end());
        return t;
    }();
    return tabella;
}

// The characters that fold as c does (c's fold first), each as the surname index compares it: ASCII
// letters in lower case, so that a letter's two cases make one range.
std::vector<char16_t> equivalenti(char16_t c) {
    const auto minuscola = [](char16_t u) { return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u; };
    const char16_t f = QChar::toCaseFolded(c);
    std::vector<char16_t> r{minuscola(f)};
    const auto& t = piegatiDa();
    for (auto it = std::lower_bound(t.begin(), t.end(), std::pair<char16_t, char16_t>{f, 0});
         it != t.end() && it->first == f; ++it)
        if (std::find(r.begin(), r.end(), minuscola(it->second)) == r.end())
            r.push_back(minuscola(it->second));
    return r;
}

// A character the surname index alone compares as the search does: ASCII, and no other character
// folds as it does (unlike "k" and "s", which the Kelvin sign and the long s fold to).
bool soloAscii(char16_t c) {
    const auto v = equivalenti(c);
    return c < 0x80 && std::all_of(v.begin(), v.end(), [](char16_t u) { return u < 0x80; });
}

// The least text past every text that begins with `inizio`, as the surname index (NOCASE) orders
// them: its last character one higher, skipping the upper-case letters the index never sees. Nothing
// when there is none (a last character of U+FFFF).
std::optional<QString> oltre(QString inizio) {
    char16_t u = inizio.back().unicode();
    if (u == 0xFFFF)
        return std::nullopt;
    ++u;
    if (u >= u'A' && u <= u'Z')
        u = u'[';
    else if (QChar::isSurrogate(u))
        u = 0xE000;
    inizio.back() = QChar(u);
    return inizio;
}

const char* const kFunzioneInizio = "rd_inizia_come";

void funzioneInizio(sqlite3_context* contesto, int, sqlite3_value** argv) {
    const auto testo = [](sqlite3_value* v) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                 sqlite3_value_bytes(v));
    };
    const bool nullo = sqlite3_value_type(argv[0]) == SQLITE_NULL;
    sqlite3_result_int(contesto, !nullo && iniziaCome(testo(argv[0]), testo(argv[1])) ? 1 : 0);
}

void registraFunzioneInizio(const QSqlDatabase& db) {
    sqlite3* connessione = platform::engineHandle(db);
    if (!connessione)
        throw platform::DatabaseError(platform::dberr::StatementFailed,
                                      QStringLiteral("Connessione al database non valida."));
    // Defined once per connection: defining it again would expire every statement the connection
    // keeps prepared, and fail while one of them is running.
    sqlite3_stmt* prova = nullptr;
    const QByteArray domanda = QByteArrayLiteral("SELECT ") + kFunzioneInizio + "(NULL, NULL)";
    const bool definita =
        sqlite3_prepare_v2(connessione, domanda.constData(), -1, &prova, nullptr) == SQLITE_OK;
    sqlite3_finalize(prova);
    if (definita)
        return;
    if (sqlite3_create_function_v2(connessione, kFunzioneInizio, 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, funzioneInizio, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw platform::DatabaseError(platform::dberr::StatementFailed,
                                      QStringLiteral("Funzione di confronto non disponibile."));
}

} // namespace

bool iniziaCome(QStringView cognome, QStringView prefisso) {
    if (cognome.size() < prefisso.size())
        return false;
    for (qsizetype i = 0; i < prefisso.size(); ++i)
        if (QChar::toCaseFolded(cognome[i].unicode()) != QChar::toCaseFolded(prefisso[i].unicode()))
            return false;
    return true;
}

std::optional<qint64> cercaPrimoSocio(const QSqlDatabase& db, const RicercaSocio& ricerca) {
    if (ricerca.perBadge) {
        if (ricerca.badge.isEmpty())
            return std::nullopt;
        const QVariant codice = platform::scalar(
            db, QStringLiteral("SELECT Codice FROM Anagrafica WHERE NumeroBadge = ? ORDER BY Codice LIMIT 1"),
            {ricerca.badge});
        return codice.isValid() ? std::optional<qint64>(codice.toLongLong()) : std::nullopt;
    }
    const QString& prefisso = ricerca.prefisso;
    if (prefisso.isEmpty())
        return std::nullopt;
    // One statement whatever the text. The surname index (NOCASE: ASCII letters in either case)
    // narrows the rows: the leading characters it compares as the search does, then each character
    // the next one stands for, one range each. The rest of the text is compared by the search's own
    // rule, a function of the connection. The unary plus keeps the engine on the surname index
    // rather than walking the keys in order.
    qsizetype semplici = 0;
    while (semplici < prefisso.size() && soloAscii(prefisso[semplici].unicode()))
        ++semplici;
    const QString base = prefisso.left(semplici).toLower();
    QStringList inizi;
    if (semplici < prefisso.size() && !prefisso[semplici].isSurrogate())
        for (const char16_t u : equivalenti(prefisso[semplici].unicode()))
            inizi << base + QChar(u);
    else if (semplici > 0)
        inizi << base;
    QStringList intervalli;
    QVariantList parametri;
    for (const QString& da : inizi) {
        const auto a = oltre(da);
        intervalli << (a ? QStringLiteral("(Cognome >= ? COLLATE NOCASE AND Cognome < ? COLLATE NOCASE)")
                         : QStringLiteral("Cognome >= ? COLLATE NOCASE"));
        parametri << da;
        if (a)
            parametri << *a;
    }
    QStringList condizioni;
    if (!intervalli.isEmpty())
        condizioni << QLatin1Char('(') + intervalli.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    if (semplici < prefisso.size()) {
        registraFunzioneInizio(db);
        condizioni << QStringLiteral("%1(Cognome, ?)").arg(QLatin1String(kFunzioneInizio));
        parametri << prefisso;
    }
    const QVariant codice = platform::scalar(db,
                                             QStringLiteral("SELECT min(+Codice) FROM Anagrafica WHERE ") +
                                                 condizioni.join(QStringLiteral(" AND ")),
                                             parametri);
    if (codice.isNull() || !codice.isValid())
        return std::nullopt;
    return codice.toLongLong();
}

} // namespace members
