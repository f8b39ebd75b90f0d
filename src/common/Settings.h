#pragma once
// The settings of the program: the settings file RidevoRereruza.ini in the program's folder, held in
// memory in the process-wide record ImpostazioniProgramma together with the database paths and the
// reader table.
#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>

namespace common {

inline constexpr const char* kSettingsFileName = "RidevoRereruza.ini";
inline constexpr const char* kMainDatabaseFileName = "RidevoRereruza.mdb";
inline constexpr const char* kReportsDatabaseFileName = "ReportsRidevoRereruza.mdb";

// The most readers the bus and the in-memory table hold.
inline constexpr int kMaxLettori = 32;

// One reader of the bus, as loaded from the table Lettori.
struct Lettore {
    QString Indirizzo;    // two digits, leading zero
    QString Applicazione; // six digits, leading zeros
    qint16 Codice = 0;    // the reader's number 1..32
    QString Tipo;
    bool Controllo_memoria = false;
    bool Controllo_input = false;
    bool Controllo_fasce = false;
    QString Locazione;
};

// ElencoLettori[1] .. ElencoLettori[NumeroLettori] are the rows of Lettori in stored order; entry 0
// is not used, so a reader's entry carries its position in the table as its index.
using ElencoLettoriTable = std::array<Lettore, kMaxLettori + 1>;

// Enrolment validity (TipoIscrizione).
enum TipoIscrizioneValue : int {
    FineAnnoSociale = 0,
    FineAnno = 1,
    Annuale = 2,
    Illimitata = 3,
};

// Receipt preparation and printing choices (Stamparicevuta, Prepararicevuta).
enum SceltaRicevuta : qint16 {
    RicevutaSempre = 0,
    RicevutaMai = 1,
    RicevutaChiedi = 2,
};

struct Impostazioni {
    // Database paths (LeggiPercorsiDB).
    QString DirDB;
    QString PercorsoDBPrincipale;
    QString PercorsoDBMobile;
    QString PercorsoDBReport;

    // Removable disk, set at start.
    QString CartellaDiscoMobile;
    bool DiscoMobilePresente = false;
    bool UsaDiscoMobile = false;

    // Section "Opzioni".
    bool NomiNuovi = false;
    bool RegistraRifiuti = false;
    bool Inattivi = false;
    bool Arrotondamenti = false;
    int TipoIscrizione = Annuale;
    qint16 Stamparicevuta = RicevutaChiedi;
    qint16 Prepararicevuta = RicevutaChiedi;
    bool Stamparicevutedifferita = false;

    // Section "Impostazioni".
    QString CodiceChip;
    qint16 SerialeOnLine = 0;
    qint16 Seriale = 0;
    bool Chip = false;
    bool MagneticaStrisciata = false;
    bool MagneticaImbocco = false;
    bool OnLine = true;
    // "********" is none; otherwise the hash of the password (PasswordHash.h), or the eight-character
    // "*"-padded clear value an older settings file still holds.
    QString PasswordOperatore;
    bool PasswordImpostata = false;
    QString Foto;
    qint16 GiorniTolleranza = 0;
    qint16 InizioRicevute = 1;

    bool BadgeQuattroCifre = false; // no key sets it
    // The reader bus may be used: the console opens its port only then. No key sets it.
    bool PortaLettoriFunzionante = false;

    // The reader table.
    qint16 NumeroLettori = 0;
    ElencoLettoriTable ElencoLettori{};
};

// The process-wide settings record, held by the program context (ProgramContext.h).
extern Impostazioni& ImpostazioniProgramma;
// Back to a blank record (tests; nothing in the program calls it).
void resetImpostazioniProgramma();

// The settings file's path in the program's folder.
QString settingsFilePath();

// Fills DirDB and the three database paths from the key "DirDB" of section "Server".
void LeggiPercorsiDB();

// Reads every other key into ImpostazioniProgramma and loads the table Lettori of the main database
// into ElencoLettori. A key whose value cannot be taken takes its default and the loading goes on.
// Returns false (with the reason in *error when given) when the reader table could not be read
// whole: the reader list, NumeroLettori and the polling interval then stay as they were.
bool CaricaImpostazioni(QString* error = nullptr);

// The first receipt number the settings file gives ("InizioRicevute" of "Impostazioni"), read as
// CaricaImpostazioni reads it: 1 when the key is missing or unreadable, never less than 1.
qint16 readReceiptStartSetting();

// The main window's Timer2 takes its interval from "Polling" and the number of readers. The main
// window installs the receiver; CaricaImpostazioni calls it with the milliseconds (0..65535).
void setPollingIntervalReceiver(std::function<void(int)> receiver);
// The interval the last complete CaricaImpostazioni computed (-1 before any).
int pollingInterval();

// The only three keys ever written back, all in section "Impostazioni". False when the file
// cannot be written.
bool writeOnLineSetting(bool onLine); // "OnLine": "Si" or "No"
// A value the file's encoding cannot hold is refused: false, and `error` says why for the operator.
bool writeOperatorPasswordSetting(const QString& value, QString* error = nullptr); // "Nome"
bool writeChipCodeSetting(const QString& code, QString* error = nullptr);          // "CodiceChip"

// Conversions of the settings file's values, shared with whoever reads a value the same way.
namespace settings_text {
// The number the text's leading characters make: an optional sign, digits, and a decimal point
// with digits, up to the first other character; 0 when there is none.
double leadingNumber(const QString& text);
// Nearest integer, halves to the even one.
double roundHalfEven(double value);
// The rounded value as a 16-bit integer; false when it does not fit.
bool toInt16(double value, qint16& out);
} // namespace settings_text

} // namespace common
