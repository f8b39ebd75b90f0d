/*
 * Tests the reader registry: the checks on a reader's typed data and the chip site code, the
 * new-reader window (Form4) storing a row in Lettori, and the edit window (Form6) stepping
 * through, saving and deleting rows. Each fixture test opens the main database with its migrations
 * on a fresh file and tears it down after. The windows are driven through their named controls by
 * typed keys and mouse clicks. After each step the test checks the Lettori table and the loaded
 * program settings (NumeroLettori, ElencoLettori) to see that they follow the table.
 */
#include "ReadersFixture.h"
#include "Rows.h"
#include "common/Schema.h"
#include "platform/DataControl.h"
#include "platform/Database.h"
#include "readers/Form4.h"
#include "readers/Form6.h"
#include "readers/RegistroLettori.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTest>

using namespace readers;

namespace {

// Text that controllaDatiLettore returns for any malformed field.
const QString kControllare = QStringLiteral("Controllare i dati immessi !!!");
// Text returned when the reader number is above 32; 32 itself is accepted.
const QString kSuperiore = QStringLiteral("L'indentificativo del lettore è superiore a 32.");

// The number must be plain digits with no sign or spaces and not zero. When the number is over 32
// and another field is also bad, only the over-32 message comes back.
TEST(ReaderRegistryRules, BoxTests) {
    const DatiLettore buono{"5", "123", "5", "3", "ingresso"};
    // Copies the valid record, applies one change, and checks the copy, so each expectation tests
    // a single broken field.
    const auto con = [&](auto modifica) {
        DatiLettore d = buono;
        modifica(d);
        return controllaDatiLettore(d);
    };
    EXPECT_EQ(controllaDatiLettore(buono), std::nullopt);
    EXPECT_EQ(con([](DatiLettore& d) { d.numero = "32"; }), std::nullopt);
    EXPECT_EQ(con([](DatiLettore& d) { d.numero = "33"; }), kSuperiore);
    for (const char* numero : {"", "3a", "-3", " 3", "3 ", "0"})
        EXPECT_EQ(con([&](DatiLettore& d) { d.numero = numero; }), kControllare) << numero;
    // The address bound and the place come after the four digit tests, the number's bound first.
    EXPECT_EQ(con([](DatiLettore& d) { d.indirizzo = "33"; }), kControllare);
    EXPECT_EQ(con([](DatiLettore& d) { d.indirizzo = "0"; }), kControllare);
    EXPECT_EQ(con([](DatiLettore& d) { d.luogo.clear(); }), kControllare);
    // Number 40 with an empty place still gives kSuperiore, so the bound on the number is checked
    // before the place.
    EXPECT_EQ(con([](DatiLettore& d) {
                  d.numero = "40";
                  d.luogo.clear();
              }),
              kSuperiore);
    EXPECT_EQ(con([](DatiLettore& d) { d.apertura = "x"; }), kControllare);

    // The expectations fit reading the two digits of each pair swapped, then as hex: "2301"
    // becomes "3210", which is 12816, and "ab01" becomes 0xBA10. An empty string or any non-hex
    // digit gives nullopt.
    EXPECT_EQ(numeroSitoChip(QStringLiteral("2301")), 12816);
    // The reader code is the same number in decimal, zero-padded to six digits.
    EXPECT_EQ(codiceLettoreChip(QStringLiteral("2301")), QStringLiteral("012816"));
    EXPECT_EQ(numeroSitoChip(QStringLiteral("ab01")), 0xBA10);
    EXPECT_EQ(numeroSitoChip(QString()), std::nullopt);
    EXPECT_EQ(numeroSitoChip(QStringLiteral("23G1")), std::nullopt);
}

class RegistryTest : public ReadersFixture {
protected:
    // The settings path is set before the open, and the tests that reload settings from the
    // database rely on it.
    void SetUp() override {
        ReadersFixture::SetUp();
        common::ImpostazioniProgramma.PercorsoDBPrincipale =
            path(QString::fromLatin1(common::kMainDatabaseFileName));
        db = platform::openDatabase(QString::fromLatin1(common::kMainConnection),
                                    common::ImpostazioniProgramma.PercorsoDBPrincipale,
                                    common::mainMigrations());
    }
    // The handle held in db is dropped before closeDatabase, so no copy of the connection is still
    // in use when it is removed.
    void TearDown() override {
        ReadersFixture::TearDown();
        db = QSqlDatabase();
        platform::closeDatabase(QString::fromLatin1(common::kMainConnection));
    }
    // Clears the box first so it holds only testo, then types it key by key, so the form's input
    // handlers see it as typed.
    void scrivi(platform::Form* f, const char* nome, const QString& testo) {
        auto* box = f->control<QLineEdit>(QString::fromLatin1(nome));
        box->clear();
        QTest::keyClicks(box, testo);
    }
    void premi(platform::Form* f, const char* nome) {
        QTest::mouseClick(f->control(QString::fromLatin1(nome)), Qt::LeftButton);
    }
    // Loads and shows a new-reader window with every box filled. The time box is always "5", and
    // the code box defaults to "000123".
    Form4* nuovo(const QString& numero, const QString& indirizzo,
                 const QString& luogo = QStringLiteral("Ingresso Est"),
                 const QString& codice = QStringLiteral("000123")) {
        auto* f = platform::Forms::load<Form4>(QLatin1String(Form4::kName));
        f->show();
        scrivi(f, "TxtNumero", numero);
        scrivi(f, "TxtIndirizzo", indirizzo);
        scrivi(f, "TxtCodice", codice);
        scrivi(f, "TxtApertura", QStringLiteral("5"));
        scrivi(f, "TxtLocazione", luogo);
        return f;
    }
    // Flattens every row of Lettori, in rowid order, into one list, so two columns over three rows
    // give six values. The columns are pasted into the SQL as given.
    QVariantList riga(const QString& colonne) {
        QSqlQuery q = platform::exec(db, QStringLiteral("SELECT ") + colonne +
                                             QStringLiteral(" FROM Lettori ORDER BY rowid"));
        QVariantList valori;
        while (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                valori << q.value(i);
        return valori;
    }
    // Writes a reader straight into the table without going through a form, with Applicazione 7,
    // Tempo_apertura 3 and place "luogo <code>".
    void lettoreInTabella(int codice, int indirizzo, const QString& tipo = QStringLiteral("Orion")) {
        testsupport::insertRow(db, QStringLiteral("Lettori"),
                               {{"Codice", codice},
                                {"Indirizzo", indirizzo},
                                {"Applicazione", 7},
                                {"Tempo_apertura", 3},
                                {"Tipo", tipo},
                                {"Locazione", QStringLiteral("luogo %1").arg(codice)}});
    }
    QSqlDatabase db;
};

// The saved row holds the code "000123" as the number 123, n_byte 9, polling 0 and type Orion. The
// place is lowercased in both the table and the box, while the settings keep the code as typed.
TEST_F(RegistryTest, NewReaderStoredThenRefusedAsTaken) {
    Form4* f = nuovo(QStringLiteral("4"), QStringLiteral("4"));
    dialogs.expectMessage(QStringLiteral("I dati sono stati salvati."));
    premi(f, "CmdSalva");
    EXPECT_EQ(riga("Codice, Indirizzo, Applicazione, Tempo_apertura, n_byte, Locazione, Tipo, polling"),
              (QVariantList{4, 4, 123, 5, 9, QStringLiteral("ingresso est"), QStringLiteral("Orion"), 0}));
    EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("TxtLocazione"))->text(), QStringLiteral("ingresso est"));
    EXPECT_EQ(common::ImpostazioniProgramma.NumeroLettori, 1);
    EXPECT_EQ(common::ImpostazioniProgramma.ElencoLettori[1].Applicazione, QStringLiteral("000123"));

