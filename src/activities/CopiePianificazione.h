#pragma once
// The moves between the current planning (Turni, IscrizioniAttività) and the future one (TurniNew,
// IscrizioniAttivitàNew), and the confirmation of future enrolments. Rows are copied by column name,
// leaving out Conferma and the columns the database assigns itself, so every copied enrolment is
// unconfirmed. Each command runs in one transaction: a failure leaves both plannings as they were.
#include <QSqlDatabase>
#include <QString>
#include <optional>

namespace activities {

// The whole current planning into the future one, which is emptied first.
void copiaInPianificazioneFutura(const QSqlDatabase& db);
// The future planning made current, for activity n or for every activity (nullopt): the current
// rows replaced by the future ones, confirmed or not, then every current shift recounted. The future
// planning is only read. n = 0 replaces nothing and still recounts.
void attivaPianificazioneFutura(const QSqlDatabase& db, std::optional<int> attivita);
// The member's future enrolment in activity a confirmed; false (nothing changed) when there is none.
bool confermaIscrizioneSocio(const QSqlDatabase& db, qint32 socio, int attivita);
// Every future enrolment of activity a confirmed.
void confermaIscrizioniAttività(const QSqlDatabase& db, int attivita);
// The unconfirmed future enrolments of activity a (or of all) deleted, then the future shifts recounted.
void eliminaNonConfermate(const QSqlDatabase& db, std::optional<int> attivita);

// The questions and messages of the commands, as the operator reads them.
QString domandaCopiaTutte();
QString domandaCopiaAttività(const QString& nomeAttività);
QString domandaAttivazione(std::optional<QString> nomeAttività); // nullopt: every activity
QString domandaEliminaNonConfermate(bool tutte);
inline const QString kOperazioneAnnullata = QStringLiteral("Operazione annullata");
inline const QString kFunzioneBloccata = QStringLiteral("Funzione temporaneamente bloccata");
inline const QString kCancellazioneNonEseguita = QStringLiteral("Cancellazione non eseguita");

} // namespace activities
