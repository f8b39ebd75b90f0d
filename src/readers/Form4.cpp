#include "Form4.h"

#include "RegistroLettori.h"
#include "common/Helpers.h"
#include "common/Schema.h"
#include "common/Settings.h"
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

namespace {
QLineEdit* casella(QWidget* padre, const char* nome, int lunghezza) {
    auto* b = new QLineEdit(padre);
    b->setObjectName(QString::fromLatin1(nome));
    b->setMaxLength(lunghezza);
    return b;
}
QCheckBox* spunta(QWidget* padre, const char* nome, const char* testo) {
    auto* c = new QCheckBox(QString::fromUtf8(testo), padre);
    c->setObjectName(QString::fromLatin1(nome));
    return c;
}
} // namespace

Form4::Form4() : platform::Form(QString::fromLatin1(kName)) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("Nuovo lettore"));
    auto* layout = new QVBoxLayout(this);
    auto* dati = new QFormLayout;
    m_numero = casella(this, "TxtNumero", 2);
    dati->addRow(QStringLiteral("Nr. lettore"), m_numero);
    m_codice = casella(this, "TxtCodice", 6);
    auto* etichettaCodice = new QLabel(QStringLiteral("Codice"), this);
    etichettaCodice->setObjectName(QStringLiteral("LblCodice"));
    dati->addRow(etichettaCodice, m_codice);
    m_luogo = casella(this, "TxtLocazione", 12);
    dati->addRow(QStringLiteral("Situato presso"), m_luogo);
    layout->addLayout(dati);

    auto* riga = new QHBoxLayout;
    auto* rete = new QGroupBox(QStringLiteral("Rete"), this);
    rete->setObjectName(QStringLiteral("FrameRete"));
    auto* reteLayout = new QFormLayout(rete);
    m_indirizzo = casella(rete, "TxtIndirizzo", 2);
    reteLayout->addRow(QStringLiteral("indirizzo"), m_indirizzo);
    riga->addWidget(rete);
    auto* apertura = new QGroupBox(QStringLiteral("Apertura"), this);
    apertura->setObjectName(QStringLiteral("FrameApertura"));
    auto* aperturaLayout = new QHBoxLayout(apertura);
    m_apertura = casella(apertura, "TxtApertura", 2);
    aperturaLayout->addWidget(m_apertura);
    aperturaLayout->addWidget(new QLabel(QStringLiteral(" sec."), apertura));
    riga->addWidget(apertura);
    layout->addLayout(riga);

    m_memoria = spunta(this, "ChkMemoria", "abilita tornello");
    m_input = spunta(this, "ChkInput", "attiva conteggio ingressi");
    m_fasce = spunta(this, "ChkFasce", "escludi ing. utenti non in regola");
    layout->addWidget(m_memoria);
    layout->addWidget(m_input);
    layout->addWidget(m_fasce);

    // The model: a new reader is always an "Orion".
    auto* tipo = new QComboBox(this);
    tipo->setObjectName(QStringLiteral("CmbTipo"));
    tipo->addItem(QStringLiteral("Orion"));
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
    connect(salva, &QPushButton::clicked, this, &Form4::salva);
    connect(esci, &QPushButton::clicked, this, [] { platform::Forms::unload(QString::fromLatin1(kName)); });
    setFixedSize(sizeHint());
}

void Form4::salva() {
    DatiLettore dati{m_numero->text(), m_codice->text(),       m_indirizzo->text(),  m_apertura->text(),
                     m_luogo->text(),  m_memoria->isChecked(), m_input->isChecked(), m_fasce->isChecked()};
    if (const auto errore = controllaDatiLettore(dati)) {
        platform::msgBox(*errore, platform::Buttons::Ok, platform::Icon::Critical, QStringLiteral("Errore"));
        return;
    }
    m_luogo->setText(m_luogo->text().toLower());
    dati.luogo = m_luogo->text();
    try {
        const EsitoRegistro esito =
            salvaNuovoLettore(QSqlDatabase::database(QString::fromLatin1(common::kMainConnection)), dati);
        platform::msgBox(esito.messaggio, platform::Buttons::Ok, platform::Icon::Information,
                         QStringLiteral("Messaggio"));
        if (esito.salvato)
            common::CaricaImpostazioni();
    } catch (const platform::DatabaseError& e) {
        platform::showFailure(QStringLiteral("Salvataggio del lettore"), e);
    }
}

} // namespace readers
