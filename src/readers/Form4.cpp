/*
 * Dialog that adds a reader to the registry. A CaselleLettore holds the field boxes and check
 * boxes, and a hidden type combo offers only "Orion". salva validates the boxes through controlla,
 * writes the reader on the main database connection and shows the registry's message. It rereads
 * the program settings only when a record was actually saved. Esci unloads the form by its name.
 */
#include "Form4.h"

#include "CaselleLettore.h"
#include "RegistroLettori.h"
#include "common/Helpers.h"
#include "common/Schema.h"
#include "common/Settings.h"
#include "platform/Boundary.h"
#include "platform/Dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace readers {

Form4::Form4() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Nuovo lettore"));
    auto* layout = new QVBoxLayout(this);
    auto* dati = new QFormLayout;
    m_caselle.numero = casellaLettore(this, "TxtNumero", 2);
    dati->addRow(QStringLiteral("Nr. lettore"), m_caselle.numero);
    m_caselle.codice = casellaLettore(this, "TxtCodice", 6);
    auto* etichettaCodice = new QLabel(QStringLiteral("Codice"), this);
    etichettaCodice->setObjectName(QStringLiteral("LblCodice"));
    dati->addRow(etichettaCodice, m_caselle.codice);
    m_caselle.luogo = casellaLettore(this, "TxtLocazione", 12);
    dati->addRow(QStringLiteral("Situato presso"), m_caselle.luogo);
    layout->addLayout(dati);

    auto* riga = new QHBoxLayout;
    auto* rete = new QGroupBox(QStringLiteral("Rete"), this);
    rete->setObjectName(QStringLiteral("FrameRete"));
    auto* reteLayout = new QFormLayout(rete);
    m_caselle.indirizzo = casellaLettore(rete, "TxtIndirizzo", 2);
    reteLayout->addRow(QStringLiteral("indirizzo"), m_caselle.indirizzo);
    riga->addWidget(rete);
    auto* apertura = new QGroupBox(QStringLiteral("Apertura"), this);
    apertura->setObjectName(QStringLiteral("FrameApertura"));
    auto* aperturaLayout = new QHBoxLayout(apertura);
    m_caselle.apertura = casellaLettore(apertura, "TxtApertura", 2);
    aperturaLayout->addWidget(m_caselle.apertura);
    aperturaLayout->addWidget(new QLabel(QStringLiteral(" sec."), apertura));
    riga->addWidget(apertura);
    layout->addLayout(riga);

    m_caselle.memoria = spuntaLettore(this, "ChkMemoria", "abilita tornello");
    m_caselle.input = spuntaLettore(this, "ChkInput", "attiva conteggio ingressi");
    m_caselle.fasce = spuntaLettore(this, "ChkFasce", "escludi ing. utenti non in regola");
    layout->addWidget(m_caselle.memoria);
    layout->addWidget(m_caselle.input);
    layout->addWidget(m_caselle.fasce);

    // The model: a new reader is always an "Orion".
    auto* tipo = new QComboBox(this);
    tipo->setObjectName(QStringLiteral("CmbTipo"));
    tipo->addItem(QStringLiteral("Orion"));
    // The combo and its label are never shown.
    tipo->setVisible(false);
    auto* etichettaTipo = new QLabel(QStringLiteral("Tipo"), this);
    etichettaTipo->setObjectName(QStringLiteral("LblTipo"));
    etichettaTipo->setVisible(false);

    auto* pulsanti = new QHBoxLayout;
    auto* salva = new QPushButton(QStringLiteral("Salva"), this);
    salva->setObjectName(QStringLiteral("CmdSalva"));
    auto* esci = new QPushButton(QStringLiteral("Esci"), this);
    esci->setObjectName(QStringLiteral("CmdEsci"));
    pulsanti->addWidget(salva);
    pulsanti->addWidget(esci);
    layout->addLayout(pulsanti);
    platform::connectGuarded(salva, &QPushButton::clicked, this, &Form4::salva);
    // Unloading by name discards the form along with any values typed into it.
    platform::connectGuarded(esci, &QPushButton::clicked, this,
                             [] { platform::Forms::unload(QString::fromLatin1(kName)); });
    // Fixed size is set after every widget has been added, so the size hint covers them all.
    setFixedSize(sizeHint());
}

void Form4::salva() {
    auto controllati = m_caselle.controlla();
    // An empty result from controlla stops the save and nothing is written.
    if (!controllati)
        return;
    DatiLettore& dati = *controllati;
    // Only DatabaseError is caught here; any other exception leaves this method.
    try {
        const EsitoRegistro esito =
            salvaNuovoLettore(QSqlDatabase::database(QString::fromLatin1(common::kMainConnection)), dati);
        platform::msgBox(esito.messaggio, platform::Buttons::Ok, platform::Icon::Information,
                         QStringLiteral("Messaggio"));
        // The boxes keep their values after a save, whatever the result.
        if (esito.salvato)
            rileggiImpostazioni();
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("il salvataggio del lettore"), e);
    }
}

} // namespace readers
