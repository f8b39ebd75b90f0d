#pragma once
// The wait window shown by long operations: red, with "Attendere prego" in yellow. The readers'
// banner Form5 is the same window under its own name and text.
#include "platform/Forms.h"

class QLabel;

namespace members {

class Form24 : public platform::Form {
    Q_OBJECT
public:
    explicit Form24(const QString& nome = QStringLiteral("Form24"),
                    const QString& testo = QStringLiteral("Attendere prego"));
    // The label's text (Label1), as the callers set it, on one line or several: the window takes its
    // size.
    void impostaTesto(const QString& testo);
    QString testo() const;

protected:
    void onLoad() override;

private:
    void adattaAlTesto();

    QLabel* m_etichetta;
};

// Loads and shows the wait window and lets it paint (`giri` rounds of pending events).
void mostraAttesa(int giri);
// Closes the wait window when it is open.
void chiudiAttesa();

} // namespace members
