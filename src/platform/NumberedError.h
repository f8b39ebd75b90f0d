#pragma once
// A failure that carries a number and a description, as the operator sees them in a message box
// ("Errore " followed by the number and the description).
#include <QString>
#include <stdexcept>

namespace platform {

class NumberedError : public std::runtime_error {
public:
    NumberedError(int number, const QString& description)
        : std::runtime_error(QStringLiteral("%1 %2").arg(number).arg(description).toStdString()),
          m_number(number), m_description(description) {}
    int number() const { return m_number; }
    QString description() const { return m_description; }

private:
    int m_number;
    QString m_description;
};

// "Errore", the number and the description of a failure; for any other exception, the words of an
// unexpected failure of the program with what to do, its own text going to the log.
QString errorText(const std::exception& error);

// What the operator reads when an operation fails: "Non è stato possibile completare" and the
// operation, then the reason (errorText) on a line of its own. The operation is what was being done,
// named with its article, as the sentence goes on ("il salvataggio del socio", "la ricerca dei
// soci"); a leading capital of the article is lowered. Anything else (a window's title, "Ricerca
// Parametrica") is named as an operation: "l'operazione «Ricerca Parametrica»".
QString failureMessage(const QString& operation, const QString& reason);
QString failureMessage(const QString& operation, const std::exception& error);

} // namespace platform
