/*
 * Reads the settings file into the process-wide record ImpostazioniProgramma and loads the reader
 * table from the main database. LeggiPercorsiDB fills the database paths. CaricaImpostazioni reads
 * PercorsoDBPrincipale, so LeggiPercorsiDB has to run first. CaricaImpostazioni loads the file
 * once and turns each key into its field with small parsers that fall back to a default instead of
 * failing. It then reads Lettori through readReaders, and only after a whole read does it replace
 * the reader list, compute the polling interval and pass it to the receiver the main window
 * installs. The settings_text helpers read a leading number, round it half to even and check that
 * it fits 16 bits.
 */
#include "Settings.h"

#include "PasswordHash.h"
#include "ProgramContext.h"
#include "platform/Database.h"
#include "platform/ProfileFile.h"
#include "platform/SystemInfo.h"
#include "platform/Values.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace common {

namespace {

constexpr const char* kServer = "Server";
constexpr const char* kOpzioni = "Opzioni";
constexpr const char* kImpostazioni = "Impostazioni";
// This is the value operatorPasswordOf gives an empty or missing key: nothing padded to eight '*'.
constexpr const char* kNoPassword = "********";

QString readKey(const platform::ProfileContents& file, const char* section, const char* key) {
    return file.value(QString::fromLatin1(section), QString::fromLatin1(key));
}

// "VERO" at the start, whatever the case.
bool startsWithVero(const QString& value) {
    // Only the first four characters are compared, so "vero" and "VEROSIMILE" both read as true.
    return value.trimmed().left(4).toUpper() == QLatin1String("VERO");
}

// Only these two spellings count; "si" or "no" in lower case do not.
bool startsWithExactly(const QString& value, const char* upper, const char* capitalised) {
    // "SI", "Si" and "Sissi" count; "si" and "sI" do not.
    const QString head = value.trimmed().left(2);
    return head == QLatin1String(upper) || head == QLatin1String(capitalised);
}

// The comparison is on the trimmed, upper-cased value. An empty or unknown value gives Annuale,
// the same as the record's default.
int tipoIscrizioneOf(const QString& value) {
    const QString v = value.trimmed().toUpper();
    if (v == QLatin1String("FINEANNOSOCIALE"))
        return FineAnnoSociale;
    if (v == QLatin1String("FINEANNO"))
        return FineAnno;
    if (v == QLatin1String("ANNUALE"))
        return Annuale;
    if (v == QLatin1String("ILLIMITATA"))
        return Illimitata;
    return Annuale;
}

// Anything but MAI or SEMPRE, an empty value included, gives RicevutaChiedi.
qint16 sceltaRicevutaOf(const QString& value) {
    const QString v = value.trimmed().toUpper();
    if (v == QLatin1String("MAI"))
        return RicevutaMai;
    if (v == QLatin1String("SEMPRE"))
        return RicevutaSempre;
    return RicevutaChiedi;
}

// A 16-bit number from the value's leading characters; the default when it does not fit.
qint16 int16Of(const QString& text, qint16 fallback) {
    // Example: "12.5kg" reads as 12.5 and rounds to 12. "40000" does not fit, so it gives the
    // fallback. An empty value reads as 0, not as the fallback.
    qint16 out = 0;
    if (!settings_text::toInt16(settings_text::roundHalfEven(settings_text::leadingNumber(text)), out))
        return fallback;
    return out;
}

// "0" in front keeps a sign from counting: "-5" reads as 0.
qint16 countOf(const QString& value, int width, qint16 fallback) {
    // Width limits the digits taken. With width 4, "12345" becomes "01234", which is 1234. An
    // empty value becomes "0", which is 0.
    return int16Of(QStringLiteral("0") + value.trimmed().left(width), fallback);
}

QString padded(const QString& value, int width, QChar fill) {
    // The value keeps its last `width` characters. Example: "7" with width 2 gives "07", and "123"
    // gives "23".
    return (QString(width, fill) + value).right(width);
}

// A hash is kept whole: cut to eight characters it would match no password at all. Anything else
// is a clear password left by an older file, read as it always was.
QString operatorPasswordOf(const QString& value) {
    if (isPasswordHash(value.trimmed()))
        return value.trimmed();
    // Example: "abc" gives "*****abc". A longer clear value is cut to its first eight characters,
    // and any trailing spaces left by the cut are trimmed away before padding.
    return padded(value.trimmed().left(8).trimmed(), 8, QLatin1Char('*'));
}

// A Boolean column as the registry stores it (0/1, or a true/false text).
std::optional<bool> booleanOf(const QVariant& v) {
    // A null value counts as false. Any text that is neither a number nor true/false gives
    // nullopt, and readReaders then rejects the whole table.
    if (v.isNull())
        return false;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (ok)
        return d != 0;
    const QString t = v.toString().trimmed().toLower();
    if (t == QLatin1String("true"))
        return true;
    if (t == QLatin1String("false"))
        return false;
    return std::nullopt;
}

// A null or non-numeric value gives nullopt. A number goes to platform::int16HalfEven, and
// whatever that returns is the result.
std::optional<qint16> int16Column(const QVariant& v) {
    if (v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? platform::int16HalfEven(d) : std::nullopt;
}

constexpr int kReaderReadBusyTimeoutMs = 1000;

// The rows of Lettori in stored order, read on a connection of its own and read-only, so a
// missing database file is a failure rather than a new empty file. nullopt with the reason when
// the table cannot be read whole.
std::optional<std::vector<Lettore>> readReaders(const QString& databasePath, QString& error) {
    if (!QFileInfo::exists(databasePath)) {
        error = QStringLiteral("Database non trovato: %1").arg(databasePath);
        return std::nullopt;
    }
    // Each call registers its connection under a fresh name, so it never reuses a name already
    // known to QSqlDatabase.
    const QString connection =
        QStringLiteral("lettori-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The result lives outside the inner block, so the connection object and its query are
    // destroyed before the function returns.
    std::optional<std::vector<Lettore>> result;
    {
        // A short wait: at start a database locked by another program has already been reported,
        // and the reader table is a read of a few rows.
        platform::ReadOnlyConnection readOnly(connection, databasePath, kReaderReadBusyTimeoutMs);
        QSqlDatabase& db = readOnly.db();
        if (!readOnly.open()) {
            error = platform::failureWords(db.lastError(), platform::FailureMoment::Operation, databasePath);
        } else {
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(QStringLiteral(
                    "SELECT Indirizzo, Applicazione, Codice, Tipo, Controllo_memoria, "
                    "Controllo_input, Controllo_fasce, Locazione FROM Lettori ORDER BY rowid"))) {
                error =
                    platform::failureWords(q.lastError(), platform::FailureMoment::Operation, databasePath);
            } else {
                std::vector<Lettore> rows;
                bool whole = true;
                // The in-memory table has room for 32 readers; further rows are left out.
                while (static_cast<int>(rows.size()) < kMaxLettori && q.next()) {
                    const auto codice = int16Column(q.value(2));
                    const auto memoria = booleanOf(q.value(4));
                    const auto input = booleanOf(q.value(5));
                    const auto fasce = booleanOf(q.value(6));
                    if (!codice || !memoria || !input || !fasce) {
                        // The number is the 1-based position of the bad row: a failure on the
                        // third row gives "Lettore 3".
                        error = QStringLiteral("Lettore %1 non leggibile").arg(rows.size() + 1);
                        whole = false;
                        break;
                    }
                    Lettore l;
                    l.Indirizzo = padded(q.value(0).toString().trimmed(), 2, QLatin1Char('0'));
                    l.Applicazione = padded(q.value(1).toString().trimmed(), 6, QLatin1Char('0'));
                    l.Codice = *codice;
                    l.Tipo = q.value(3).toString();
                    l.Controllo_memoria = *memoria;
                    l.Controllo_input = *input;
                    l.Controllo_fasce = *fasce;
                    l.Locazione = q.value(7).toString();
                    rows.push_back(l);
                }
                // next() also returns false on a read error. The query's last error tells that
                // case apart from the normal end of the rows.
                if (whole && q.lastError().isValid()) {
                    error = platform::failureWords(q.lastError(), platform::FailureMoment::Operation,
                                                   databasePath);
                    whole = false;
                }
                if (whole)
                    result = std::move(rows);
            }
        }
    }
    return result;
}

// Example: "0" or "-3" reads as 0 and becomes 1; "1500" gives 1500; six nines do not fit 16 bits
// and give the fallback, 1.
qint16 receiptStartOf(const platform::ProfileContents& file) {
    return std::max<qint16>(countOf(readKey(file, kImpostazioni, "InizioRicevute"), 6, 1), 1);
}

} // namespace

void resetImpostazioniProgramma() {
    ImpostazioniProgramma = Impostazioni{};
    // -1 marks that no interval has been computed yet, as pollingInterval reports it.
    programma().intervalloPolling = -1;
}

QString settingsFilePath() {
    return platform::programPath(QString::fromLatin1(kSettingsFileName));
}

void LeggiPercorsiDB() {
    auto& s = ImpostazioniProgramma;
    // The program's folder is used when the "DirDB" key is missing or empty.
    s.DirDB = platform::programFolder();
    const auto file = platform::ProfileContents::load(settingsFilePath());
    const QString dir = readKey(file, kServer, "DirDB");
    if (!dir.isEmpty())
        s.DirDB = dir;
    const QString mainName = QString::fromLatin1(kMainDatabaseFileName);
    s.PercorsoDBPrincipale = QDir(s.DirDB).filePath(mainName);
    // Built from CartellaDiscoMobile as it is at this call, so that folder must be set first for
    // the path to point at the disk.
    s.PercorsoDBMobile = QDir(s.CartellaDiscoMobile).filePath(mainName);
    s.PercorsoDBReport = platform::programPath(QString::fromLatin1(kReportsDatabaseFileName));
}

qint16 readReceiptStartSetting() {
    // Loads the file again on every call rather than using the record.
    return receiptStartOf(platform::ProfileContents::load(settingsFilePath()));
}

bool CaricaImpostazioni(QString* error) {
    auto& s = ImpostazioniProgramma;
    // Read once: a loader asks some twenty keys of the same file.
    const auto file = platform::ProfileContents::load(settingsFilePath());

    s.NomiNuovi = startsWithVero(readKey(file, kOpzioni, "NomiNuovi"));
    s.RegistraRifiuti = startsWithVero(readKey(file, kOpzioni, "RegistraRifiuti"));
    s.Inattivi = startsWithVero(readKey(file, kOpzioni, "Inattivi"));
    s.Arrotondamenti = startsWithVero(readKey(file, kOpzioni, "Arrotondamenti"));
    s.TipoIscrizione = tipoIscrizioneOf(readKey(file, kOpzioni, "TipoIscrizione"));
    s.Stamparicevuta = sceltaRicevutaOf(readKey(file, kOpzioni, "Stamparicevuta"));
    s.Prepararicevuta = sceltaRicevutaOf(readKey(file, kOpzioni, "Prepararicevuta"));
    // Unlike startsWithVero, the whole trimmed value must be "VERO": "VEROSIMILE" is false here.
    s.Stamparicevutedifferita =
        readKey(file, kOpzioni, "Stamparicevutedifferita").trimmed().toUpper() == QLatin1String("VERO");

    // Polling only sets the interval of the main window's second timer; a value too large for any
    // interval counts as none.
    double polling =
        settings_text::roundHalfEven(settings_text::leadingNumber(readKey(file, kImpostazioni, "Polling")));
    // The negated test also sends a NaN to 0, since every comparison with NaN is false.
    if (!(std::fabs(polling) <= std::numeric_limits<int>::max()))
        polling = 0;
    s.CodiceChip = readKey(file, kImpostazioni, "CodiceChip").trimmed().left(4);
    s.SerialeOnLine = int16Of(readKey(file, kImpostazioni, "SerialeOnLine"), 0);
    s.Seriale = int16Of(readKey(file, kImpostazioni, "Seriale"), 0);
    const QString chip = readKey(file, kImpostazioni, "Chip");
    const QString strisciata = readKey(file, kImpostazioni, "MagneticaStrisciata");
    const QString imbocco = readKey(file, kImpostazioni, "MagneticaImbocco");
    const QString onLine = readKey(file, kImpostazioni, "OnLine");
    // "4Cifre" is read by the system and taken by nothing; BadgeQuattroCifre stays as it is.
    const QString nome = readKey(file, kImpostazioni, "Nome");
    s.PasswordOperatore = operatorPasswordOf(nome);
    // Only the exact eight asterisks, from an empty or missing key, mean no password.
    s.PasswordImpostata = s.PasswordOperatore != QLatin1String(kNoPassword);
    const QString foto = readKey(file, kImpostazioni, "Foto").trimmed();
    s.Foto = foto.isEmpty() ? platform::programFolder() : foto;
    s.GiorniTolleranza = countOf(readKey(file, kImpostazioni, "GiorniTolleranza"), 4, 0);
    s.InizioRicevute = receiptStartOf(file);

    s.Chip = startsWithExactly(chip, "SI", "Si");
    s.MagneticaStrisciata = startsWithExactly(strisciata, "SI", "Si");
    s.MagneticaImbocco = startsWithExactly(imbocco, "SI", "Si");
    // A missing key leaves the line on; only a value starting "NO" or "No" turns it off.
    s.OnLine = !startsWithExactly(onLine, "NO", "No");
    // A removable disk forces off-line whatever the key says.
    if (s.DiscoMobilePresente)
        s.OnLine = false;

    // The reader table replaces the list only when it was read whole.
    QString why;
    // Every key above is already stored in s when this fails. Only the reader list, NumeroLettori
    // and the polling interval keep their old values.
    const auto readers = readReaders(s.PercorsoDBPrincipale, why);
    if (!readers) {
        if (error)
            *error = why;
        return false;
    }
    // Entries past the new count keep whatever an earlier load put there; NumeroLettori marks
    // where the valid entries end.
    for (std::size_t i = 0; i < readers->size(); ++i)
        s.ElencoLettori[i + 1] = (*readers)[i];
    s.NumeroLettori = static_cast<qint16>(readers->size());

    const double ms =
        s.NumeroLettori > 0 ? settings_text::roundHalfEven(polling * 10 / s.NumeroLettori) : polling * 1000;
    ProgramContext& contesto = programma();
    // Negative values become 0. Example: Polling 100 with no readers gives 100000, which becomes
    // 65535.
    contesto.intervalloPolling = static_cast<int>(std::clamp(ms, 0.0, 65535.0));
    // Without a receiver the interval is still kept for pollingInterval.
    if (contesto.ricevitorePolling)
        contesto.ricevitorePolling(contesto.intervalloPolling);
    return true;
}

void setPollingIntervalReceiver(std::function<void(int)> receiver) {
    programma().ricevitorePolling = std::move(receiver);
}

int pollingInterval() {
    return programma().intervalloPolling;
}

bool writeOnLineSetting(bool onLine) {
    // The "Si"/"No" written here is read back by the OnLine test in CaricaImpostazioni.
    return platform::ProfileFile(settingsFilePath())
        .write(QString::fromLatin1(kImpostazioni), QStringLiteral("OnLine"),
               onLine ? QStringLiteral("Si") : QStringLiteral("No"));
}

bool writeOperatorPasswordSetting(const QString& value, QString* error) {
    return platform::ProfileFile(settingsFilePath())
        .write(QString::fromLatin1(kImpostazioni), QStringLiteral("Nome"), value, error);
}

bool writeChipCodeSetting(const QString& code, QString* error) {
    return platform::ProfileFile(settingsFilePath())
        .write(QString::fromLatin1(kImpostazioni), QStringLiteral("CodiceChip"), code, error);
}

namespace settings_text {

// Leading spaces are not skipped, so " 12" gives 0. Examples: "-3.75x" gives -3.75, "5." gives 5,
// ".5" gives 0.5, and "+" alone gives 0.
double leadingNumber(const QString& text) {
    int i = 0;
    const int n = static_cast<int>(text.size());
    QString number;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        number += text[i++];
    bool digits = false;
    while (i < n && platform::isDigit(text[i])) {
        number += text[i++];
        digits = true;
    }
    // The point is taken only when a digit follows it, so "5.x" stops before the point.
    if (i + 1 < n && text[i] == QLatin1Char('.') && platform::isDigit(text[i + 1])) {
        number += text[i++];
        while (i < n && platform::isDigit(text[i])) {
            number += text[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0;
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? v : 0;
}

double roundHalfEven(double value) {
    // Infinities and NaN pass through unchanged; toInt16 then rejects them.
    if (!std::isfinite(value))
        return value;
    const double floor = std::floor(value);
    const double diff = value - floor;
    if (diff < 0.5)
        return floor;
    if (diff > 0.5)
        return floor + 1;
    // Exact halves go to the even neighbour. Example: 2.5 gives 2, 3.5 gives 4, and -2.5 has floor
    // -3, which is odd, so it gives -2.
    return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

bool toInt16(double value, qint16& out) {
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined. The cast truncates fractions, which is why callers round first.
    if (!std::isfinite(value) || value < std::numeric_limits<qint16>::min() ||
        value > std::numeric_limits<qint16>::max())
        return false;
    out = static_cast<qint16>(value);
    return true;
}

} // namespace settings_text

} // namespace common
