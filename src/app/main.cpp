// The program: the main window's load runs the whole start.
#include "FrmTrelossa.h"
#include "Startup.h"
#include "platform/Application.h"
#include "platform/SystemInfo.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char** argv) {
    platform::keepFreedMemory();
    platform::Application application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("RidevoRereruza"));
    QApplication::setApplicationVersion(app::programVersion());

    // The standard dialogs (print preview, file choosers, input boxes) speak Italian too.
    QTranslator qtTranslations;
    // The translator is a local of main and so outlives exec; when the Italian file is not found
    // it is not installed, and the standard dialogs keep their built-in texts.
    if (qtTranslations.load(QLocale(QLocale::Italian), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslations);

    QCommandLineParser parser;
    const QCommandLineOption folderOption(
        QStringLiteral("folder"),
        QStringLiteral("La cartella del programma (impostazioni, database report, "
                       "modelli, suoni)."),
        QStringLiteral("DIR"));
    parser.addOption(folderOption);
    parser.addHelpOption();
    parser.process(application);
    // --folder DIR creates the folder and any missing parents, then sets it as the program folder
    // before any window is loaded, so the whole start reads and writes there.
    if (parser.isSet(folderOption)) {
        const QString folder = parser.value(folderOption);
        QDir().mkpath(folder);
        platform::setProgramFolder(folder);
    }

    app::registerForms();
    platform::Forms::load(QString::fromLatin1(app::FrmTrelossa::kName));
    // The load runs the whole start; when that start ended the program, main returns 0 at once,
    // without showing the window or entering the event loop.
    if (app::programEnded())
        return 0;
    platform::Forms::show(QString::fromLatin1(app::FrmTrelossa::kName));
    return application.exec();
}
