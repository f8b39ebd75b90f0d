// main() of every test executable: a headless application, the program's own (a failure escaping an
// event handler is reported in a box, which the scripted boxes fail on), then the tests. A warning
// that only a painter never ended or a paint broken off gives fails the test it comes in: it is left
// by a failure thrown through Qt's own code, which is built without exception handling. So does a
// failure that reaches the application object's last resort where the test does not expect it: it
// escaped a handler connected without the boundary of the handlers Qt calls.
#include "LastResort.h"
#include "platform/Application.h"

#include <QObject>
#include <QString>

#include <QtGlobal>
#include <gtest/gtest.h>

namespace {

const char* const kBrokenPaint[] = {
    "QBackingStore::endPaint() called with active painter",
    "Cannot destroy paint device that is being painted",
    "A paint device can only be painted by one painter at a time",
    "QWidget::repaint: Recursive repaint detected",
    "QPainter::end: Painter ended with",
};

QtMessageHandler defaultHandler = nullptr;

void failOnBrokenPaint(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    for (const char* warning : kBrokenPaint)
        if (message.contains(QLatin1String(warning))) {
            ADD_FAILURE() << "Qt's painting was broken off: " << message.toStdString();
            break;
        }
    defaultHandler(type, context, message);
}

void failOnLastResort(const QObject* receiver, QEvent::Type type) {
    if (testsupport::lastResortExpected() > 0)
        return;
    const QString where =
        receiver ? QStringLiteral("%1 \"%2\"")
                       .arg(QString::fromLatin1(receiver->metaObject()->className()), receiver->objectName())
                 : QStringLiteral("nothing");
    ADD_FAILURE() << "a failure escaped a handler without the boundary (platform/Boundary.h) and reached "
                     "the application object's last resort, delivering event "
                  << static_cast<int>(type) << " to " << where.toStdString();
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    defaultHandler = qInstallMessageHandler(failOnBrokenPaint);
    platform::Application app(argc, argv);
    platform::setLastResortWatch(failOnLastResort);
    return RUN_ALL_TESTS();
}
