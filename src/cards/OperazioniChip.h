#pragma once
// The field operations on the chip card in the reader, each built from single-byte reads and writes
// (nothing is cached: every test reads again what it needs). A writer stops at the first refused
// byte, shows "Scrittura fallita" once and returns false; the prepaid block alone tries every byte.
// A read without a value ends the operation (OperazioneInterrotta, already reported). The desk (Banco)
// each is given tells the operator and drives the windows.
#include "CodiciCarta.h"
#include "StatoCarte.h"
#include "platform/Money.h"

#include <QDate>
#include <QString>
#include <array>

namespace cards {

// What the writers take of the member shown on the card.
struct SocioCarta {
    QString NumeroBadge;
    bool OkCertificato = false;
    QDate DataFineCer; // invalid: none
};

// The site code of the settings in upper case. A code that is not four hex digits ends the
// operation before the card is touched, asking for the site number (OperazioneInterrotta).
QString codiceChipRichiesto(const Banco& banco);
// The card codes of the settings, read at every use (the file may change between two operations).
// Codes that cannot be read end the operation before anything computed from them is sent
// (OperazioneInterrotta, the operator told why).
CodiciCarta codiciRichiesti(const Banco& banco);
// The check of a command about to start: the site code, then the card codes; false (operator told)
// when either is unusable, before anything is sent to the card.
bool verificaCodiceChip(const Banco& banco);

bool VerificaCartaVergine(const Banco& banco);
bool PresentaPasswordCarta(const Banco& banco);
bool ImpostaPasswordCarta(const Banco& banco);
bool RipristinaPasswordCarta(const Banco& banco);
bool SegnaCartaInizializzata(const Banco& banco);
bool ScriviCodiceControlloCarta(const Banco& banco);
bool VerificaCodiceControlloCarta(const Banco& banco);

bool ScriviDataAbbonamentoChip(const Banco& banco);
bool ScriviDataCertificatoChip(const Banco& banco, const SocioCarta& socio);
bool CancellaBloccoRiservatoChip(const Banco& banco);
bool ScriviPassaggiChip(const Banco& banco);
bool ScriviNumeroCartaChip(const Banco& banco, const SocioCarta& socio);
bool ScriviGiorniFasceChip(const Banco& banco);
bool ScriviIdentificatoreChip(const Banco& banco);
bool ScriviCifreBadgeChip(const Banco& banco, const SocioCarta& socio);
bool ScriviPasswordPrepagato(const Banco& banco, const QString& pin);
bool ScriviCreditoPrepagato(const Banco& banco, platform::Money importo);
bool ScriviTentativiPrepagato(const Banco& banco, int valore);
bool AzzeraPrepagatoChip(const Banco& banco);

bool CancellaIdentificatoreChip(const Banco& banco);
bool CancellaDataAbbonamentoChip(const Banco& banco);
bool CancellaPassaggiChip(const Banco& banco);
bool CancellaNumeroCartaChip(const Banco& banco);
bool CancellaGiorniFasceChip(const Banco& banco);
bool CancellaCifreBadgeChip(const Banco& banco);

bool PreparaBloccoPrepagato(const Banco& banco);
platform::Money LeggiCreditoPrepagato(const Banco& banco);
bool VerificaPrepagatoVuoto(const Banco& banco);
bool VerificaPasswordPrepagato(const Banco& banco, const QString& pin);

bool VerificaIdentificatoreChip(const Banco& banco);
bool VerificaProprietarioCarta(const Banco& banco, const QString& numeroBadge);

// The message of a refused password presentation, from the card's error counter.
QString messaggioPasswordSbagliata(int contatore);

// What the reading view shows, read from the card.
struct CampoVista {
    QString testo;
    bool abilitato = true;
};
CampoVista MostraNumeroCartaChip(const Banco& banco);
CampoVista MostraDataAbbonamentoChip(const Banco& banco);
CampoVista MostraDataCertificatoChip(const Banco& banco);
CampoVista MostraPassaggiChip(const Banco& banco);
// Ticks in the order Lunedì, Martedì, Mercoledì, Giovedì, Venerdì, Sabato, Domenica.
std::array<bool, 7> MostraGiorniAbilitatiChip(const Banco& banco);
std::array<bool, 7> giorniDaMaschera(int maschera);
// Text4..Text9: the three bands' start and end.
std::array<CampoVista, 6> MostraFasceOrarieChip(const Banco& banco);
std::array<CampoVista, 6> fasceDaByte(const std::array<int, 12>& bytes);
CampoVista MostraCreditoPrepagato(const Banco& banco);

} // namespace cards