    // Saving the same number again is refused. With number 5 the address 4 is still taken. Neither
    // attempt adds a row, and the refusal carries the Information icon.
    dialogs.expectMessage(QStringLiteral("L'identificativo del lettore è stato già assegnato."));
    premi(f, "CmdSalva");
    scrivi(f, "TxtNumero", QStringLiteral("5"));
    dialogs.expectMessage(QStringLiteral("L'indirizzo di rete è stato già assegnato."));
    premi(f, "CmdSalva");
    EXPECT_EQ(riga("COUNT(*)"), QVariantList{1});
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Information);

    // A number over 32 is an error, with title "Errore" and the Critical icon.
    scrivi(f, "TxtNumero", QStringLiteral("33"));
    dialogs.expectMessage(kSuperiore);
    premi(f, "CmdSalva");
    EXPECT_EQ(dialogs.messages().back().title, QStringLiteral("Errore"));
    EXPECT_EQ(dialogs.messages().back().icon, platform::Icon::Critical);
}

TEST_F(RegistryTest, EditWindowOnAnEmptyTable) {
    auto* f = platform::Forms::load<Form6>(QLatin1String(Form6::kName));
    // With no rows the caption is 24 spaces and a notice, and nothing can be changed, saved or
    // deleted.
    EXPECT_EQ(f->didascalia(), QString(24, QLatin1Char(' ')) + QStringLiteral("Nessun record presente."));
    for (const char* b : {"CmdModifica", "CmdSalva", "CmdElimina"})
        EXPECT_FALSE(f->control(QString::fromLatin1(b))->isEnabled()) << b;
}

