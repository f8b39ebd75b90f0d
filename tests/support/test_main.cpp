// main() of every test executable: a headless application, the program's own (a failure escaping an
// event handler is reported in a box, which the scripted boxes fail on), then the tests. A warning
// that only a painter never ended or a paint broken off gives fails the test it comes in: it is left
// by a failure thrown through Qt's own code, which is built without exception handling.
#include "platform/Application.h"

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    defaultHandler = qInstallMessageHandler(failOnBrokenPaint);
    platform::Application app(argc, argv);
    return RUN_ALL_TESTS();
}
