#pragma once
// What the operator reads where the engine refused, in the program's words, as a message goes on
// after a colon: after the start (the operation done again once what is said is seen to), and at the
// start (the program started again). Never the engine's own words, which go to the log.
#include <QString>

namespace words {

// After the start.
inline const QString kRefusedData =
    QStringLiteral("per le regole del database, un valore è già presente, manca, non è ammesso o rimanda a "
                   "dati che non ci sono; vanno controllati i dati, poi ripetere l'operazione");
inline const QString kDiskFull =
    QStringLiteral("lo spazio sul disco è esaurito; va liberato spazio, poi ripetere l'operazione");
inline const QString kNoSuchTable =
    QStringLiteral("il database non ha una tabella o un campo che il programma usa, o non ne accetta la "
                   "richiesta, forse perché è di un'altra versione del programma; va controllato che sia il "
                   "database di questa versione del programma");
inline const QString kCannotOpen = QStringLiteral(
    "non si è potuto aprire il file del database, o scrivere nella sua cartella; va controllato "
    "che l'utente di questa postazione possa leggere e scrivere il file e la sua cartella "
    "condivisa, poi ripetere l'operazione");
inline const QString kReadOnly =
    QStringLiteral("il database si può solo leggere, e il programma vi deve scrivere; va controllato che il "
                   "file e la sua cartella non siano in sola lettura, e che l'utente di questa postazione "
                   "possa scrivervi, poi ripetere l'operazione");
inline const QString kUnreadableDisk =
    QStringLiteral("il disco del database non si è potuto leggere o scrivere; vanno controllati il disco, o "
                   "la cartella condivisa in rete e il collegamento alla rete, poi ripetere l'operazione");
inline const QString kDamaged =
    QStringLiteral("il file è danneggiato, o non è un database; va sostituito con "
                   "l'ultima copia buona del database, a programma chiuso");
inline const QString kBusy =
    QStringLiteral("il database è occupato da un'altra postazione, o da un altro programma, che vi sta "
                   "eseguendo un'operazione lunga (come la cancellazione dello storico dei passaggi). "
                   "Attendere che sia finita, poi ripetere l'operazione.");

// At the start.
inline const QString kCannotOpenAtStart = QStringLiteral(
    "non si è potuto aprire il file del database, o scrivere nella sua cartella: va controllato "
    "che l'utente di questa postazione possa leggere e scrivere il file e la sua cartella "
    "condivisa; poi avviare di nuovo il programma");
inline const QString kReadOnlyAtStart =
    QStringLiteral("il database si può solo leggere, e il programma vi deve scrivere: va controllato che il "
                   "file e la sua cartella non siano in sola lettura, e che l'utente di questa postazione "
                   "possa scrivervi; poi avviare di nuovo il programma");
inline const QString kUnreadableDiskAtStart =
    QStringLiteral("il disco del database non si è potuto leggere o scrivere: vanno controllati il disco, o "
                   "la cartella condivisa in rete e il collegamento alla rete; poi avviare di nuovo il "
                   "programma");
inline const QString kDiskFullAtStart =
    QStringLiteral("lo spazio sul disco è esaurito: va liberato spazio; poi avviare di nuovo il programma");

} // namespace words
