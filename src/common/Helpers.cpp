/*
 * Shared helpers, mostly thin wrappers over the platform's dates, amounts, sound and clock, plus a
 * few conversions written here. The key filters work on a key code passed by reference and cancel
 * a key by setting it to 0. The amount filter rebuilds the box's text through
 * platform::amountBoxAfterKey instead. The base conversions throw ErroreEsecuzione with numbers 5
 * or 6. The record copy walks the source fields by name, skips fields the destination cannot take,
 * and throws one DatabaseError after the copy if any field was refused. Apart from the box pointer
 * captured by an installed handler, nothing is kept between calls.
 */
#include "Helpers.h"

#include "platform/Clock.h"
#include "platform/Dates.h"
#include "platform/Money.h"
#include "platform/OperatorInput.h"
#include "platform/Sound.h"
#include "platform/Values.h"

#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QSqlDatabase>
#include <QSqlField>
#include <QWidget>
#include <cmath>
#include <limits>

namespace common {

namespace {

// Throws error 5, the one shared by both base conversions for a bad base, digit or value.
[[noreturn]] void argomentoNonValido() {
    throw ErroreEsecuzione(kErroreArgomentoNonValido,
                           QStringLiteral("Chiamata di routine o argomento non validi"));
}

} // namespace

// ---- Key filters --------------------------------------------------------------------------------

int FiltraTasto(int& keyAscii, const QString& consentiti, bool backspaceConsentito) {
    // The allowed set is upper-cased once, and the key is compared case-insensitively, so "a"
    // allows both "a" and "A". Backspace (8) joins the set only when it is allowed.
    QString insieme = consentiti.toUpper();
    if (backspaceConsentito)
        insieme += QChar(kTastoBackspace);
    const QString tasto = QString(QChar(static_cast<char16_t>(keyAscii))).toUpper();
    // A code of 0 or less, or one above 0xFFFF, cannot be a single UTF-16 character and is refused
    // whatever the set holds.
    if (keyAscii <= 0 || keyAscii > 0xFFFF || !insieme.contains(tasto, Qt::CaseInsensitive)) {
        // A key that waited while a beep sounded (a key held down, a badge reader typing fast) is
        // refused without a beep of its own: a beep for each would keep the next keys waiting longer
        // and longer.
        if (!platform::keyTypedDuringBeep())
            platform::sound::beep(3000, 100);
        // A 0 left in keyAscii is what tells the key-press handler to drop the key.
        keyAscii = 0;
    }
    return keyAscii;
}

void FiltraTastoImporto(QLineEdit* box, int& keyAscii, int larghezza, int decimali) {
    const int tasto = keyAscii;
    keyAscii = 0; // the box never receives the typed character itself
    if (!box)
        return;
    // The new text depends only on the old text, the key, the width and the decimals. setText runs
    // only when the key changed something.
    const QString nuovo = platform::amountBoxAfterKey(box->text(), tasto, larghezza, decimali);
    if (nuovo != box->text())
        box->setText(nuovo);
    // The caret goes to the end because the filter only appends or removes at the end of the text.
    box->setCursorPosition(static_cast<int>(box->text().size()));
}

void installFiltroCifre(QLineEdit* box) {
    // Digits only, with backspace allowed.
    platform::setKeyPressHandler(box, [](int& key) { FiltraTasto(key, QStringLiteral("0123456789"), true); });
}

void installFiltroImporto(QLineEdit* box, int larghezza, int decimali) {
    // The handler holds a QPointer, so once the box is deleted the handler does nothing instead of
    // touching a freed box.
    platform::setKeyPressHandler(box, [target = QPointer<QLineEdit>(box), larghezza, decimali](int& key) {
        if (target)
            FiltraTastoImporto(target, key, larghezza, decimali);
    });
}

// ---- Amounts ------------------------------------------------------------------------------------

QString formattaImporto(platform::Money importo) {
    return importo.toString();
}

std::optional<platform::Money> leggiImporto(const QString& testo) {
    return platform::Money::parse(testo);
}

// ---- Dates --------------------------------------------------------------------------------------

// The day-first reading lives with the platform's dates, which the forms' date boxes use too.
bool VerificaData(const QString& testo) {
    return platform::isDayFirstDate(testo);
}

std::optional<QDate> leggiData(const QString& testo) {
    return platform::readDayFirstDate(testo);
}

QString mostraData(const QDate& data) {
    return platform::showDate(data);
}

void InserisciDataOdierna(QLineEdit* box) {
    if (box)
        box->setText(mostraData(platform::clock().today()));
}

bool DataOdiernaConF1(QObject* watched, QEvent* e, std::initializer_list<QLineEdit*> boxes) {
    if (e->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(e)->key() != Qt::Key_F1)
        return false;
    for (QLineEdit* box : boxes) {
        if (watched == box) {
            InserisciDataOdierna(box);
            return true;
        }
    }
    return false;
}

QString FormattaDataSql(const QDate& data) {
    // Example: 5 March 2024 gives #03/05/24#. The month comes first, and only the last two digits
    // of the year are kept.
    return QLatin1Char('#') + data.toString(QStringLiteral("MM/dd/yy")) + QLatin1Char('#');
}

QString RaddoppiaApici(const QString& testo) {
    QString out = testo;
    // Example: L'uno becomes L''uno, so the text can sit inside a quoted literal.
    return out.replace(QLatin1Char('\''), QLatin1String("''"));
}

// ---- Bases 2 to 36 ------------------------------------------------------------------------------

qint32 ConvertiDaBase(const QString& cifre, int base) {
    if (base < 2 || base > 36)
        argomentoNonValido();
    qint64 valore = 0;
    for (const QChar c : cifre) {
        // Upper-casing makes "a" and "A" both worth 10. Any character outside 0-9 and A-Z keeps -1
        // and is refused below.
        const char16_t u = c.toUpper().unicode();
        int cifra = -1;
        if (u >= '0' && u <= '9')
            cifra = u - '0';
        else if (u >= 'A' && u <= 'Z')
            cifra = u - 'A' + 10;
        if (cifra < 0 || cifra >= base)
            argomentoNonValido();
        // Example: "1F" in base 16 gives 0*16+1 = 1, then 1*16+15 = 31.
        valore = valore * base + cifra;
        // The 64-bit accumulator cannot overflow before this check: at most (2^31-1)*36+35 is
        // reached. The check runs after every digit, so the first digit that passes the 32-bit
        // limit throws error 6.
        if (valore > std::numeric_limits<qint32>::max())
            throw ErroreEsecuzione(kErroreOverflow, QStringLiteral("Overflow"));
    }
    return static_cast<qint32>(valore);
}

QString ConvertiInBase(qint32 valore, int base) {
    if (base < 2 || base > 36 || valore < 0)
        argomentoNonValido();
    static const char cifre[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString out;
    // Digits are produced least significant first and prepended. Example: 31 in base 16 gives
    // 31%16 = 15 ("F"), then 1 ("1"), so "1F". For 0 the loop never runs and the text stays empty.
    for (qint32 v = valore; v > 0; v /= base)
        out.prepend(QLatin1Char(cifre[v % base]));
    return out;
}

// ---- Record copies ------------------------------------------------------------------------------

void copiaRecord(const QSqlRecord& origine, const QSqlRecord& destinazione,
                 const std::function<void(const QString&, const QVariant&)>& imposta) {
    // Each refused source name is collected, but only the first error is kept. Its number and
    // description go into the single exception thrown at the end.
    QStringList rifiutati;
    std::optional<platform::DatabaseError> primo;
    for (int i = 0; i < origine.count(); ++i) {
        const QString nome = origine.fieldName(i);
        const int d = destinazione.indexOf(nome); // field names compare without regard to case
        if (d < 0)
            continue;
        const QSqlField campo = destinazione.field(d);
        if (campo.isAutoValue() || campo.isReadOnly())
            continue;
        try {
            // The destination's own spelling of the name is passed, which may differ in case from
            // the source's.
            imposta(destinazione.fieldName(d), origine.value(i));
        } catch (const platform::DatabaseError& e) {
            rifiutati << nome;
            if (!primo)
                primo = e;
        }
    }
    if (primo)
        throw platform::DatabaseError(primo->number(),
                                      QStringLiteral("Campi non copiati: %1 (%2)")
                                          .arg(rifiutati.join(QStringLiteral(", ")), primo->description()));
}

namespace {

// The destination's fields, with the auto-number of their tables marked as such: the control's
// row comes from a query, which does not tell which column numbers the rows by itself.
QSqlRecord campiDestinazione(const platform::DataControl& destinazione) {
    QSqlRecord campi = destinazione.record();
    // The connection is looked up without opening it, so on a closed connection the query's fields
    // come back unmarked.
    const QSqlDatabase db = QSqlDatabase::database(destinazione.connection(), false);
    if (!db.isOpen())
        return campi;
    // Table records are cached by table name, so each table's schema is read at most once, however
    // many of its columns appear.
    QHash<QString, QSqlRecord> tabelle;
    for (int i = 0; i < campi.count(); ++i) {
        QSqlField campo = campi.field(i);
        // Fields already marked, and fields with no table name (computed columns), need no lookup.
        if (campo.isAutoValue() || campo.tableName().isEmpty())
            continue;
        const auto it = tabelle.find(campo.tableName());
        const QSqlRecord& tabella =
            it != tabelle.end() ? *it : *tabelle.insert(campo.tableName(), db.record(campo.tableName()));
        const int t = tabella.indexOf(campo.name());
        if (t >= 0 && tabella.field(t).isAutoValue()) {
            campo.setAutoValue(true);
            campi.replace(i, campo);
        }
    }
    return campi;
}

} // namespace

void CopiaRecordDaoDao(const platform::DataControl& origine, platform::DataControl& destinazione) {
    // Copies from source to destination, writing each accepted field through the destination
    // control's setValue. The Ado/Dao variants below only forward here.
    copiaRecord(origine.record(), campiDestinazione(destinazione),
                [&destinazione](const QString& campo, const QVariant& valore) {
                    destinazione.setValue(campo, valore);
                });
}
void CopiaRecordAdoDao(const platform::DataControl& origine, platform::DataControl& destinazione) {
    CopiaRecordDaoDao(origine, destinazione);
}
void CopiaRecordDaoAdo(const platform::DataControl& origine, platform::DataControl& destinazione) {
    CopiaRecordDaoDao(origine, destinazione);
}

// ---- Windows ------------------------------------------------------------------------------------

void CentraForm(platform::Form& form) {
    // Falls back to the primary screen when the form is not on a screen yet. With neither, the
    // form stays where it is.
    const QScreen* schermo = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    if (!schermo)
        return;
    const QRect area = schermo->availableGeometry();
    using platform::pixelsToTwips;
    // The screen area is converted from pixels to twips because the form moves in twips. Example:
    // area left 0, width 19200 twips, form width 9600 gives x = 4800.
    form.moveTwips(
        coordinataCentrata(pixelsToTwips(area.left()), pixelsToTwips(area.width()), form.widthTwips()),
        coordinataCentrata(pixelsToTwips(area.top()), pixelsToTwips(area.height()), form.heightTwips()));
}

void ImpostaPrimoPiano(QWidget* window, int modo) {
    if (!window)
        return;
    // Only -1 and 0 touch the always-on-top flag; every mode ends in the raise below.
    if (modo == -1 || modo == 0) {
        const bool sopra = modo == -1;
        // The flag is changed only when it differs, which avoids the hide and re-show when nothing
        // changes.
        if (window->windowFlags().testFlag(Qt::WindowStaysOnTopHint) != sopra) {
            // Changing a window flag hides the window and may lose its place: put both back.
            const bool visibile = window->isVisible();
            const QRect posto = window->geometry();
            window->setWindowFlag(Qt::WindowStaysOnTopHint, sopra);
            window->setGeometry(posto);
            if (visibile)
                window->show();
        }
    }
    // A hidden window is not raised, so this call never shows it.
    if (window->isVisible())
        window->raise();
}

void EmettiTono(int frequenza, float durataMs) {
    // Example: 99.6 ms is rounded to 100. The duration is capped at one day. A non-finite or
    // non-positive duration becomes 0, and the function then returns at once with no tone and no
    // wait.
    const qint64 durata =
        std::isfinite(durataMs) && durataMs > 0
            ? static_cast<qint64>(std::min<double>(std::round(durataMs), 24.0 * 3600 * 1000))
            : 0;
    if (durata <= 0)
        return;
    // Below 37 Hz the speaker's divisor no longer fits its 16 bits: such a tone is left silent.
    if (frequenza >= 37)
        platform::sound::tone(frequenza, static_cast<int>(durata));
    // An absolute end, so a tone that runs across midnight still ends after its duration.
    platform::Clock& orologio = platform::clock();
    const QDateTime fine = orologio.now().addMSecs(durata);
    // The wait is split into pauses of at most 10 ms. The remaining time is measured again after
    // each pause, so the end overshoots the duration by about 10 ms at most.
    for (qint64 resto = orologio.now().msecsTo(fine); resto > 0; resto = orologio.now().msecsTo(fine))
        orologio.pause(static_cast<int>(std::min<qint64>(resto, 10)));
}

} // namespace common
