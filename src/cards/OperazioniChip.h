#pragma once
// The field operations on the chip card in the reader, each built from single-byte reads and writes
// (nothing is cached: every test reads again what it needs). A writer stops at the first refused
// byte, shows "Scrittura fallita" once and returns false; the prepaid block alone tries every byte.
// A read without a value ends the operation (OperazioneInterrotta, already reported).
#include "CodiciCarta.h"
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
QString codiceChipRichiesto();
// The card codes of the settings, read at every use (the file may change between two operations).
// Codes that cannot be read end the operation before anything computed from them is sent
// (OperazioneInterrotta, the operator told why).
CodiciCarta codiciRichiesti();
// The check of a command about to start: the site code, then the card codes; false (operator told)
// when either is unusable, before anything is sent to the card.
bool verificaCodiceChip();

bool VerificaCartaVergine();
bool PresentaPasswordCarta();
bool ImpostaPasswordCarta();
bool RipristinaPasswordCarta();
bool SegnaCartaInizializzata();
bool ScriviCodiceControlloCarta();
bool VerificaCodiceControlloCarta();

bool ScriviDataAbbonamentoChip();
bool ScriviDataCertificatoChip(const SocioCarta& socio);
bool CancellaBloccoRiservatoChip();
bool ScriviPassaggiChip();
bool ScriviNumeroCartaChip(const SocioCarta& socio);
bool ScriviGiorniFasceChip();
bool ScriviIdentificatoreChip();
bool ScriviCifreBadgeChip(const SocioCarta& socio);
bool ScriviPasswordPrepagato(const QString& pin);
bool ScriviCreditoPrepagato(platform::Money importo);
bool ScriviTentativiPrepagato(int valore);
bool AzzeraPrepagatoChip();

bool CancellaIdentificatoreChip();
bool CancellaDataAbbonamentoChip();
bool CancellaPassaggiChip();
bool CancellaNumeroCartaChip();
bool CancellaGiorniFasceChip();
bool CancellaCifreBadgeChip();

bool PreparaBloccoPrepagato();
platform::Money LeggiCreditoPrepagato();
bool VerificaPrepagatoVuoto();
bool VerificaPasswordPrepagato(const QString& pin);

bool VerificaIdentificatoreChip();
bool VerificaProprietarioCarta(const QString& numeroBadge);

// The message of a refused password presentation, from the card's error counter.
QString messaggioPasswordSbagliata(int contatore);

// What the reading view shows, read from the card.
struct CampoVista {
    QString testo;
    bool abilitato = true;
};
CampoVista MostraNumeroCartaChip();
CampoVista MostraDataAbbonamentoChip();
CampoVista MostraDataCertificatoChip();
CampoVista MostraPassaggiChip();
// Ticks in the order Lunedì, Martedì, Mercoledì, Giovedì, Venerdì, Sabato, Domenica.
std::array<bool, 7> MostraGiorniAbilitatiChip();
std::array<bool, 7> giorniDaMaschera(int maschera);
// Text4..Text9: the three bands' start and end.
std::array<CampoVista, 6> MostraFasceOrarieChip();
std::array<CampoVista, 6> fasceDaByte(const std::array<int, 12>& bytes);
CampoVista MostraCreditoPrepagato();

} // namespace cards
