#pragma once
// The boxes of a reader shared by the registry windows: their making, and the box tests of "Salva"
// shown in the "Errore" manner.
#include "RegistroLettori.h"

#include <optional>

class QCheckBox;
class QLineEdit;
class QWidget;

namespace readers {

QLineEdit* casellaLettore(QWidget* padre, const char* nome, int lunghezza, bool solaLettura = false);
// The settings and the program's list of readers read again after the registry changed; a list the
// register did not give is told, and the program goes on with the readers it knew.
void rileggiImpostazioni();
QCheckBox* spuntaLettore(QWidget* padre, const char* nome, const char* testo);

struct CaselleLettore {
    QLineEdit* numero = nullptr;
    QLineEdit* codice = nullptr;
    QLineEdit* indirizzo = nullptr;
    QLineEdit* apertura = nullptr;
    QLineEdit* luogo = nullptr;
    QCheckBox* memoria = nullptr;
    QCheckBox* input = nullptr;
    QCheckBox* fasce = nullptr;

    // The values when the box tests pass, the place turned to lower case in its box; else the
    // failed test's message shown and nothing.
    std::optional<DatiLettore> controlla() const;
};

} // namespace readers
