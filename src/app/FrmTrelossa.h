#pragma once
// The main window: loading it runs the start of the program; after a short splash it opens the
// members' card and stays loaded, hidden, until the program ends (its data controls serve the
// receipts, the desk entry and the member deletion).
#include "common/MainWindow.h"
#include "platform/Forms.h"
#include "platform/IntegrityCheck.h"

#include <QImage>
#include <functional>
#include <thread>

class QTimer;
class QLabel;
class QPushButton;
class QAction;

namespace platform {
class DataControl;
}

namespace app {

class FrmTrelossa : public platform::Form, public common::FinestraPrincipale {
    Q_OBJECT
public:
    static constexpr const char* kName = common::kFinestraPrincipale;
    // The logo's slide is paced so the splash stays about two seconds on screen.
    static constexpr int kSplashStepMs = 9;
    // The background check of the register starts once the splash is over and the card built: read
    // while the windows are being built and painted, it takes the machine from them.
    static constexpr int kIntegrityCheckDelayMs = 3000;

    FrmTrelossa();
    ~FrmTrelossa() override;

    // The unlock of reader n and the colouring of the console's line indicator belong to the
    // readers; until they are installed the calls do nothing.
    static void setUnlockHandler(std::function<void(int reader)> handler);
    static void setLineStateHandler(std::function<void()> handler);

    // True when another copy was running: the load stopped at once and the program ended.
    bool startRefused() const { return m_refused; }
    // The background check of the main database started by the load (none when it was not opened).
    platform::IntegrityCheck* integrityCheck() const { return m_integrityCheck; }

    platform::DataControl* dataRicevute() const override { return m_dataRicevute; }
    platform::DataControl* data2() const override { return m_data2; }
    platform::DataControl* dataAnagrafica() const override { return m_dataAnagrafica; }
    void abilitaComandi(bool abilitati) override;
    void togliCornicePulsanti() override;
    void numeroId() override;

    // One step of the splash (the tick of Timer1). Its last step shows the window for a last second,
    // the bar taking clicks, before it presses "Gestione Soci".
    void splashTick();
    int picture1LeftTwips() const { return m_picture1Left; }
    int picture4LeftTwips() const { return m_picture4Left; }

    // The unlock key: "A" or "a" typed while the window is active.
    void unlockKey();

protected:
    void onLoad() override;
    void onActivate() override;
    void onUnload() override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void startIntegrityCheck(const QString& databasePath);
    void buildControls();
    void startSequence();
    void reconcileNumbering();
    void placePictures();
    void drawPictures();
    void colourLineOnce();
    void lastSecondOver();
    void gestioneSoci();
    void passaggi();

    QLabel* m_picture1 = nullptr;
    QLabel* m_picture4 = nullptr;
    QLabel* m_picture3 = nullptr;
    QLabel* m_picture1Azzurra = nullptr;
    QPushButton* m_command1 = nullptr;
    QList<QPushButton*> m_commands; // Command1 to Command4
    QWidget* m_frame2 = nullptr;
    bool m_cornicePulsantiTolta = false;
    QTimer* m_timer1 = nullptr;
    QTimer* m_timer2 = nullptr;
    QAction* m_mnuDebug = nullptr;
    platform::DataControl* m_dataRicevute = nullptr;
    platform::DataControl* m_data2 = nullptr;
    platform::DataControl* m_dataAnagrafica = nullptr;
    platform::DataControl* m_adoAbbonamentiUtenti = nullptr;
    platform::DataControl* m_adoIscrizioniAttivita = nullptr;
    platform::DataControl* m_adoTurni = nullptr;
    // The full check of the main database, read in the background after the start.
    platform::IntegrityCheck* m_integrityCheck = nullptr;

    int m_picture1Left = 0; // twips
    int m_picture4Left = 0;
    int m_picture1AzzurraLeft = 0;
    bool m_refused = false;
    bool m_debug = false;
    bool m_lineColoured = false;
    bool m_cardShown = false;  // the members' card has been opened in this run
    bool m_lastSecond = false; // the splash's last second is under way
    bool m_picturesDrawn = false;
    // Drawn by m_preparation, read once it has been joined.
    QImage m_splashImage;
    QImage m_logoImage;
    std::thread m_preparation;
};

} // namespace app
