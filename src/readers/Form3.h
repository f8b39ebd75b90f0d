#pragma once
// The readers' console "On line": the passage panel, the line indicator, and the menus that reach
// the registry, the programming, the history and the mode switches. Loaded once (hidden, at start,
// by the line indicator) and kept loaded; its close box does what "Esci" does and hides it.
#include "platform/Forms.h"

#include <QList>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;

namespace readers {

class Form3 : public platform::Form {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form3";
    Form3();

    // The console's menu entries by control name ("online", "On", "mnuSuonoOff", ...).
    QAction* voce(const QString& nome) const;
    // The line indicator's colour.
    QColor coloreLinea() const;
    void coloraLinea(bool verde);

    void esci();
    void sblocco(); // F1

protected:
    void onLoad() override;
    void onActivate() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void creaControlli(QWidget* corpo);
    void creaMenu();
    void apriFiglia(const QString& finestra);
    void interruttore(bool& flag, bool voluto, const char* voceOn, const char* voceOff, const char* nome);

    QMenuBar* m_menu = nullptr;
    QLineEdit* m_text1 = nullptr;
    QLabel* m_pictFoto = nullptr;
    QPlainTextEdit* m_txtNote = nullptr;
    QList<QLabel*> m_etichette; // emptied at activation
    QList<QWidget*> m_luci;     // the lights; Shape6 and Shape8 last
};

} // namespace readers