TEST_F(RegistryTest, EditWindowCounterSaveAndDelete) {
    lettoreInTabella(1, 1);
    lettoreInTabella(2, 2, QStringLiteral("Chip"));
    lettoreInTabella(3, 3);
    // Settings are loaded from the three inserted rows, and the chip code is set afterwards so the
    // load cannot overwrite it.
    common::CaricaImpostazioni();
    common::ImpostazioniProgramma.CodiceChip = QStringLiteral("2301");
    auto* f = platform::Forms::load<Form6>(QLatin1String(Form6::kName));
    f->show();
    EXPECT_EQ(f->didascalia(), QStringLiteral("record presenti: 3          record attuale: 1"));
    // Three presses of Next from record 1 stop at record 3, the last, and go no further.
    for (int i = 0; i < 3; ++i)
        premi(f, "DataLettoriSuccessivo");
    EXPECT_EQ(f->contatore(), 3);
    EXPECT_EQ(f->didascalia(), QStringLiteral("record presenti: 3          record attuale: 3"));

    // The chip reader takes the site code, whatever its box held.
    premi(f, "DataLettoriPrimo");
    premi(f, "DataLettoriSuccessivo");
    EXPECT_EQ(f->control<QLineEdit>(QStringLiteral("TxtNumero"))->text(), QStringLiteral("2"));
    // The code box is hidden for a Chip reader.
    EXPECT_FALSE(f->control(QStringLiteral("TxtCodice"))->isVisibleTo(f));
    premi(f, "CmdModifica");
    EXPECT_TRUE(f->inModifica());
    // While editing, the navigation control is disabled.
    EXPECT_FALSE(f->dataLettori()->isEnabled());
    scrivi(f, "TxtLocazione", QStringLiteral("Bar"));
    premi(f, "CmdSalva");
    EXPECT_FALSE(f->inModifica());
    // Saving reader 2 stores 12816, the value numeroSitoChip gives for "2301", in place of its 7,
    // and a lowercased place. After the save the window is back on record 1.
    EXPECT_EQ(riga("Applicazione, Locazione"),
              (QVariantList{7, QStringLiteral("luogo 1"), 12816, QStringLiteral("bar"), 7,
                            QStringLiteral("luogo 3")}));
    EXPECT_EQ(f->contatore(), 1);
    EXPECT_EQ(common::ImpostazioniProgramma.ElencoLettori[2].Locazione, QStringLiteral("bar"));

    // "Elimina": No keeps the row, Yes deletes it; the settings follow the table each time.
    dialogs.expectMessage(QStringLiteral("Routine da modificare"));
    dialogs.expectMessage(QStringLiteral("Sei sicuro di voler eliminare il record corrente ?"),
                          platform::Answer::No);
    premi(f, "CmdElimina");
    EXPECT_EQ(common::ImpostazioniProgramma.NumeroLettori, 3);
    dialogs.expectMessage(QStringLiteral("Routine da modificare"));
    dialogs.expectMessage(QStringLiteral("Sei sicuro di voler eliminare il record corrente ?"),
                          platform::Answer::Yes);
    premi(f, "CmdElimina");
    // The delete acted on record 1, the current one after the save. The settings then list reader
    // 2 first, from index 1.
    EXPECT_EQ(riga("Codice"), (QVariantList{2, 3}));
    EXPECT_EQ(common::ImpostazioniProgramma.NumeroLettori, 2);
    EXPECT_EQ(common::ImpostazioniProgramma.ElencoLettori[1].Codice, 2);
    EXPECT_FALSE(platform::Forms::isLoaded(QStringLiteral("Form24")));
}

} // namespace
